-- Gives the role the office PCs log in with exactly what the program needs day to day: reading and
-- writing rows, and drawing new report ids. Nothing else: no CREATE, DROP, ALTER, TRUNCATE,
-- REFERENCES or TRIGGER, so a PC's shared password cannot remove or change the tables.
--
-- Run it as the tables' owner, in the office database, once after `sitelog --init-db` or
-- `sitelog --copy-db` (the owner's default privileges then cover tables a later version adds):
--
--   psql -h dbserver -U sitelog_owner -d sitelog -v office=sitelog_office -f scripts/office-role.sql
--
-- The tests run every server test with a role granted by this file.

-- Since PostgreSQL 15 nobody but the database's owner may create in the public schema; for older
-- servers, take that right back from everyone.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO :"office";
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO :"office";
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO :"office";
ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO :"office";
ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE ON SEQUENCES TO :"office";
