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

void upgradeSchema(const QSqlDatabase &db)
{
    // The indexes by day alone were widened to day and worker; the wider one serves both.
    QStringList names;
    QSqlQuery q = engineOf(db) == DbEngine::Postgres
        ? runQuery(db, QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = current_schema()"))
        : runQuery(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"));
    while (q.next())
        names << q.value(0).toString();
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
