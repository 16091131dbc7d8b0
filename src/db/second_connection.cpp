#include "db/second_connection.h"

#include "db/db.h"
#include "db/sqlcipher_driver.h"

#include <QHash>
#include <mutex>
#include <QSqlError>
#include <QUuid>

namespace {
std::mutex passwordsLock;
QHash<QString, QString> &serverPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}
}  // namespace

void SecondConnection::rememberServerPassword(const QString &connectionName, const QString &password)
{
    const std::lock_guard lock(passwordsLock);
    serverPasswords().insert(connectionName, password);
}

void SecondConnection::forgetServerPassword(const QString &connectionName)
{
    const std::lock_guard lock(passwordsLock);
    serverPasswords().remove(connectionName);
}

std::optional<QString> SecondConnection::serverPassword(const QString &connectionName)
{
    const std::lock_guard lock(passwordsLock);
    const auto it = serverPasswords().constFind(connectionName);
    if (it == serverPasswords().constEnd())
        return std::nullopt;
    return *it;
}

SecondConnection::SecondConnection(const QSqlDatabase &source)
{
    if (!source.isOpen())
        return;
    driver_ = source.driverName();
    options_ = source.connectOptions();  // the file's busy timeout, the server's libpq options
    if (auto *driver = qobject_cast<SqlCipherDriver *>(source.driver())) {
        // The second connection opens the file that is there; it never makes a new one.
        QStringList options = options_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        options.removeAll(QString::fromLatin1(SqlCipherDriver::CreateOption));
        options_ = options.join(QLatin1Char(';'));
        path_ = driver->filePath();
        key_ = driver->key();
        return;
    }
    path_ = source.databaseName();
    host_ = source.hostName();
    port_ = source.port();
    user_ = source.userName();
    const std::lock_guard lock(passwordsLock);
    password_ = serverPasswords().value(source.connectionName());
}

SecondConnection::~SecondConnection()
{
    key_.fill('\0');
    password_.fill(QLatin1Char('\0'));
}

void SecondConnection::run(const std::function<void(const QSqlDatabase &)> &work,
                           const std::atomic<bool> *cancel) const
{
    if (driver_.isEmpty())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    const bool file = driver_ == QLatin1String(SqlCipherDriver::Name);
    if (file)
        SqlCipherDriver::registerDriver();
    const QString name = QStringLiteral("second_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    std::exception_ptr thrown;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver_, name);
        db.setDatabaseName(path_);
        db.setConnectOptions(options_);
        if (file) {
            db.setPassword(QString::fromUtf8(key_));
        } else {
            db.setHostName(host_);
            db.setPort(port_);
            db.setUserName(user_);
            db.setPassword(password_);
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
