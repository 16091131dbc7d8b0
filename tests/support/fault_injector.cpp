#include "support/fault_injector.h"

#include "db/db.h"
#include "db/dialect.h"
#include "support/temp_database.h"

namespace {

int nextId()
{
    static int id = 0;
    return ++id;
}

const char *verb(FaultInjector::Kind kind)
{
    switch (kind) {
    case FaultInjector::Kind::Update:
        return "UPDATE";
    case FaultInjector::Kind::Delete:
        return "DELETE";
    case FaultInjector::Kind::Insert:
        break;
    }
    return "INSERT";
}

}  // namespace

FaultInjector::FaultInjector(const QSqlDatabase &db, const QString &table, Kind kind, int nth)
    : db_(db), table_(table), id_(nextId())
{
    runQuery(db_, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS fault_counter (id INTEGER PRIMARY KEY, n INTEGER)"));
    runQuery(db_, QStringLiteral("INSERT INTO fault_counter (id, n) VALUES (?, 0)"), {id_});
    if (engineOf(db_) == DbEngine::Postgres) {
        // Triggers are the owner's to add; the function runs in the test's session and counts in
        // its temporary table.
        const QSqlDatabase owner = ownerConnection(db_);
        runQuery(owner, QStringLiteral("CREATE FUNCTION fault_fn_%1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                      "UPDATE fault_counter SET n = n + 1 WHERE id = %1; "
                                      "IF (SELECT n FROM fault_counter WHERE id = %1) >= %2 THEN RAISE EXCEPTION '%3'; END IF; "
                                      "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
                           .arg(id_)
                           .arg(nth)
                           .arg(message()));
        runQuery(owner, QStringLiteral("CREATE TRIGGER fault_%1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION fault_fn_%1()")
                           .arg(id_)
                           .arg(QLatin1String(verb(kind)), table));
        return;
    }
    // Names and numbers come from the test's code; a trigger body cannot take parameters.
    runQuery(db_, QStringLiteral("CREATE TEMP TRIGGER fault_%1 BEFORE %2 ON %3 BEGIN "
                                  "UPDATE fault_counter SET n = n + 1 WHERE id = %1; "
                                  "SELECT RAISE(ABORT, '%4') WHERE (SELECT n FROM fault_counter WHERE id = %1) >= %5; "
                                  "END")
                       .arg(id_)
                       .arg(QLatin1String(verb(kind)), table, message())
                       .arg(nth));
}

FaultInjector::~FaultInjector()
{
    try {
        if (engineOf(db_) == DbEngine::Postgres) {
            runQuery(ownerConnection(db_), QStringLiteral("DROP TRIGGER IF EXISTS fault_%1 ON %2").arg(id_).arg(table_));
            runQuery(ownerConnection(db_), QStringLiteral("DROP FUNCTION IF EXISTS fault_fn_%1()").arg(id_));
        } else {
            runQuery(db_, QStringLiteral("DROP TRIGGER IF EXISTS fault_%1").arg(id_));
        }
        runQuery(db_, QStringLiteral("DELETE FROM fault_counter WHERE id = ?"), {id_});
    } catch (const DbError &) {
        // The connection is gone with the test's database.
    }
}

int FaultInjector::passed() const
{
    QSqlQuery q = runQuery(db_, QStringLiteral("SELECT n FROM fault_counter WHERE id = ?"), {id_});
    return q.next() ? q.value(0).toInt() : 0;
}
