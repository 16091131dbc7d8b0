#include "db/data_module.h"

#include "db/db.h"
#include "db/schema.h"
#include "db/sqlcipher_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <sys/stat.h>

namespace {
// The password the site offices' database files were made with; a setting, not a secret of the code.
constexpr const char *DefaultPassword = "KTB7390";

QString openErrorText(const QSqlDatabase &db)
{
    const QSqlError e = db.lastError();
    return e.driverText().isEmpty() ? e.databaseText() : e.driverText();
}

DbFailure openErrorKind(const QSqlDatabase &db)
{
    bool ok = false;
    const int code = db.lastError().nativeErrorCode().toInt(&ok);
    return ok ? failureFromEngineCode(code) : DbFailure::Other;
}

// Whether a new file can be made in `folder` (the engine writes its journal there).
bool folderWritable(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".sitelog_write_check_XXXXXX")));
    return probe.open();
}

// A failure of the file itself, naming the file and, when there is one, the engine's text.
DbError fileError(DbFailure kind, const QString &path, const QString &detail = QString())
{
    QString text = failureExplanation(kind) + QStringLiteral("\nファイル: ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral("\n詳細: ") + detail;
    return DbError::ofKind(kind, text);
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
    m_notice.clear();
    const QFileInfo info(m_settings.path);
    // An empty file would open as an empty database: say what it is instead.
    if (info.isFile() && info.size() == 0)
        throw fileError(DbFailure::EmptyFile, m_settings.path);

    db.setDatabaseName(m_settings.path);
    db.setPassword(m_settings.password);
    db.setConnectOptions(QStringLiteral("%1=%2").arg(QString::fromLatin1(SqlCipherDriver::BusyTimeoutOption))
                             .arg(m_settings.busyTimeoutMs));
    const bool ok = db.open();
    // Keep the password in memory only while the connection is opened.
    db.setPassword(QString());
    if (!ok)
        throw DbError::ofKind(openErrorKind(db), openErrorText(db));

    // A database of another program, or an empty one, is refused before anything reads or
    // writes the missing tables.
    QStringList tables;
    try {
        QSqlQuery q = runQuery(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            tables << q.value(0).toString();
    } catch (const DbError &e) {
        db.close();
        throw DbError::ofKind(e.kind(), e.text() + QStringLiteral("\nファイル: ") + m_settings.path);
    }
    QStringList missing;
    for (const QString &table : programTables())
        if (!tables.contains(table, Qt::CaseInsensitive))
            missing << table;
    if (!missing.isEmpty()) {
        db.close();
        throw fileError(DbFailure::NotProgramDatabase, m_settings.path,
                        QStringLiteral("no such table: ") + missing.join(QStringLiteral(", ")));
    }

    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    if ((driver && driver->isReadOnly()) || !folderWritable(info.absolutePath()))
        m_notice = failureExplanation(DbFailure::ReadOnly) + QStringLiteral("\n登録・修正・削除はできません。")
                   + QStringLiteral("\nファイル: ") + m_settings.path;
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
    // The file holds a company's records: readable and writable by its owner only, from the
    // moment it exists (the engine gives its journal the same permissions).
    const mode_t previousMask = ::umask(077);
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
    ::umask(previousMask);
    if (failure.isEmpty() && !QFile::setPermissions(settings.path, QFile::ReadOwner | QFile::WriteOwner))
        failure = QStringLiteral("データベースファイルの権限を設定できません: %1").arg(settings.path);
    if (!failure.isEmpty()) {
        // No half-made database file is left behind.
        QFile::remove(settings.path);
        throw DbError(failure);
    }
}
