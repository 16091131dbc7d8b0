#pragma once
// A fresh database with the program's schema, opened through the real driver. Each instance has
// its own connection and is removed with the instance.
//
// The tests run on the encrypted file by default. With SITELOG_TEST_ENGINE=postgres (set by CTest
// for the "_pg" runs of each test program) the database is a new one on the private PostgreSQL
// server that the test run started, whose address lies in SITELOG_TEST_PG_STATE.

#include "db/data_module.h"

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

// Whether this test run works on the PostgreSQL server.
bool testsOnServer();
// The settings of the test server's administrative database (only when testsOnServer()).
DbSettings testServerSettings(const QString &databaseName = QString());

// Skips a test that is about the encrypted file itself (its bytes, its driver, its folder).
#define SKIP_ON_SERVER() \
    do { if (testsOnServer()) GTEST_SKIP() << "about the database file only"; } while (0)

class TempDatabase {
public:
    TempDatabase();
    ~TempDatabase();

    DataModule &dataModule() { return *module_; }
    QSqlDatabase db() const { return module_->db(); }
    QString path() const { return settings_.path; }
    QString folder() const { return dir_.path(); }
    const DbSettings &settings() const { return settings_; }

    // Runs a statement with bound values (fixtures and checks); throws DbError. On the server,
    // statements that change tables (CREATE, DROP, ALTER) run as the tables' owner.
    void exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row of a query, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {});

private:
    QTemporaryDir dir_;
    DbSettings settings_;
    QString ownerConnection_;  // on the server: the tables' owner, beside the office role's module
    std::unique_ptr<DataModule> module_;
};

// On the server, a TempDatabase's connection works as the office PCs' role, which may only read and
// write rows (scripts/office-role.sql). This gives the owner's connection to the same database, for
// a test that changes tables or adds triggers; on the file, `db` itself.
QSqlDatabase ownerConnection(const QSqlDatabase &db);

// This process's environment with the database of `settings` set for the program run as a child
// (its address and password, as an office would set them).
QProcessEnvironment programEnvironment(const DbSettings &settings);

// A new, empty database on the test server (no tables), dropped with the instance.
class TempServerDatabase {
public:
    TempServerDatabase();
    ~TempServerDatabase();
    const DbSettings &settings() const { return settings_; }

private:
    DbSettings settings_;
};
