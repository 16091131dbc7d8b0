#include "db/second_connection.h"

#include "db/db.h"
#include "db/sqlcipher_driver.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QUuid>

namespace {
QMutex passwordsLock;
QHash<QString, QString> &serverPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}
}  // namespace

void SecondConnection::rememberServerPassword(const QString &connectionName, const QString &password)
{
    QMutexLocker lock(&passwordsLock);
    serverPasswords().insert(connectionName, password);
}

void SecondConnection::forgetServerPassword(const QString &connectionName)
{
    QMutexLocker lock(&passwordsLock);
    serverPasswords().remove(connectionName);
}

std::optional<QString> SecondConnection::serverPassword(const QString &connectionName)
{
    QMutexLocker lock(&passwordsLock);
    const auto it = serverPasswords().constFind(connectionName);
    if (it == serverPasswords().constEnd())
        return std::nullopt;
    return *it;
}

SecondConnection::SecondConnection(const QSqlDatabase &source)
{
    if (!source.isOpen())
        return;
    m_driver = source.driverName();
    m_options = source.connectOptions();  // the file's busy timeout, the server's libpq options
    if (auto *driver = qobject_cast<SqlCipherDriver *>(source.driver())) {
        // The second connection opens the file that is there; it never makes a new one.
        QStringList options = m_options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        options.removeAll(QString::fromLatin1(SqlCipherDriver::CreateOption));
        m_options = options.join(QLatin1Char(';'));
        m_path = driver->filePath();
        m_key = driver->key();
        return;
    }
    m_path = source.databaseName();
    m_host = source.hostName();
    m_port = source.port();
    m_user = source.userName();
    QMutexLocker lock(&passwordsLock);
    m_password = serverPasswords().value(source.connectionName());
}

SecondConnection::~SecondConnection()
{
    m_key.fill('\0');
    m_password.fill(QLatin1Char('\0'));
}

void SecondConnection::run(const std::function<void(const QSqlDatabase &)> &work,
                           const std::atomic<bool> *cancel) const
{
    if (m_driver.isEmpty())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    const bool file = m_driver == QLatin1String(SqlCipherDriver::Name);
    if (file)
        SqlCipherDriver::registerDriver();
    const QString name = QStringLiteral("second_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    std::exception_ptr thrown;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, name);
        db.setDatabaseName(m_path);
        db.setConnectOptions(m_options);
        if (file) {
            db.setPassword(QString::fromUtf8(m_key));
        } else {
            db.setHostName(m_host);
            db.setPort(m_port);
            db.setUserName(m_user);
            db.setPassword(m_password);
        }
        const bool ok = db.open();
        db.setPassword(QString());
        if (!ok) {
            const QSqlError e = db.lastError();
            failure = e.driverText().isEmpty() ? e.databaseText() : e.driverText();
            if (failure.isEmpty())
                failure = e.databaseText();
        } else {
            auto *driver = qobject_cast<SqlCipherDriver *>(db.driver());
            if (cancel && driver)
                driver->setCancelFlag(cancel);
            try {
                work(db);
            } catch (...) {
                thrown = std::current_exception();
            }
            if (driver)
                driver->setCancelFlag(nullptr);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!failure.isEmpty())
        throw DbError(failure);
    if (thrown)
        std::rethrow_exception(thrown);
}
