#include "db/data_module.h"

#include "db/db.h"
#include "db/schema.h"
#include "db/sqlcipher_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace {
// The password the site offices' database files were made with; a setting, not a secret of the code.
constexpr const char *DefaultPassword = "KTB7390";

QString openErrorText(const QSqlDatabase &db)
{
    const QSqlError e = db.lastError();
    return e.driverText().isEmpty() ? e.databaseText() : e.driverText();
}
}  // namespace

DbSettings DbSettings::fromEnvironment(const QString &exeDir)
{
    DbSettings s;
    s.path = QDir(exeDir).filePath(QStringLiteral("DB/Sitelog_DB.db"));
    s.password = QString::fromLatin1(DefaultPassword);
    const QString path = qEnvironmentVariable("SITELOG_DB");
    if (!path.isEmpty())
        s.path = path;
    if (qEnvironmentVariableIsSet("SITELOG_DB_PASSWORD"))
        s.password = qEnvironmentVariable("SITELOG_DB_PASSWORD");
    return s;
}

DataModule::DataModule(DbSettings settings, QString connectionName)
    : m_settings(std::move(settings)), m_connectionName(std::move(connectionName))
{
    SqlCipherDriver::registerDriver();
    QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipherDriver::Name), m_connectionName);
}

DataModule::~DataModule()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DataModule::open()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        return;
    db.setDatabaseName(m_settings.path);
    db.setPassword(m_settings.password);
    const bool ok = db.open();
    // Keep the password in memory only while the connection is opened.
    db.setPassword(QString());
    if (!ok)
        throw DbError(openErrorText(db));
    try {
        upgradeSchema(db);
    } catch (const DbError &) {
        // A file that cannot be written (or is busy) still works, only the searches are slower.
    }
}

bool DataModule::isOpen() const
{
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase DataModule::db() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void DataModule::createDatabase(const DbSettings &settings)
{
    SqlCipherDriver::registerDriver();
    const QFileInfo info(settings.path);
    if (info.exists())
        throw DbError(QStringLiteral("データベースファイルはすでにあります。上書きしません: %1").arg(settings.path));
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(QStringLiteral("フォルダを作成できません: %1").arg(info.absolutePath()));

    const QString name = QStringLiteral("create_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipherDriver::Name), name);
        db.setDatabaseName(settings.path);
        db.setPassword(settings.password);
        db.setConnectOptions(QString::fromLatin1(SqlCipherDriver::CreateOption));
        if (!db.open()) {
            failure = openErrorText(db);
        } else {
            try {
                createSchema(db);
            } catch (const DbError &e) {
                failure = e.text();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty()) {
        // No half-made database file is left behind.
        QFile::remove(settings.path);
        throw DbError(failure);
    }
}
