#include "support/temp_database.h"

#include "db/db.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QHash>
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

// The module's connection name → the owner's connection to the same database, for the statements a
// test makes as the tables' owner (changing tables, adding triggers).
QHash<QString, QString> &ownerConnections()
{
    static QHash<QString, QString> names;
    return names;
}

// The statements of the office role's grant file, with the role put in for psql's variable.
QStringList officeGrantStatements(const QString &role)
{
    QFile f(QStringLiteral(SITELOG_SOURCE_DIR "/scripts/office-role.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read scripts/office-role.sql");
    QString text;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            text += line + QLatin1Char('\n');
    text.replace(QStringLiteral(":\"office\""), QLatin1Char('"') + role + QLatin1Char('"'));
    QStringList statements;
    for (const QString &statement : text.split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty())
            statements << statement.trimmed();
    return statements;
}

bool changesTables(const QString &sql)
{
    const QString s = sql.trimmed().toUpper();
    return (s.startsWith(QLatin1String("CREATE ")) && !s.startsWith(QLatin1String("CREATE TEMP")))
        || s.startsWith(QLatin1String("DROP ")) || s.startsWith(QLatin1String("ALTER "));
}
}  // namespace

QProcessEnvironment programEnvironment(const DbSettings &settings)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (settings.engine == DbEngine::Postgres) {
        env.insert(QStringLiteral("SITELOG_DB"), QStringLiteral("postgresql://%1@/%2?host=%3")
                                                     .arg(settings.user, settings.databaseName, settings.host));
        env.insert(QStringLiteral("PGPASSWORD"), settings.password);
    } else {
        env.insert(QStringLiteral("SITELOG_DB"), settings.path);
        env.insert(QStringLiteral("SITELOG_DB_PASSWORD"), settings.password);
    }
    return env;
}

QSqlDatabase ownerConnection(const QSqlDatabase &db)
{
    const QString owner = ownerConnections().value(db.connectionName());
    return owner.isEmpty() ? db : QSqlDatabase::database(owner);
}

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
    settings_ = testServerSettings(name);
}

TempServerDatabase::~TempServerDatabase()
{
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + settings_.databaseName + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

TempDatabase::TempDatabase()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    if (testsOnServer()) {
        const QString name = newDatabaseName();
        adminExec(QStringLiteral("CREATE DATABASE ") + name);
        settings_ = testServerSettings(name);
    } else {
        settings_.path = dir_.filePath(QStringLiteral("Sitelog_DB.db"));
        settings_.password = QStringLiteral("KTB7390");
    }
    DataModule::createDatabase(settings_);
    const QString connection = QStringLiteral("test_%1").arg(connectionCounter.fetchAndAddOrdered(1));
    if (settings_.engine == DbEngine::Postgres) {
        // The tables' owner made them; the program works as the office PCs do, with the role that
        // only reads and writes rows. The owner's connection stays for tests that change tables.
        ownerConnection_ = connection + QStringLiteral("_owner");
        QSqlDatabase owner = addConnection(settings_, ownerConnection_);
        owner.setPassword(settings_.password);
        if (!owner.open())
            throw std::runtime_error("cannot reach the test server as the owner");
        const QString office = readStateFile(QStringLiteral("office_user"));
        for (const QString &statement : officeGrantStatements(office))
            runQuery(owner, statement);
        settings_.user = office;
        ownerConnections().insert(connection, ownerConnection_);
    }
    module_ = std::make_unique<DataModule>(settings_, connection);
    module_->open();
}

TempDatabase::~TempDatabase()
{
    if (module_)
        ownerConnections().remove(module_->db().connectionName());
    module_.reset();
    if (!ownerConnection_.isEmpty()) {
        QSqlDatabase::database(ownerConnection_, false).close();
        QSqlDatabase::removeDatabase(ownerConnection_);
    }
    if (settings_.engine == DbEngine::Postgres) {
        try {
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + settings_.databaseName + QStringLiteral(" WITH (FORCE)"));
        } catch (...) {
        }
    }
}

void TempDatabase::exec(const QString &sql, const QVariantList &values)
{
    // The office role may not change tables: a test that does so (to make a statement fail) does
    // it as the owner.
    runQuery(changesTables(sql) ? ownerConnection(db()) : db(), sql, values);
}

QVariant TempDatabase::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = runQuery(db(), sql, values);
    return q.next() ? q.value(0) : QVariant();
}
