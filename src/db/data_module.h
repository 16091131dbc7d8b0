#pragma once
// The data module: owns the program's one database connection.

#include <QSqlDatabase>
#include <QString>

struct DbSettings {
    QString path;      // the encrypted database file
    QString password;  // never logged, shown or written anywhere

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

    // Opens the existing database file; never creates one. Throws DbError with a clear message
    // (missing file, unreadable file, wrong password or not a database).
    void open();
    bool isOpen() const;
    QSqlDatabase db() const;
    const DbSettings &settings() const { return m_settings; }

    // Creates a new, empty encrypted database with the schema. Refuses an existing file.
    static void createDatabase(const DbSettings &settings);

private:
    DbSettings m_settings;
    QString m_connectionName;
};
