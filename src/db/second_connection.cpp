#include "db/second_connection.h"

#include "db/db.h"
#include "db/sqlcipher_driver.h"

#include <QSqlError>
#include <QUuid>

SecondConnection::SecondConnection(const QSqlDatabase &source)
{
    if (auto *driver = qobject_cast<SqlCipherDriver *>(source.driver()); driver && source.isOpen()) {
        m_path = driver->filePath();
        m_key = driver->key();
    }
}

SecondConnection::~SecondConnection()
{
    m_key.fill('\0');
}

void SecondConnection::run(const std::function<void(const QSqlDatabase &)> &work,
                           const std::atomic<bool> *cancel) const
{
    if (m_path.isEmpty())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    SqlCipherDriver::registerDriver();
    const QString name = QStringLiteral("second_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    std::exception_ptr thrown;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipherDriver::Name), name);
        db.setDatabaseName(m_path);
        db.setPassword(QString::fromUtf8(m_key));
        const bool ok = db.open();
        db.setPassword(QString());
        if (!ok) {
            const QSqlError e = db.lastError();
            failure = e.driverText().isEmpty() ? e.databaseText() : e.driverText();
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
