#include "db/phone_submission_schema.h"

#include "db/db.h"

QStringList phoneSubmissionSchemaStatements(DbEngine engine)
{
    Q_UNUSED(engine);
    // SubmissionID is the phone's identifier as sent (letters of a fixed alphabet, compared
    // exactly); the report it became, its project and day, and who sent it when
    // ("yyyy-MM-dd HH:mm:ss", local time).
    return {QStringLiteral("CREATE TABLE %1 ("
                           " SubmissionID VARCHAR(64) NOT NULL PRIMARY KEY, NikkeiID INTEGER NOT NULL,"
                           " ExecutionManagementNumber VARCHAR(100), WorkingDate VARCHAR(10),"
                           " SavedBy VARCHAR(100), SavedAt VARCHAR(19))")
                .arg(PhoneSubmissionTable)};
}

bool phoneSubmissionTableExists(const QSqlDatabase &db)
{
    return hasTable(db, PhoneSubmissionTable);
}

void ensurePhoneSubmissionTable(const QSqlDatabase &db)
{
    if (phoneSubmissionTableExists(db))
        return;
    Transaction tx(db);
    for (const QString &statement : phoneSubmissionSchemaStatements(engineOf(db)))
        runQuery(db, statement);
    tx.commit();
}
