/*
 * Checks report headers and detail rows, saves a report with its dependent rows in one
 * transaction, and sums a work type's quantity per unit. saveReport first refuses values that
 * cannot be stored, then compares the stored fingerprint with the loaded one under the
 * transaction. It then updates the header row, replaces each detail family's rows in
 * detailTables() order, and optionally rewrites photos and the save record. Finally it reindexes
 * the report for search and takes a fresh fingerprint. Any return before the commit leaves the
 * transaction uncommitted, so only the Saved path changes stored data.
 */
#include "reports/report_save_store.h"

#include "reports/report_fingerprint.h"

#include "common/number_text.h"
#include "db/db.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_row_store.h"
#include "reports/detail_values.h"
#include "reports/report_store.h"
#include "search/search_index_store.h"

#include <cmath>

#include <QSqlQuery>

HeaderFault checkReportHeader(const Report &r)
{
    if (r.InputMan.isEmpty())
        return HeaderFault::NoInputMan;
    if (r.Weather.isEmpty())
        return HeaderFault::NoWeather;
    if (r.WorkingStart > r.WorkingEnd)
        return HeaderFault::WorkingTimes;
    // Overtime is checked only when OverWorkingFlg is exactly 1; any other flag value skips both
    // overtime tests.
    if (r.OverWorkingFlg == 1) {
        // Overtime may not start before the regular day ends: an end of 17:30 with an overtime
        // start of 17:00 fails here.
        if (r.WorkingEnd > r.OverWorkingStart)
            return HeaderFault::OverWorkingStart;
        if (r.OverWorkingStart > r.OverWorkingEnd)
            return HeaderFault::OverWorkingOrder;
    }
    if (r.Kousyu.isEmpty())
        return HeaderFault::NoKousyu;
    if (!std::isfinite(r.Suryou))
        return HeaderFault::Suryou;
    return HeaderFault::None;
}

QString headerFaultMessage(HeaderFault fault)
{
    switch (fault) {
    case HeaderFault::None:
        break;
    case HeaderFault::NoInputMan:
        return QStringLiteral("記入者を入力して下さい。");
    case HeaderFault::NoWeather:
        return QStringLiteral("天気を入力して下さい。");
    case HeaderFault::WorkingTimes:
        return QStringLiteral("始業時間または終業時間が不正です。");
    case HeaderFault::OverWorkingStart:
    // Both overtime faults share one message, so a screen must look at the fault value itself to
    // tell them apart.
    case HeaderFault::OverWorkingOrder:
        return QStringLiteral("時間外作業時間が不正です。");
    case HeaderFault::NoKousyu:
        return QStringLiteral("工種を入力して下さい。");
    case HeaderFault::Suryou:
        return QStringLiteral("数量が不正です。数で入力して下さい。");
    }
    return QString();
}

QString detailFault(const QVector<DetailRows> &details)
{
    for (const DetailRows &d : details)
        for (int i = 0; i < d.rows.size(); ++i) {
            // Rows are numbered from 1 for the message; the first faulty row of the first list
            // that has one wins, in the order the lists are given.
            const QString fault = detailRowFault(d.family, d.rows.at(i), i + 1);
            if (!fault.isEmpty())
                return fault;
        }
    return QString();
}

namespace {

ReportSaveResult outcome(SaveOutcome outcome, const QString &refusal = QString())
{
    ReportSaveResult result;
    result.outcome = outcome;
    result.refusal = refusal;
    return result;
}

}  // namespace

ReportSaveResult saveReport(const QSqlDatabase &db, const Report &report, const QVector<DetailRows> &details,
                            const QByteArray &loaded, const RowProgress &progress,
                            const QVector<ReportPhoto> *photos, const std::optional<SaveRecord> &record)
{
    // Values that cannot be stored refuse the save before anything is written.
    if (!std::isfinite(report.Suryou))
        return outcome(SaveOutcome::Refused, headerFaultMessage(HeaderFault::Suryou));
    const QString fault = detailFault(details);
    if (!fault.isEmpty())
        return outcome(SaveOutcome::Refused, fault);
    Transaction tx(db);
    QString step = QStringLiteral("T_ConstructionSitelog");
    ReportSaveResult saved;
    try {
        // Read (and on the server lock) what is stored now, before anything is written.
        const QByteArray stored = reportFingerprint(db, report.NikkeiID);
        // An empty fingerprint is taken to mean the report's row is gone.
        if (stored.isEmpty())
            return outcome(SaveOutcome::DeletedElsewhere);
        // With an empty `loaded` the comparison is skipped and whatever is stored is overwritten;
        // the save service passes an empty value here after making its own digest check.
        if (!loaded.isEmpty() && stored != loaded)
            return outcome(SaveOutcome::ChangedElsewhere);
        // No row updated means the report vanished between reading the fingerprint and the update.
        if (!updateReport(db, report))
            return outcome(SaveOutcome::DeletedElsewhere);
        for (const DetailTable &t : detailTables()) {
            step = t.table;
            // Every family in detailTables() is cleared even when `details` has no entry for it,
            // so a family left out of `details` ends up with no rows.
            deleteDetailRows(db, t.family, report.NikkeiID);
            for (const DetailRows &d : details)
                if (d.family == t.family
                    && !insertDetailRows(db, t.family, report.ExecutionManagementNumber, report.NikkeiID,
                                         report.WorkingDate, d.rows, progress))
                    return outcome(SaveOutcome::Cancelled);  // the transaction rolls back
        }
        if (photos) {
            step = QStringLiteral("T_ReportPhoto");
            saveReportPhotos(db, report, *photos);
        }
        if (record) {
            step = QStringLiteral("T_ReportSaveRecord");
            writeSaveRecord(db, report.NikkeiID, *record);
        }
        step = QStringLiteral("T_ReportSearch");
        // Indexing runs after every table has been written, inside the same transaction.
        indexReport(db, report.NikkeiID);
        step = QStringLiteral("T_ConstructionSitelog");
        // Taken after all writes, so the caller can hand it back as `loaded` on the next save.
        saved.digest = reportFingerprint(db, report.NikkeiID);
    } catch (const DbError &e) {
        throw;  // as it came: its kind decides what the window says and whether a save is run again
    }
    tx.commit();
    return saved;
}

QString CumulativeQuantity::caption() const
{
    return formatHours(sum) + unit;
}

CumulativeQuantity cumulativeQuantity(const QSqlDatabase &db, const QString &projectNumber,
                                      const QString &kousyu, const QString &syubetu, const QString &saibetu)
{
    // One row per unit (Tani), in ascending unit order, carrying that unit's summed Suryou.
    KeptQuery q(db,
                QStringLiteral("SELECT Tani, SUM(Suryou) AS SuryouSUM FROM T_ConstructionSitelog "
                               "WHERE Kousyu = ? AND Syubetu = ? AND Saibetu = ? "
                               "AND ExecutionManagementNumber = ? GROUP BY Tani ORDER BY Tani"),
                {kousyu, syubetu, saibetu, projectNumber});
    QVector<CumulativeQuantity> groups;
    // Each row becomes a found group: column 1 gives the sum, column 0 the unit.
    while (q.next())
        groups.push_back({readDouble(q.value(1)), readText(q.value(0)), true});
    // No stored report of this work type yields the default (sum 0, empty unit, found false). With
    // units m and m3 stored, m3, the second, is returned; with only m, that one is returned.
    if (groups.isEmpty())
        return {};
    // The first group, then one further when there is one.
    return groups.size() >= 2 ? groups.at(1) : groups.at(0);
}
