#pragma once
// Saving the report the editor shows: the header checks, the save itself (header and the four
// detail lists as one unit of work) and the cumulative quantity of the report's work type. The
// editor hands the report and its lists over as values; nothing here sees a window.

#include "reports/detail_families.h"
#include "reports/detail_grid_store.h"
#include "reports/photo_store.h"
#include "reports/report.h"
#include "reports/report_save_record.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// What the header check finds first, in the order it tests.
enum class HeaderFault {
    None,
    NoInputMan,        // "記入者を入力して下さい。"
    NoWeather,         // "天気を入力して下さい。"
    WorkingTimes,      // "始業時間または終業時間が不正です。"  start later than end
    OverWorkingStart,  // "時間外作業時間が不正です。"  working end later than overtime start
    OverWorkingOrder,  // "時間外作業時間が不正です。"  overtime start later than overtime end
    NoKousyu,          // "工種を入力して下さい。"
    Suryou,            // the quantity is no finite number
};

// Checks a header before a save the user asked for. Empty means no character at all (blanks
// pass); times compare by time of day, equal times pass. The overtime rules apply only to a day
// with overtime (OverWorkingFlg 1): without, its times are not stored (17:00 is) and cannot be
// wrong.
HeaderFault checkReportHeader(const Report &report);
QString headerFaultMessage(HeaderFault fault);

// A detail list as the editor's grid holds it: its filled rows in grid order.
struct DetailRows {
    DetailFamily family;
    QVector<QStringList> rows;
};

// How a save ended. Only Saved wrote anything; every other outcome leaves the stored data as it was.
enum class SaveOutcome {
    Saved,
    ChangedElsewhere,  // someone else (another PC, another copy of the program) changed the report
                       // after it was loaded
    DeletedElsewhere,  // the report's row is gone
    Refused,           // a value cannot be stored (a detail row, the quantity): `refusal` says which
    Cancelled,         // the user cancelled a long save
};
struct ReportSaveResult {
    SaveOutcome outcome = SaveOutcome::Saved;
    QByteArray digest;  // Saved: the digest (reportFingerprint) of the report as now stored
    QString refusal;    // Refused: the message naming the list and row, or the quantity
};

// Saves a report: its header row, then for each detail family in the order of detailTables() the
// report's stored rows are deleted and `details` written again, numbered 1, 2, 3 ... and carrying
// the report's id, project number and date. One unit of work: either all of it is stored, or
// nothing has changed (DbError naming the step that failed, or an outcome other than Saved).
// A report whose row no longer exists is not saved (DeletedElsewhere).
//
// `loaded` is the report's digest (reportFingerprint) as the editor loaded it: when the stored
// report no longer matches it, nothing is written (ChangedElsewhere); an empty `loaded` overwrites
// whatever is stored. Every detail row is checked (detailRowFault), and a quantity that is no
// finite number is refused: Refused, nothing written. `progress` hears of the rows written as they
// go; its false cancels the save (Cancelled, nothing stored).
//
// With `photos`, the report's site photos are written as that list holds them, in the same unit
// of work (saveReportPhotos); without, they stay as stored. With `record`, who saved it and when
// is written too, in the same unit of work.
ReportSaveResult saveReport(const QSqlDatabase &db, const Report &report, const QVector<DetailRows> &details,
                            const QByteArray &loaded = QByteArray(), const RowProgress &progress = {},
                            const QVector<ReportPhoto> *photos = nullptr,
                            const std::optional<SaveRecord> &record = std::nullopt);
// The first fault of the detail lists (detailRowFault), or an empty text.
QString detailFault(const QVector<DetailRows> &details);

// The cumulative quantity of a work type (工種, 種別, 細別) over a project's stored reports, per
// unit. With several units the second in ascending order counts, with one that one, with none the
// sum is 0 and the unit empty. Throws DbError.
struct CumulativeQuantity {
    double sum = 0;
    QString unit;
    bool found = false;  // the work type has stored reports (else the sum is 0 and no unit is known)
    // "#,0.00" followed directly by the unit: "1,234.50m3".
    QString caption() const;
};
CumulativeQuantity cumulativeQuantity(const QSqlDatabase &db, const QString &projectNumber,
                                      const QString &kousyu, const QString &syubetu, const QString &saibetu);
