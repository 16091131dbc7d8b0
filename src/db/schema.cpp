#include "db/schema.h"

#include "db/db.h"
#include "db/dialect.h"

QStringList schemaStatements()
{
    return schemaStatementsFor(DbEngine::SqlCipher);
}

void createSchema(const QSqlDatabase &db)
{
    Transaction tx(db);
    for (const QString &statement : schemaStatementsFor(engineOf(db)))
        runQuery(db, statement);
    tx.commit();
}

namespace {
// The save records and the phone page's accounts came later than the six tables.
void addAccountTables(const QSqlDatabase &db)
{
    QSqlQuery q =
        engineOf(db) == DbEngine::Postgres
            ? runQuery(db,
                       QStringLiteral(
                           "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"
                           " AND lower(table_name) IN ('t_reportsaverecord', 't_webuser')"))
            : runQuery(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                          " AND lower(name) IN ('t_reportsaverecord', 't_webuser')"));
    if (q.next() && q.value(0).toInt() == 2)
        return;  // nothing to write (also on a read-only file)
    Transaction tx(db);
    for (const QString &statement : accountTableStatements(engineOf(db)))
        runQuery(db, statement);
    tx.commit();
}
}  // namespace

void upgradeSchema(const QSqlDatabase &db)
{
    // The indexes by day alone were widened to day and worker; the wider one serves both.
    QStringList names;
    QSqlQuery q = engineOf(db) == DbEngine::Postgres
        ? runQuery(db, QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = current_schema()"))
        : runQuery(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"));
    while (q.next())
        names << q.value(0).toString();
    addAccountTables(db);
    if (names.contains(QStringLiteral("ix_mrk_date_laborer")) && names.contains(QStringLiteral("ix_outsourcing_date_worker"))
        && !names.contains(QStringLiteral("ix_mrk_date")) && !names.contains(QStringLiteral("ix_outsourcing_date")))
        return;  // nothing to write (also on a read-only file)
    Transaction tx(db);
    runQuery(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Mrk_Date_Laborer ON T_MrkLaborer (WorkingDate, Laborer, NormalTime)"));
    runQuery(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Outsourcing_Date_Worker ON T_OutsourcingLaborer "
                                "(WorkingDate, VendorName, Laborer, NormalTime)"));
    runQuery(db, QStringLiteral("DROP INDEX IF EXISTS IX_Mrk_Date"));
    runQuery(db, QStringLiteral("DROP INDEX IF EXISTS IX_Outsourcing_Date"));
    tx.commit();
}
