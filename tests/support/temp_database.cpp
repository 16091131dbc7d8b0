#include "support/temp_database.h"

#include "db/db.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <stdexcept>

namespace {
QAtomicInt connectionCounter;

QString readStateFile(const QString &name)
{
    QFile f(QDir(qEnvironmentVariable("SITELOG_TEST_PG_STATE")).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test PostgreSQL server is not running (no " + name.toStdString() + ")");
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Runs one statement on the server's administrative database.
void adminExec(const QString &sql)
{
    const QString name = QStringLiteral("admin_%1").arg(connectionCounter.fetchAndAddOrdered(1));
    {
        QSqlDatabase db = addConnection(testServerSettings(), name);
        db.setPassword(testServerSettings().password);
        if (!db.open())
            throw std::runtime_error("cannot reach the test server");
        runQuery(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString newDatabaseName()
{
    return QStringLiteral("sitelog_t_") + QUuid::createUuid().toString(QUuid::Id128);
}
}  // namespace

bool testsOnServer()
{
    return qEnvironmentVariable("SITELOG_TEST_ENGINE") == QLatin1String("postgres");
}

DbSettings testServerSettings(const QString &databaseName)
{
    DbSettings s = DbSettings::fromLocation(readStateFile(QStringLiteral("uri")), readStateFile(QStringLiteral("password")));
    if (!databaseName.isEmpty())
        s.databaseName = databaseName;
    return s;
}

TempServerDatabase::TempServerDatabase()
{
    const QString name = newDatabaseName();
    adminExec(QStringLiteral("CREATE DATABASE ") + name);
    m_settings = testServerSettings(name);
}

TempServerDatabase::~TempServerDatabase()
{
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_settings.databaseName + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

TempDatabase::TempDatabase()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    if (testsOnServer()) {
        const QString name = newDatabaseName();
        adminExec(QStringLiteral("CREATE DATABASE ") + name);
        m_settings = testServerSettings(name);
    } else {
        m_settings.path = m_dir.filePath(QStringLiteral("Sitelog_DB.db"));
        m_settings.password = QStringLiteral("KTB7390");
    }
    DataModule::createDatabase(m_settings);
    m_module = std::make_unique<DataModule>(
        m_settings, QStringLiteral("test_%1").arg(connectionCounter.fetchAndAddOrdered(1)));
    m_module->open();
}

TempDatabase::~TempDatabase()
{
    m_module.reset();
    if (m_settings.engine == DbEngine::Postgres) {
        try {
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_settings.databaseName + QStringLiteral(" WITH (FORCE)"));
        } catch (...) {
        }
    }
}

void TempDatabase::exec(const QString &sql, const QVariantList &values)
{
    runQuery(db(), sql, values);
}

QVariant TempDatabase::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = runQuery(db(), sql, values);
    return q.next() ? q.value(0) : QVariant();
}
