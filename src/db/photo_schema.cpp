#include "db/photo_schema.h"

#include "db/db.h"

QStringList photoSchemaStatements(DbEngine engine)
{
    const bool server = engine == DbEngine::Postgres;
    const QString text = server ? QStringLiteral("CITEXT COLLATE \"C\"") : QStringLiteral("TEXT COLLATE NOCASE");
    const QString bytes = server ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    // TakenAt is "yyyy-MM-dd HH:mm:ss" as text on both engines (text order is time order);
    // TakenFromFile is 1 when the image carried no time of its own and the file's time stands in.
    // ContentHash is the SHA-256 of ImageData in hexadecimal.
    return {
        QStringLiteral(
            "CREATE TABLE %1 ("
            " NikkeiID INTEGER NOT NULL, ExecutionManagementNumber %2, WorkingDate DATE,"
            " SortOrder INTEGER NOT NULL, Caption %2, TakenAt %2, TakenFromFile INTEGER NOT NULL DEFAULT 0,"
            " FileName %2, ImageFormat %2, FileSize INTEGER NOT NULL, ContentHash %2 NOT NULL,"
            " Thumbnail %3, ImageData %3 NOT NULL)")
            .arg(PhotoTable, text, bytes),
        QStringLiteral("CREATE UNIQUE INDEX IX_Photo_Nikkei_Hash ON %1 (NikkeiID, ContentHash)").arg(PhotoTable),
        QStringLiteral("CREATE INDEX IX_Photo_Nikkei_Order ON %1 (NikkeiID, SortOrder)").arg(PhotoTable),
        QStringLiteral("CREATE INDEX IX_Photo_Project_Date ON %1 (ExecutionManagementNumber, WorkingDate)")
            .arg(PhotoTable),
    };
}

bool photoTableExists(const QSqlDatabase &db)
{
    return hasTable(db, PhotoTable);
}

void ensurePhotoTable(const QSqlDatabase &db)
{
    if (photoTableExists(db))
        return;
    Transaction tx(db);
    for (const QString &statement : photoSchemaStatements(engineOf(db)))
        runQuery(db, statement);
    tx.commit();
}
