#include "reports/photo_store.h"

#include "db/db.h"
#include "db/photo_schema.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {
template <typename Query> ReportPhoto photoFromRow(const Query &q, int first)
{
    ReportPhoto p;
    p.hash = readText(q.value(first));
    p.caption = readText(q.value(first + 1));
    p.fileName = readText(q.value(first + 2));
    p.format = photoFormatFromExtension(readText(q.value(first + 3)));
    p.size = q.value(first + 4).toLongLong();
    p.takenAt = QDateTime::fromString(readText(q.value(first + 5)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    p.takenFromFile = readInt(q.value(first + 6)) != 0;
    p.thumbnail = q.value(first + 7).toByteArray();
    p.stored = true;
    return p;
}

const QString PhotoColumns = QStringLiteral(
    "p.ContentHash, p.Caption, p.FileName, p.ImageFormat, p.FileSize, p.TakenAt, p.TakenFromFile, p.Thumbnail");
// A period can hold thousands of photos: their thumbnails are not needed there.
const QString PeriodColumns = QStringLiteral(
    "p.ContentHash, p.Caption, p.FileName, p.ImageFormat, p.FileSize, p.TakenAt, p.TakenFromFile, NULL");
}  // namespace

ReportPhoto reportPhotoFrom(const PhotoFile &file)
{
    ReportPhoto p;
    p.hash = file.hash;
    p.fileName = file.fileName;
    p.format = file.format;
    p.size = file.bytes.size();
    p.takenAt = file.takenAt;
    p.takenFromFile = file.takenFromFile;
    p.thumbnail = file.thumbnail;
    p.bytes = file.bytes;
    return p;
}

QVector<ReportPhoto> readReportPhotos(const QSqlDatabase &db, int nikkeiId)
{
    QVector<ReportPhoto> photos;
    if (!photoTableExists(db))
        return photos;
    KeptQuery q(db,
                QStringLiteral("SELECT %1 FROM %2 p WHERE p.NikkeiID = ? ORDER BY p.SortOrder")
                    .arg(PhotoColumns, PhotoTable),
                {nikkeiId});
    while (q.next())
        photos.push_back(photoFromRow(q, 0));
    return photos;
}

QByteArray readPhotoBytes(const QSqlDatabase &db, int nikkeiId, const QString &hash)
{
    // Read photo by photo (a photo sheet of the period holds one photo's bytes at a time), so kept
    // prepared: one round trip to a server per photo.
    KeptQuery q(db,
                QStringLiteral("SELECT ImageData FROM %1 WHERE NikkeiID = ? AND ContentHash = ?").arg(PhotoTable),
                {nikkeiId, hash});
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

namespace {
// The photo bytes one INSERT carries at most (a photo larger than this goes alone). A server is
// sent a prepared statement's values as text: every byte becomes two hexadecimal digits, and the
// whole statement is built in memory first (twice over as Qt text), so twenty 30 MB photos in one
// statement would take gigabytes and pass the server's limit of 1 GB per message. At 32 MiB a
// save of a dozen phone photos (2–5 MB each) is still one or two statements.
constexpr qint64 MaxInsertBytes = 32LL * 1024 * 1024;
}  // namespace

void saveReportPhotos(const QSqlDatabase &db, const Report &report, const QVector<ReportPhoto> &photos)
{
    QSet<QString> stored;
    {
        KeptQuery q(db, QStringLiteral("SELECT ContentHash FROM %1 WHERE NikkeiID = ?").arg(PhotoTable),
                    {report.NikkeiID});
        while (q.next())
            stored.insert(readText(q.value(0)));
    }
    // What each photo needs: deleted, its order and caption updated, or inserted with its bytes.
    QStringList removed;
    struct Placed {
        int order;
        const ReportPhoto *photo;
    };
    QVector<Placed> updated, inserted;
    int order = 0;
    for (const ReportPhoto &p : photos) {
        if (p.removed) {
            removed << p.hash;
            continue;
        }
        ++order;
        if (stored.contains(p.hash)) {
            updated.push_back({order, &p});
            continue;
        }
        if (p.bytes.isEmpty())
            throw DbError(QStringLiteral("写真「%1」のデータがありません。").arg(p.fileName));
        inserted.push_back({order, &p});
    }
    // Each kind is written with as few statements as the engine's limit of bound values allows:
    // a save sends the same few statements for two photos as for two hundred.
    const int limit = maxBoundValues(db);

    const int deletePer = std::max(1, limit - 1);
    for (qsizetype from = 0; from < removed.size(); from += deletePer) {
        const QStringList part = removed.mid(from, deletePer);
        QVariantList values{report.NikkeiID};
        for (const QString &hash : part)
            values << hash;
        KeptQuery deletion(db,
                           QStringLiteral("DELETE FROM %1 WHERE NikkeiID = ? AND ContentHash IN (%2)")
                               .arg(PhotoTable, placeholders(part.size())),
                           values);
    }

    // Every stored photo named gets its place, caption and the report's day and project: five
    // values per photo (its hash three times), three for the statement.
    const int updatePer = std::max(1, (limit - 3) / 5);
    for (qsizetype from = 0; from < updated.size(); from += updatePer) {
        const QVector<Placed> part = updated.mid(from, updatePer);
        QString orders, captions;
        QVariantList orderValues, captionValues, hashes;
        for (const Placed &u : part) {
            orders += QStringLiteral(" WHEN ? THEN CAST(? AS INTEGER)");
            captions += QStringLiteral(" WHEN ? THEN ?");
            orderValues << u.photo->hash << u.order;
            captionValues << u.photo->hash << u.photo->caption;
            hashes << u.photo->hash;
        }
        KeptQuery update(db,
                         QStringLiteral("UPDATE %1 SET SortOrder = CASE ContentHash%2 END,"
                                        " Caption = CASE ContentHash%3 END,"
                                        " WorkingDate = ?, ExecutionManagementNumber = ?"
                                        " WHERE NikkeiID = ? AND ContentHash IN (%4)")
                             .arg(PhotoTable, orders, captions, placeholders(part.size())),
                         orderValues + captionValues
                             + QVariantList{report.WorkingDate, report.ExecutionManagementNumber, report.NikkeiID}
                             + hashes);
    }

    // New photos, several per statement, by count and by bytes (MaxInsertBytes). Run once and
    // released, not kept: a kept statement would hold on to the photos' bytes it was given.
    MultiRowInsert insert(db, PhotoTable,
                          {QStringLiteral("NikkeiID"), QStringLiteral("ExecutionManagementNumber"),
                           QStringLiteral("WorkingDate"), QStringLiteral("SortOrder"), QStringLiteral("Caption"),
                           QStringLiteral("TakenAt"), QStringLiteral("TakenFromFile"), QStringLiteral("FileName"),
                           QStringLiteral("ImageFormat"), QStringLiteral("FileSize"),
                           QStringLiteral("ContentHash"), QStringLiteral("Thumbnail"),
                           QStringLiteral("ImageData")},
                          MultiRowInsert::Kept::No, MaxInsertBytes);
    for (const Placed &n : inserted) {
        const ReportPhoto &p = *n.photo;
        insert.add({report.NikkeiID, report.ExecutionManagementNumber, report.WorkingDate, n.order, p.caption,
                    p.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), p.takenFromFile ? 1 : 0, p.fileName,
                    photoExtension(p.format), qint64(p.bytes.size()), p.hash, p.thumbnail, p.bytes},
                   p.bytes.size());
    }
    insert.finish();
}

int countReportPhotos(const QSqlDatabase &db, int nikkeiId)
{
    if (!photoTableExists(db))
        return 0;
    QSqlQuery q =
        runQuery(db, QStringLiteral("SELECT count(*) FROM %1 WHERE NikkeiID = ?").arg(PhotoTable), {nikkeiId});
    return q.next() ? q.value(0).toInt() : 0;
}

int countProjectPhotos(const QSqlDatabase &db, const QString &projectNumber)
{
    if (!photoTableExists(db))
        return 0;
    QSqlQuery q =
        runQuery(db, QStringLiteral("SELECT count(*) FROM %1 WHERE ExecutionManagementNumber = ?").arg(PhotoTable),
                 {projectNumber});
    return q.next() ? q.value(0).toInt() : 0;
}

void redateReportPhotos(const QSqlDatabase &db, const Report &report)
{
    if (!photoTableExists(db))
        return;
    runQuery(db,
             QStringLiteral("UPDATE %1 SET WorkingDate = ?, ExecutionManagementNumber = ? WHERE NikkeiID = ?"
                            " AND (WorkingDate <> ? OR ExecutionManagementNumber <> ?)")
                 .arg(PhotoTable),
             {report.WorkingDate, report.ExecutionManagementNumber, report.NikkeiID, report.WorkingDate,
              report.ExecutionManagementNumber});
}

void deleteReportPhotos(const QSqlDatabase &db, int nikkeiId)
{
    if (!photoTableExists(db))
        return;
    runQuery(db, QStringLiteral("DELETE FROM %1 WHERE NikkeiID = ?").arg(PhotoTable), {nikkeiId});
}

QVector<PeriodPhoto> selectPeriodPhotos(const QSqlDatabase &db, const QString &projectNumber, const QDate &from,
                                        const QDate &to)
{
    QVector<PeriodPhoto> photos;
    if (!photoTableExists(db))
        return photos;
    QSqlQuery q = runForwardQuery(
        db,
        QStringLiteral("SELECT s.NikkeiID, s.WorkingDate, s.Kousyu, s.Syubetu, s.Saibetu, p.SortOrder, %1"
                       " FROM T_ConstructionSitelog s JOIN %2 p ON p.NikkeiID = s.NikkeiID"
                       " WHERE s.ExecutionManagementNumber = ? AND s.WorkingDate >= ? AND s.WorkingDate <= ?"
                       " ORDER BY s.WorkingDate, s.NikkeiID, p.SortOrder")
            .arg(PeriodColumns, PhotoTable),
        {projectNumber, from, to});
    while (nextRow(q)) {
        PeriodPhoto p;
        p.nikkeiId = readInt(q.value(0));
        p.workingDate = readDate(q.value(1));
        p.kousyu = readText(q.value(2));
        p.syubetu = readText(q.value(3));
        p.saibetu = readText(q.value(4));
        p.number = readInt(q.value(5));
        p.photo = photoFromRow(q, 6);
        photos.push_back(p);
    }
    return photos;
}

QString projectTitle(const QSqlDatabase &db, const QString &projectNumber)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT ConstructionSubject FROM T_ConstructionInformation"
                                          " WHERE ExecutionManagementNumber = ?"),
                           {projectNumber});
    return q.next() ? readText(q.value(0)) : QString();
}
