#pragma once
// The one save of a daily report, whichever screen sends it (the editor, the phone page). It
// checks the values, asks through its outcome what the user must decide (another report on that
// day, a worker over the day's limit), notices a colleague's change or delete, and writes the
// report, its lists, its photos and who saved it in one unit of work. A screen turns each outcome
// into its own question and calls again with the answer; no screen keeps save rules of its own.

#include "reports/detail_grid_store.h"
#include "reports/photo_store.h"
#include "reports/report.h"
#include "reports/report_save_record.h"
#include "reports/report_save_store.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// The earliest and latest day a report may carry (its date and its planned day): a date outside
// is a slip (a year typed 0001 or 9999), not a site's day.
QDate earliestReportDay();
QDate latestReportDay();

// Reads the day's other bookings and gives one line per worker whose day goes over the limit once
// report `reportId` is stored on `day` with `details` (none: nobody is). The rule lives above the
// reports (labour_check): the screens hand it in. Throws DbError when the bookings cannot be read,
// and the save then stops.
using DayLimitCheck = std::function<QStringList(const QSqlDatabase &db, const QDate &day, int reportId,
                                                const QVector<DetailRows> &details)>;

// The user's answers to what a save asked before.
struct SaveAnswers {
    bool otherReportOnDay = false;  // はい to "この日付の日報は既にあります。"
    bool overLimit = false;         // はい to a worker over the day's limit
    bool overwrite = false;         // write over a colleague's change made after the report was loaded
};

// What a screen hands over to be saved.
struct SaveRequest {
    Report report;  // NikkeiID 0: a new report, stored (inserted) by this save and not before
    // The detail lists to write. A family not given keeps its stored rows (the phone shows only the
    // two labour lists).
    QVector<DetailRows> details;
    QByteArray loadedDigest;  // the report as loaded (reportFingerprint); empty for a new report
    // With `checkHeader`, the header check of a save the user asked for (記入者, 天気, times, 工種);
    // a quiet save (moving to another day) stores the header as it is.
    bool checkHeader = true;
    // The report's whole photo list as the screen holds it (the editor), or none to keep the stored
    // ones; `addedPhotos` (the phone) go after the stored ones, a photo already stored not twice.
    std::optional<QVector<ReportPhoto>> photos;
    QVector<ReportPhoto> addedPhotos;
    std::optional<SaveRecord> record;
    RowProgress progress;
    DayLimitCheck dayLimit;  // none: no worker is checked (a quiet save)
    SaveAnswers answers;
};

// Which value a refusal is about, so that a screen can bring it to the front.
enum class SaveField { Header, WorkingDate, WorkingPlanDate, Suryou, Details, Digest };

struct SaveServiceOutcome {
    enum class Kind { Saved, NeedsConfirmation, Refused, ChangedElsewhere, DeletedElsewhere, Cancelled };
    enum class Confirmation { OtherReportOnDay, OverLimit };
    Kind kind = Kind::Saved;

    // Saved: the report's id (new for a report stored now) and its digest as now stored.
    int nikkeiId = 0;
    QByteArray digest;
    // NeedsConfirmation: what to ask. OtherReportOnDay names the other report's author and id;
    // OverLimit gives one line per worker over the limit.
    Confirmation confirmation = Confirmation::OtherReportOnDay;
    QString otherAuthor;
    int otherReportId = 0;
    QStringList overLimitLines;
    // Refused: the value and why (the list and row for a detail row).
    SaveField field = SaveField::Header;
    HeaderFault headerFault = HeaderFault::None;
    QString reason;
};

// The question's words for another report on the day (the editor and the phone ask alike).
QString otherReportQuestionText();
QString otherReportQuestionDetail(const QString &author);

// Saves as described above. Only Saved wrote anything; every other outcome leaves the stored data
// as it was. A check that cannot run (the bookings, the stored report) is a failure: DbError,
// nothing written.
SaveServiceOutcome saveReportThroughService(const QSqlDatabase &db, const SaveRequest &request);
