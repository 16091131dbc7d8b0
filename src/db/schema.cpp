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
