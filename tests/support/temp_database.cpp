#include "support/temp_database.h"

#include "db/db.h"

#include <QAtomicInt>
#include <stdexcept>

namespace {
QAtomicInt connectionCounter;
}

TempDatabase::TempDatabase()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    m_settings.path = m_dir.filePath(QStringLiteral("Sitelog_DB.db"));
    m_settings.password = QStringLiteral("KTB7390");
    DataModule::createDatabase(m_settings);
    m_module = std::make_unique<DataModule>(
        m_settings, QStringLiteral("test_%1").arg(connectionCounter.fetchAndAddOrdered(1)));
    m_module->open();
}

TempDatabase::~TempDatabase() = default;

void TempDatabase::exec(const QString &sql, const QVariantList &values)
{
    runQuery(db(), sql, values);
}

QVariant TempDatabase::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = runQuery(db(), sql, values);
    return q.next() ? q.value(0) : QVariant();
}
