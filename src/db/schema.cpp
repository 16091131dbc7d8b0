#include "db/schema.h"

#include "db/data_module.h"
#include "db/db.h"
#include "db/dialect.h"
#include "db/phone_submission_schema.h"
#include "db/photo_schema.h"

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

namespace {

struct UpgradeWork {
    QStringList missing;  // CREATE INDEX statements
    QStringList unused;   // index names
};

UpgradeWork upgradeWork(const QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery q = engineOf(db) == DbEngine::Postgres
        ? runQuery(db, QStringLiteral("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = current_schema()"))
        : runQuery(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"));
    while (q.next())
        names << q.value(0).toString();
    UpgradeWork work;
    for (const QString &statement : programIndexStatements())
        if (!names.contains(indexName(statement)))
            work.missing << statement;
    for (const QString &name : obsoleteIndexes())
        if (names.contains(name))
            work.unused << name;
    return work;
}

// The table a CREATE INDEX statement is on.
QString indexedTable(const QString &statement)
{
    return statement.section(QLatin1Char(' '), 4, 4);
}

}  // namespace

bool schemaUpgradeNeeded(const QSqlDatabase &db)
{
    const UpgradeWork work = upgradeWork(db);
    return !work.missing.isEmpty() || !work.unused.isEmpty() || !phoneSubmissionTableExists(db);
}

void upgradeSchema(const QSqlDatabase &db, const UpgradeProgress &progress)
{
    // The site photos came later than the six first tables.
    ensurePhotoTable(db);
    // So did the identifiers of the phone page's saves.
    ensurePhoneSubmissionTable(db);
    // The indexes by day alone were widened to day and worker; the wider one serves both.
    const UpgradeWork work = upgradeWork(db);
    if (work.missing.isEmpty() && work.unused.isEmpty())
        return;  // nothing to write (also on a read-only file)
    // Each index, the removal of the replaced ones, the statistics.
    const int count = int(work.missing.size()) + (work.unused.isEmpty() ? 0 : 1) + 1;
    int number = 0;
    auto step = [&](const QString &text) {
        if (progress)
            progress(text, ++number, count);
    };
    Transaction tx(db);
    liftStatementTimeout(db);
    for (QString statement : work.missing) {
        step(QStringLiteral("索引 %1 を作成しています（表 %2）")
                 .arg(statement.section(QLatin1Char(' '), 2, 2), indexedTable(statement)));
        runQuery(
            db, statement.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
    }
    if (!work.unused.isEmpty()) {
        step(QStringLiteral("使われなくなった索引を削除しています"));
        for (const QString &name : work.unused)
            runQuery(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
    }
    // The new indexes are only chosen well with figures about them; gathered in the same unit of
    // work, so that a database never has the indexes without them.
    step(QStringLiteral("索引の統計情報を集計しています"));
    updateStatistics(db);
    tx.commit();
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
