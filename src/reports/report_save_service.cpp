#include "reports/report_save_service.h"

#include "db/db.h"
#include "reports/detail_families.h"
#include "reports/report_day_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_store.h"

#include <QSet>
#include <algorithm>
#include <cmath>

QDate earliestReportDay()
{
    return QDate(1900, 1, 1);
}

QDate latestReportDay()
{
    return QDate(2099, 12, 31);
}

QString otherReportQuestionText()
{
    return QStringLiteral("この日付の日報は既にあります。");
}

QString otherReportQuestionDetail(const QString &author)
{
    return QStringLiteral("記入者：%1\n\n登録しますか？").arg(author);
}

namespace {

using Kind = SaveServiceOutcome::Kind;

SaveServiceOutcome refused(SaveField field, const QString &reason, HeaderFault fault = HeaderFault::None)
{
    SaveServiceOutcome o;
    o.kind = Kind::Refused;
    o.field = field;
    o.headerFault = fault;
    o.reason = reason;
    return o;
}

SaveServiceOutcome plain(Kind kind)
{
    SaveServiceOutcome o;
    o.kind = kind;
    return o;
}

bool plausibleDay(const QDate &day)
{
    return day >= earliestReportDay() && day <= latestReportDay();
}

QString dayRangeText()
{
    return QStringLiteral("%1 から %2 まで")
        .arg(earliestReportDay().toString(QStringLiteral("yyyy/MM/dd")),
             latestReportDay().toString(QStringLiteral("yyyy/MM/dd")));
}

// The quantity as the printout shows it and the stores keep it: two decimals at most, so that a
// value read, shown and saved again is the value stored.
bool twoDecimals(double value)
{
    const double cents = value * 100.0;
    return std::abs(cents - std::round(cents)) < 1e-6 * std::max(1.0, std::abs(cents));
}

// Refuses what cannot be stored, before anything is read or written.
std::optional<SaveServiceOutcome> valueRefusal(const SaveRequest &request)
{
    const Report &r = request.report;
    if (!plausibleDay(r.WorkingDate))
        return refused(SaveField::WorkingDate,
                       QStringLiteral("作業日は %1 の日付で入力して下さい。").arg(dayRangeText()));
    // A report without a planned day keeps none; one given must be a plausible day too.
    if (r.WorkingPlanDate.isValid() && !plausibleDay(r.WorkingPlanDate))
        return refused(SaveField::WorkingPlanDate,
                       QStringLiteral("予定日は %1 の日付で入力して下さい。").arg(dayRangeText()));
    if (request.checkHeader) {
        const HeaderFault fault = checkReportHeader(r);
        if (fault != HeaderFault::None)
            return refused(fault == HeaderFault::Suryou ? SaveField::Suryou : SaveField::Header,
                           headerFaultMessage(fault), fault);
    }
    if (!std::isfinite(r.Suryou))
        return refused(SaveField::Suryou, headerFaultMessage(HeaderFault::Suryou), HeaderFault::Suryou);
    if (!twoDecimals(r.Suryou))
        return refused(SaveField::Suryou, QStringLiteral("数量は小数第2位までで入力して下さい。"));
    const QString fault = detailFault(request.details);
    if (!fault.isEmpty())
        return refused(SaveField::Details, fault);
    // Without the report as it was loaded a colleague's change could not be noticed: nothing is
    // written unless the user chose to overwrite.
    if (r.NikkeiID != 0 && request.loadedDigest.isEmpty() && !request.answers.overwrite)
        return refused(SaveField::Digest,
                       QStringLiteral("この日報を開いたときの内容を読めなかったため、他の人が変更したかどうかを"
                                      "確かめられません。\n日報を開き直してから登録して下さい。"));
    return std::nullopt;
}

// The photos to write: the screen's whole list, or the stored ones followed by those added.
std::optional<QVector<ReportPhoto>> photosToWrite(const QSqlDatabase &db, const SaveRequest &request, int storedId)
{
    if (request.photos)
        return request.photos;
    if (request.addedPhotos.isEmpty())
        return std::nullopt;
    QVector<ReportPhoto> photos;
    if (storedId != 0)
        photos = readReportPhotos(db, storedId);
    QSet<QString> hashes;
    for (const ReportPhoto &p : photos)
        hashes.insert(p.hash);
    for (const ReportPhoto &p : request.addedPhotos)
        if (!hashes.contains(p.hash)) {
            hashes.insert(p.hash);
            photos.push_back(p);
        }
    return photos;
}

}  // namespace

SaveServiceOutcome saveReportThroughService(const QSqlDatabase &db, const SaveRequest &request)
{
    if (std::optional<SaveServiceOutcome> refusal = valueRefusal(request))
        return *refusal;
    Report report = request.report;
    const int storedId = report.NikkeiID;
    Transaction tx(db);
    std::optional<Report> stored;
    if (storedId != 0) {
        // Read (and on the server lock) what is stored now, before anything is decided.
        const QByteArray digest = reportFingerprint(db, storedId);
        if (!digest.isEmpty())
            stored = readReport(db, storedId);
        if (!stored || stored->ExecutionManagementNumber != report.ExecutionManagementNumber)
            return plain(Kind::DeletedElsewhere);
        if (!request.answers.overwrite && digest != request.loadedDigest)
            return plain(Kind::ChangedElsewhere);
    }
    // A report stored on (or moved to) a day the project has another report for is asked about.
    if (!request.answers.otherReportOnDay && (!stored || stored->WorkingDate != report.WorkingDate)) {
        if (const std::optional<OtherReport> other =
                otherReportOnDay(db, report.ExecutionManagementNumber, report.WorkingDate, storedId)) {
            SaveServiceOutcome o = plain(Kind::NeedsConfirmation);
            o.confirmation = SaveServiceOutcome::Confirmation::OtherReportOnDay;
            o.otherAuthor = other->author;
            o.otherReportId = other->nikkeiId;
            return o;
        }
    }
    // The lists as they will be stored: a family the screen does not show keeps its rows.
    QVector<DetailRows> details = request.details;
    for (const DetailTable &t : detailTables()) {
        bool given = false;
        for (const DetailRows &d : details)
            given = given || d.family == t.family;
        if (!given && storedId != 0)
            details.push_back(
                {t.family, selectDetailRows(db, t.family, storedId, report.ExecutionManagementNumber)});
    }
    if (request.dayLimit && !request.answers.overLimit) {
        // Read inside the save: what a colleague stored a moment ago counts. A failure stops it.
        const QStringList over = request.dayLimit(db, report.WorkingDate, storedId, details);
        if (!over.isEmpty()) {
            SaveServiceOutcome o = plain(Kind::NeedsConfirmation);
            o.confirmation = SaveServiceOutcome::Confirmation::OverLimit;
            o.overLimitLines = over;
            return o;
        }
    }
    const std::optional<QVector<ReportPhoto>> photos = photosToWrite(db, request, storedId);
    if (storedId == 0)
        report.NikkeiID = NikkeiInsert(db, report);
    else if (stored->WorkingDate != report.WorkingDate)
        redateReportPhotos(db, report);  // photos move with their report
    const ReportSaveResult saved = saveReport(db, report, details, QByteArray(), request.progress,
                                              photos ? &*photos : nullptr, request.record);
    switch (saved.outcome) {
    case SaveOutcome::Saved:
        break;
    case SaveOutcome::Cancelled:
        return plain(Kind::Cancelled);
    case SaveOutcome::DeletedElsewhere:
        return plain(Kind::DeletedElsewhere);
    case SaveOutcome::ChangedElsewhere:
        return plain(Kind::ChangedElsewhere);
    case SaveOutcome::Refused:
        return refused(SaveField::Details, saved.refusal);
    }
    tx.commit();
    SaveServiceOutcome o = plain(Kind::Saved);
    o.nikkeiId = report.NikkeiID;
    o.digest = saved.digest;
    return o;
}
