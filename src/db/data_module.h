#pragma once
// The data module: owns the program's one database connection, to the encrypted file of one PC or
// to a PostgreSQL server shared by several PCs.

#include "db/dialect.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

struct DbSettings {
    QString path;      // the encrypted database file (file engine)
    QString password;  // never logged, shown or written anywhere
    // How long to wait for another copy that is writing before the file counts as locked.
    int busyTimeoutMs = 5000;

    // A server instead of a file, given as postgresql://user@host:port/dbname?sslmode=...
    DbEngine engine = DbEngine::SqlCipher;
    QString host{};          // a name, an address, or a folder holding the server's socket
    int port = -1;
    QString user{};
    QString databaseName{};
    QString connectOptions{};  // libpq options from the address (sslmode, connect_timeout, ...)

    // DB/Sitelog_DB.db in `exeDir`, password "KTB7390"; SITELOG_DB (a file path or a
    // postgresql:// address) and SITELOG_DB_PASSWORD override.
    static DbSettings fromEnvironment(const QString &exeDir);
    // A file path or a postgresql:// address. A server's password is `password` when not empty,
    // otherwise what libpq finds (PGPASSWORD, ~/.pgpass). Throws DbError for an address that
    // carries a password or that cannot be read.
    static DbSettings fromLocation(const QString &location, const QString &password);

    // Where the data is, for messages: the file path, or the address without any password.
    QString displayName() const;
};

class DataModule {
public:
    static constexpr const char *ConnectionName = "FDC_Main";

    explicit DataModule(DbSettings settings, QString connectionName = QString::fromLatin1(ConnectionName));
    ~DataModule();
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    // Opens the existing database; never creates one and never writes to a file it refuses.
    // Throws DbError with a clear message and, for a file, its kind: missing, empty (zero bytes),
    // locked by another copy, damaged, wrong password or not a database, or a database without
    // this program's tables; for a server: not reachable, or without the program's tables.
    void open();
    // How open() brings a database of an earlier version up to date (upgradeSchema when none is
    // set): the windowed start shows a progress window while it runs. Its DbError leaves the
    // database as it was, and open() goes on.
    using SchemaUpgrade = std::function<void(const QSqlDatabase &db)>;
    void setSchemaUpgrade(SchemaUpgrade upgrade) { upgrade_ = std::move(upgrade); }
    bool isOpen() const;
    // After open(): what the user should know although the database could be opened (the file
    // or its folder is read-only); empty when all is well.
    QString notice() const { return notice_; }
    QSqlDatabase db() const;
    const DbSettings &settings() const { return settings_; }

    // Creates a new, empty database with the schema: a new encrypted file (an existing file is
    // refused), or the tables in an existing, empty server database (a database that already has
    // them is refused).
    static void createDatabase(const DbSettings &settings);

private:
    DbSettings settings_;
    QString connectionName_;
    QString notice_;
    SchemaUpgrade upgrade_;
};

// The longest a statement may run on a server before the server ends it with an error.
constexpr int StatementTimeoutMs = 60000;

// Lets the statements of the current transaction on a server run as long as they take (creating
// indexes, copying a database); nothing on a file. Call inside a Transaction. Throws DbError.
void liftStatementTimeout(const QSqlDatabase &db);

// Where the program takes passwords from, for messages that refuse or ask for one.
QString passwordRuleText();

// True when the server refuses `settings` for want of a password (none given, none in PGPASSWORD
// or ~/.pgpass), so a command can ask for it.
bool serverWantsPassword(const DbSettings &settings);

// The name a server connection carries (application_name): the program and the computer's name.
QString serverApplicationName();

// Adds (not opens) a connection named `name` for `settings`, with the right driver and parameters.
QSqlDatabase addConnection(const DbSettings &settings, const QString &name);
