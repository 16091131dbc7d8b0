#include "projects/project_store.h"

#include "db/photo_schema.h"

#include "db/dialect.h"
#include "search/search_index_store.h"

#include <QCryptographicHash>
#include <QSqlQuery>

namespace {

const QString ProjectTable = QStringLiteral("T_ConstructionInformation");

// The project numbers that equal `number` in the database's own comparison (letter case ignored).
QStringList numbersMatchingIgnoringCase(const QSqlDatabase &db, const QString &number)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT ExecutionManagementNumber FROM T_ConstructionInformation"
                                          " WHERE ExecutionManagementNumber = ?"),
                           {number});
    QStringList out;
    while (q.next())
        out << readText(q.value(0));
    return out;
}

} // namespace

QStringList projectListColumns()
{
    return {QStringLiteral("ExecutionManagementNumber"), QStringLiteral("TargetEquipmentName"),
            QStringLiteral("ClientName"),                QStringLiteral("ConstructionSubject"),
            QStringLiteral("DeliveryDestination"),       QStringLiteral("Start"),
            QStringLiteral("End"),                       QStringLiteral("Biko"),
            QStringLiteral("KojiEnd"),                   QStringLiteral("FieldAgent"),
            QStringLiteral("CompanyName")};
}

QVector<QVariantList> HyoushiShow(const QSqlDatabase &db, bool showFinished)
{
    QString sql = QStringLiteral(
        "SELECT ExecutionManagementNumber,TargetEquipmentName,ClientName,ConstructionSubject"
        ",DeliveryDestination,Start,\"End\",Biko,KojiEnd,FieldAgent,CompanyName"
        " FROM T_ConstructionInformation WHERE ((KojiEnd=0)");
    if (showFinished)
        sql += QStringLiteral(" OR (KojiEnd=1)");
    sql += QStringLiteral(")");
    sql += QStringLiteral(" ORDER BY ExecutionManagementNumber");

    QSqlQuery q = runForwardQuery(db, sql);
    QVector<QVariantList> rows;
    while (nextRow(q)) {
        QVariantList row;
        row << readText(q.value(0)) << readText(q.value(1)) << readText(q.value(2))
            << readText(q.value(3)) << readText(q.value(4)) << QVariant(readDate(q.value(5)))
            << QVariant(readDate(q.value(6))) << readText(q.value(7)) << readInt(q.value(8))
            << readText(q.value(9)) << readText(q.value(10));
        rows << row;
    }
    return rows;
}

QString trimmedProjectNumber(const QString &number)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000);
    };
    qsizetype begin = 0;
    qsizetype end = number.size();
    while (begin < end && blank(number.at(begin)))
        ++begin;
    while (end > begin && blank(number.at(end - 1)))
        --end;
    return number.mid(begin, end - begin);
}

bool projectNumberTaken(const QSqlDatabase &db, const QString &number)
{
    const QString key = trimmedProjectNumber(number);
    if (key.isEmpty())
        return false;
    // The key column compares ignoring ASCII letter case, as the insert will.
    return !numbersMatchingIgnoringCase(db, key).isEmpty();
}

std::optional<QString> insertProject(const QSqlDatabase &db, const ProjectFields &fields)
{
    ProjectFields f = fields;
    f.ExecutionManagementNumber = trimmedProjectNumber(fields.ExecutionManagementNumber);
    try {
        runQuery(db,
                 QStringLiteral("INSERT INTO T_ConstructionInformation"
                                " (ExecutionManagementNumber,TargetEquipmentName,ClientName,ConstructionSubject"
                                ",DeliveryDestination,Start,\"End\",Biko,CompanyName,FieldAgent)"
                                " VALUES (?,?,?,?,?,?,?,?,?,?)"),
                 {f.ExecutionManagementNumber, f.TargetEquipmentName, f.ClientName, f.ConstructionSubject,
                  f.DeliveryDestination, f.Start, f.End, f.Biko, f.CompanyName, f.FieldAgent});
    } catch (const DbError &e) {
        // Tell a refused number apart from other failures, so the form can say what is wrong.
        QStringList existing;
        try {
            existing = numbersMatchingIgnoringCase(db, f.ExecutionManagementNumber);
        } catch (const DbError &) {
        }
        if (!existing.isEmpty())
            return existing.first();
        throw;
    }
    return std::nullopt;
}

std::optional<StoredProject> readProject(const QSqlDatabase &db, const QString &number)
{
    // On the server the row is locked for the rest of the caller's transaction, so a colleague's
    // correction waits until this one is done instead of slipping in between.
    const QString lock = engineOf(db) == DbEngine::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
    QSqlQuery q =
        runQuery(db,
                 QStringLiteral("SELECT TargetEquipmentName, ClientName, ConstructionSubject,"
                                " DeliveryDestination, Start, \"End\", CompanyName, FieldAgent, Biko,"
                                " KojiEnd FROM T_ConstructionInformation WHERE ExecutionManagementNumber = ?")
                     + lock,
                 {number});
    if (!q.next())
        return std::nullopt;
    StoredProject p;
    p.fields.ExecutionManagementNumber = number;
    p.fields.TargetEquipmentName = readText(q.value(0));
    p.fields.ClientName = readText(q.value(1));
    p.fields.ConstructionSubject = readText(q.value(2));
    p.fields.DeliveryDestination = readText(q.value(3));
    p.fields.Start = readDate(q.value(4));
    p.fields.End = readDate(q.value(5));
    p.fields.CompanyName = readText(q.value(6));
    p.fields.FieldAgent = readText(q.value(7));
    p.fields.Biko = readText(q.value(8));
    p.finished = readInt(q.value(9)) == 1;
    return p;
}

QByteArray projectDigest(const ProjectFields &f, bool finished)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &text :
         {f.TargetEquipmentName, f.ClientName, f.ConstructionSubject, f.DeliveryDestination,
          f.Start.toString(Qt::ISODate), f.End.toString(Qt::ISODate), f.CompanyName, f.FieldAgent, f.Biko}) {
        hash.addData(text.toUtf8());
        hash.addData(QByteArrayLiteral("\x1f"));
    }
    hash.addData(finished ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
    return hash.result();
}

ProjectUpdate updateProject(const QSqlDatabase &db, const QString &number, const ProjectFields &f, bool finished,
                            const QByteArray &shownDigest)
{
    Transaction tx(db);
    if (!shownDigest.isEmpty()) {
        const std::optional<StoredProject> stored = readProject(db, number);
        if (!stored)
            return ProjectUpdate::Gone;
        if (projectDigest(stored->fields, stored->finished) != shownDigest)
            return ProjectUpdate::ChangedElsewhere;
    }
    const QSqlQuery q = runQuery(db,
             QStringLiteral("UPDATE T_ConstructionInformation SET TargetEquipmentName=?,ClientName=?"
                            ",ConstructionSubject=?,DeliveryDestination=?,CompanyName=?,FieldAgent=?"
                            ",Start=?,\"End\"=?,Biko=?,KojiEnd=? WHERE ExecutionManagementNumber=?"),
             {f.TargetEquipmentName, f.ClientName, f.ConstructionSubject, f.DeliveryDestination,
              f.CompanyName, f.FieldAgent, f.Start, f.End, f.Biko, finished ? 1 : 0, number});
    if (q.numRowsAffected() == 0)
        return ProjectUpdate::Gone;
    tx.commit();
    return ProjectUpdate::Saved;
}

bool HyoushiDeleteCount(const QSqlDatabase &db, const QString &ExecutionManagementNumber)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT ExecutionManagementNumber FROM T_ConstructionInformation"
                                          " WHERE ExecutionManagementNumber = ?"),
                           {ExecutionManagementNumber});
    return q.next();
}

QStringList projectDeletionTables()
{
    return {ProjectTable,
            QStringLiteral("T_ConstructionSitelog"),
            QStringLiteral("T_MrkLaborer"),
            QStringLiteral("T_OutsourcingLaborer"),
            QStringLiteral("T_ExistsQualificationPerson"),
            QStringLiteral("T_UsingHeavyMachinery"),
            QStringLiteral("T_ReportSearch"),
            QStringLiteral("T_ReportPhoto")};
}

bool HyoushiDelete(const QSqlDatabase &db, const QString &ExecutionManagementNumber)
{
    // A project goes as a whole or not at all: committing the deletes that happened to succeed
    // would leave reports without their project, or a listed project without its reports.
    Transaction tx(db);
    for (const QString &table : projectDeletionTables()) {
        // A server database whose owner has not yet opened this version has no photo table.
        if (table == PhotoTable && !photoTableExists(db))
            continue;
        // The search index's rows go with their words in the index of pairs.
        if (table == QLatin1String("T_ReportSearch")) {
            unindexProject(db, ExecutionManagementNumber);
            continue;
        }
        // A failure goes as it came: its kind decides what the user is told.
        const int deleted =
            runQuery(db, QStringLiteral("DELETE FROM %1 WHERE ExecutionManagementNumber = ?").arg(table),
                     {ExecutionManagementNumber})
                .numRowsAffected();
        // Another copy deleted the project meanwhile: say so rather than report a deletion.
        if (table == ProjectTable && deleted == 0)
            return false;
    }
    tx.commit();
    return true;
}
