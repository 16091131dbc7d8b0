#pragma once
// The data module: owns the program's one database connection.

#include <QSqlDatabase>
#include <QString>

struct DbSettings {
    QString path;      // the encrypted database file
    QString password;  // never logged, shown or written anywhere
    // How long to wait for another copy that is writing before the file counts as locked.
    int busyTimeoutMs = 5000;

    // DB/Sitelog_DB.db in `exeDir`, password "KTB7390"; SITELOG_DB and SITELOG_DB_PASSWORD override.
    static DbSettings fromEnvironment(const QString &exeDir);
};

class DataModule {
public:
    static constexpr const char *ConnectionName = "FDC_Main";

    explicit DataModule(DbSettings settings, QString connectionName = QString::fromLatin1(ConnectionName));
    ~DataModule();
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    // Opens the existing database file; never creates one and never writes to a file it refuses.
    // Throws DbError with a clear message and its kind: missing, empty (zero bytes), locked by
    // another copy, damaged, wrong password or not a database, or a database without this
    // program's tables.
    void open();
    bool isOpen() const;
    // After open(): what the user should know although the database could be opened (the file
    // or its folder is read-only); empty when all is well.
    QString notice() const { return m_notice; }
    QSqlDatabase db() const;
    const DbSettings &settings() const { return m_settings; }

    // Creates a new, empty encrypted database with the schema. Refuses an existing file.
    static void createDatabase(const DbSettings &settings);

private:
    DbSettings m_settings;
    QString m_connectionName;
    QString m_notice;
};
