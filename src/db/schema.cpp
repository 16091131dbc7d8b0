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

// Indexes of earlier versions that wider ones now serve.
const QStringList &obsoleteIndexes()
{
    static const QStringList names = {QStringLiteral("ix_mrk_date"), QStringLiteral("ix_outsourcing_date"),
                                      QStringLiteral("ix_mrk_project"), QStringLiteral("ix_outsourcing_project"),
                                      QStringLiteral("ix_mrk_nikkei")};
    return names;
}

// The index a CREATE INDEX statement makes, in lower case as both engines list it.
QString indexName(const QString &statement)
{
    return statement.section(QLatin1Char(' '), 2, 2).toLower();
}

}  // namespace

void upgradeSchema(const QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery q = engineOf(db) == DbEngine::Postgres
        ? runQuery(db, QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = current_schema()"))
        : runQuery(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"));
    while (q.next())
        names << q.value(0).toString();
    QStringList missing;
    for (const QString &statement : programIndexStatements())
        if (!names.contains(indexName(statement)))
            missing << statement;
    QStringList unused;
    for (const QString &name : obsoleteIndexes())
        if (names.contains(name))
            unused << name;
    if (missing.isEmpty() && unused.isEmpty())
        return;  // nothing to write (also on a read-only file)
    {
        Transaction tx(db);
        for (QString statement : missing)
            runQuery(db, statement.replace(QStringLiteral("CREATE INDEX "),
                                           QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
        for (const QString &name : unused)
            runQuery(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
        tx.commit();
    }
    // The new indexes are only chosen well with figures about them.
    updateStatistics(db);
}

void updateStatistics(const QSqlDatabase &db)
{
    if (engineOf(db) == DbEngine::SqlCipher) {
        runQuery(db, QStringLiteral("ANALYZE"));
        return;
    }
    // On the server, the program's own tables only (others may belong to someone else).
    for (const QString &table : programTables())
        runQuery(db, QStringLiteral("ANALYZE %1").arg(table));
}
