#include "db/database_copy.h"

#include "db/db.h"
#include "db/dialect.h"
#include "db/phone_submission_schema.h"
#include "db/photo_schema.h"
#include "db/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {
QString connectionName()
{
    return QStringLiteral("copy_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Column names as the SQL of both engines takes them: "End" is a reserved word and always quoted.
QString columnSql(const QString &name)
{
    return name.compare(QLatin1String("End"), Qt::CaseInsensitive) == 0 ? QStringLiteral("\"End\"") : name;
}

// Whether a table that a database of an earlier version may lack is there.
bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q =
        engineOf(db) == DbEngine::Postgres
            ? runQuery(db,
                       QStringLiteral("SELECT count(*) FROM information_schema.tables"
                                      " WHERE table_schema = current_schema() AND lower(table_name) = lower(?)"),
                       {table})
            : runQuery(db,
                       QStringLiteral(
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                       {table});
    return q.next() && q.value(0).toInt() > 0;
}

qint64 rowCount(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT count(*) FROM ") + table);
    return q.next() ? q.value(0).toLongLong() : 0;
}

void copyTable(const QSqlDatabase &source, const QSqlDatabase &target, const QString &table,
               const CopyProgress &progress)
{
    QSqlQuery read(source);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT * FROM ") + table))
        throw DbError(QStringLiteral("コピー元の %1 を読めません。\n詳細: %2").arg(table, read.lastError().databaseText()));
    const QSqlRecord record = read.record();
    QStringList columns, marks;
    for (int i = 0; i < record.count(); ++i) {
        columns << columnSql(record.fieldName(i));
        marks << QStringLiteral("?");
    }
    QSqlQuery write(target);
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1String(", ")),
                                                                           marks.join(QLatin1String(", ")))))
        throw DbError(QStringLiteral("コピー先の %1 に書けません。\n詳細: %2").arg(table, write.lastError().databaseText()));
    qint64 copied = 0;
    while (read.next()) {
        for (int i = 0; i < record.count(); ++i)
            write.bindValue(i, read.value(i));
        if (!write.exec())
            throw DbError(QStringLiteral("コピー先の %1 に書けません。\n詳細: %2").arg(table, write.lastError().databaseText()));
        if (++copied % 20000 == 0 && progress)
            progress(table, copied, false);
    }
    if (read.lastError().isValid())
        throw DbError(QStringLiteral("コピー元の %1 を読めません。\n詳細: %2").arg(table, read.lastError().databaseText()));
    if (progress)
        progress(table, copied, true);
}
}  // namespace

void copyDatabase(const DbSettings &from, const DbSettings &to, const CopyProgress &progress)
{
    const bool newFile = to.engine == DbEngine::SqlCipher && !QFileInfo::exists(to.path);
    if (from.engine == to.engine && from.engine == DbEngine::SqlCipher
        && QFileInfo(from.path).absoluteFilePath() == QFileInfo(to.path).absoluteFilePath())
        throw DbError(QStringLiteral("コピー元とコピー先が同じです。"));

    // A new file is written under a temporary name beside it and gets its name only once every
    // row is in and counted: a copy interrupted on the way leaves no database under the name.
    DbSettings target = to;
    if (newFile) {
        target.path = to.path + QStringLiteral(".partial");
        QFile::remove(target.path);  // left by a copy interrupted before
        DataModule::createDatabase(target);  // an empty file with the tables; removed again on failure
    }
    try {
        DataModule source(from, connectionName());
        source.open();
        DataModule targetModule(target, connectionName());
        {
            QSqlDatabase db = targetModule.db();
            // A server database may lack the tables, which the data module's open() refuses.
            db.setPassword(to.password);
            const bool opened = db.open();
            db.setPassword(QString());
            if (!opened)
                targetModule.open();  // says in the user's words why the target cannot be opened

            Transaction tx(db);
            liftStatementTimeout(db);
            if (!hasProgramTables(db)) {
                for (const QString &statement : schemaStatementsFor(engineOf(db)))
                    runQuery(db, statement);
            }
            ensurePhotoTable(db);
            ensurePhoneSubmissionTable(db);
            // The phone page's accounts and who saved each report last: a file makes them when
            // first needed, so the target gets them whether the source has them or not.
            for (const QString &statement : accountTableStatements(engineOf(db)))
                runQuery(db, statement);
            // The photos, accounts and save records come along when the source has them (a file
            // of an earlier version, or one whose phone page was never used, has not).
            QStringList tables = programTables();
            for (const QString &table : {PhotoTable, QStringLiteral("T_WebUser"),
                                         QStringLiteral("T_ReportSaveRecord"), PhoneSubmissionTable})
                if (tableExists(source.db(), table))
                    tables << table;
            for (const QString &table : tables) {
                if (rowCount(db, table) != 0)
                    throw DbError(QStringLiteral("コピー先のデータベースは空ではありません（%1 に行があります）。何も書きませんでした。").arg(table));
            }
            for (const QString &table : tables)
                copyTable(source.db(), db, table, progress);
            for (const QString &table : tables) {
                const qint64 a = rowCount(source.db(), table), b = rowCount(db, table);
                if (a != b)
                    throw DbError(QStringLiteral("%1 の行数が合いません（コピー元 %2 行、コピー先 %3 行）。何も書きませんでした。")
                                      .arg(table).arg(a).arg(b));
            }
            setHighestIssuedReportId(db, highestIssuedReportId(source.db()));
            tx.commit();
            // The copied rows arrived at once: the engine needs figures about them to choose
            // its indexes well. The copy is complete without them (the next new index brings them).
            try {
                updateStatistics(db);
            } catch (const DbError &) {
            }
        }
        // Committed and no journal left: the complete file gets its name (never over another one).
        if (newFile && !QFile::rename(target.path, to.path))
            throw DbError(QStringLiteral("コピー先のファイルに名前を付けられません（同じ名前のファイルができていませんか）: %1")
                              .arg(to.path));
    } catch (...) {
        if (newFile)
            QFile::remove(target.path);
        throw;
    }
}
