#pragma once
// A Qt SQL driver over the sqlite3 C API of SQLCipher: the database file is encrypted with the
// password given at open. Results are read completely at execution, so queries can move forwards,
// backwards and seek, and report their size; a forward-only query (setForwardOnly(true)) is not
// read ahead: it hands over each row as the engine steps to it, so a long result costs no memory.

#include <QSqlDriver>
#include <QSqlError>

#include <atomic>

struct sqlite3;

class SqlCipherDriver : public QSqlDriver {
    Q_OBJECT
public:
    // The name under which the driver is registered with QSqlDatabase.
    static constexpr const char *Name = "SITELOG_SQLCIPHER";
    // Connect option that lets open() create a new, empty file (and refuse an existing one).
    static constexpr const char *CreateOption = "SITELOG_CREATE_NEW";
    // Connect option "SITELOG_BUSY_TIMEOUT=<ms>": how long a statement waits for another copy
    // that is writing before it reports the file as locked.
    static constexpr const char *BusyTimeoutOption = "SITELOG_BUSY_TIMEOUT";
    static constexpr int DefaultBusyTimeoutMs = 5000;

    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    // Registers the driver once per process.
    static void registerDriver();

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host,
              int port, const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QVariant handle() const override;

    sqlite3 *connection() const { return db_; }
    // The most values one statement may bind (the engine's compiled limit).
    int variableLimit() const;
    // True when the engine could open the file for reading only (the file is write-protected).
    bool isReadOnly() const;

    // The file and key this connection was opened with, so that a second connection to the same
    // database can be opened for work on another thread. The key stays in memory only.
    QString filePath() const { return path_; }
    QByteArray key() const { return key_; }

    // While set, the engine checks *flag now and then and stops a running statement with an
    // "interrupted" error once it is true. nullptr removes the check.
    void setCancelFlag(const std::atomic<bool> *flag);

private:
    bool execSimple(const char *sql, QSqlError::ErrorType type);
    void fail(const QString &text, QSqlError::ErrorType type);

    sqlite3 *db_ = nullptr;
    QString path_;
    QByteArray key_;
};
