/*
 * Reads and writes the phone page's view of site reports: running projects from
 * T_ConstructionInformation, one day's report with its own-company (Mrk) and Outsourcing labour
 * rows and its photos, and a project's most frequent workers. Labour rows move between the grid's
 * positional string lists and LabourEntry through entryOf and rowOf, which both find columns by
 * name in the family's detailTable, so neither depends on column order. loadPhoneReport keeps the
 * stored report's fingerprint as the digest, and savePhoneReport passes that digest back in the
 * SaveRequest. The whole save runs in one Transaction, which is committed only when the outcome is
 * Saved.
 */
#include "web/phone_report_store.h"

#include "db/db.h"
#include "labour_check/day_limit_check.h"
#include "reports/detail_families.h"
#include "reports/detail_grid_store.h"
#include "reports/photo_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_service.h"
#include "reports/report_store.h"

#include <QRegularExpression>

namespace {

// Expects the first three selected columns to be number, subject and client in that order, as both
// project queries select them.
PhoneProject projectOf(QSqlQuery &q)
{
    return {readText(q.value(0)), readText(q.value(1)), readText(q.value(2))};
}

// Grid rows of a labour family to entries and back. Column positions come from the family's
// description, so the order of the stored columns is known in one place only.
LabourEntry entryOf(DetailFamily family, const QStringList &row)
{
    const DetailTable &t = detailTable(family);
    // A column the family lacks, or a row shorter than the column's position, gives an empty text
    // instead of failing: a row of 5 cells asked for column 7 yields "".
    auto cell = [&](const QString &name) {
        const int c = int(t.columns.indexOf(name));
        return c >= 0 && c < row.size() ? row.at(c) : QString();
    };
    // Mrk rows never read type or vendor, so those fields stay empty for own-company entries,
    // which matches what rowOf writes back.
    return {family == DetailFamily::Outsourcing ? cell(QStringLiteral("Outsourcing_Type")) : QString(),
            family == DetailFamily::Outsourcing ? cell(QStringLiteral("VendorName")) : QString(),
            cell(QStringLiteral("LaborType")),
            cell(QStringLiteral("Laborer")),
            cell(QStringLiteral("NormalTime")),
            cell(QStringLiteral("OverTime")),
            cell(QStringLiteral("ShinyaTime")),
            cell(QStringLiteral("StartTime")),
            cell(QStringLiteral("EndTime"))};
}

QStringList rowOf(DetailFamily family, const LabourEntry &e)
{
    const DetailTable &t = detailTable(family);
    // Starts with one empty text per column, so columns the phone does not carry are stored empty,
    // and set skips any name the family does not have.
    QStringList row(t.columnCount());
    auto set = [&](const char *name, const QString &value) {
        const int c = int(t.columns.indexOf(QLatin1String(name)));
        if (c >= 0)
            row[c] = value;
    };
    if (family == DetailFamily::Outsourcing) {
        set("Outsourcing_Type", e.outsourcingType);
        set("VendorName", e.vendor);
    }
    set("LaborType", e.laborType);
    set("Laborer", e.laborer);
    // Hours as the editor's grid holds them; an empty one is stored as 0.
    set("NormalTime", e.normal.isEmpty() ? QStringLiteral("0") : e.normal);
    set("OverTime", e.over.isEmpty() ? QStringLiteral("0") : e.over);
    set("ShinyaTime", e.night.isEmpty() ? QStringLiteral("0") : e.night);
    set("StartTime", e.start);
    set("EndTime", e.end);
    return row;
}

QVector<LabourEntry> entriesOf(const QSqlDatabase &db, DetailFamily family, int id, const QString &project)
{
    QVector<LabourEntry> out;
    for (const QStringList &row : selectDetailRows(db, family, id, project))
        out.push_back(entryOf(family, row));
    return out;
}

// With several reports on the same date, ORDER BY NikkeiID and taking the first row picks the
// lowest id, so loading returns the same one each time.
std::optional<int> reportIdOn(const QSqlDatabase &db, const QString &project, const QDate &day)
{
    QSqlQuery q =
        runQuery(db,
                 QStringLiteral("SELECT NikkeiID FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = ?"
                                " AND WorkingDate = ? ORDER BY NikkeiID"),
                 {project, day});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

}  // namespace

QVector<PhoneProject> runningProjects(const QSqlDatabase &db)
{
    QVector<PhoneProject> out;
    // KojiEnd = 0 keeps only projects not marked finished; ordering by number keeps the list
    // stable between page loads.
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT ExecutionManagementNumber, ConstructionSubject, ClientName"
                                              " FROM T_ConstructionInformation WHERE KojiEnd = 0"
                                              " ORDER BY ExecutionManagementNumber"));
    while (q.next())
        out.push_back(projectOf(q));
    return out;
}

std::optional<PhoneProject> runningProject(const QSqlDatabase &db, const QString &number)
{
    // Uses the same KojiEnd filter, so the number of a finished project yields nothing here.
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT ExecutionManagementNumber, ConstructionSubject, ClientName"
                                          " FROM T_ConstructionInformation WHERE KojiEnd = 0"
                                          " AND ExecutionManagementNumber = ?"),
                           {number});
    if (!q.next())
        return std::nullopt;
    return projectOf(q);
}

PhoneReport loadPhoneReport(const QSqlDatabase &db, const QString &project, const QDate &day,
                            const QString &author)
{
    PhoneReport r;
    const std::optional<int> id = reportIdOn(db, project, day);
    std::optional<Report> stored;
    // The digest is taken before the report is read; if readReport then finds nothing, the else
    // branch clears it and the report is treated as new.
    if (id) {
        r.digest = reportFingerprint(db, *id);
        stored = readReport(db, *id);
    }
    if (stored) {
        r.header = *stored;
        r.own = entriesOf(db, DetailFamily::Mrk, *id, project);
        r.subcontracted = entriesOf(db, DetailFamily::Outsourcing, *id, project);
        r.photos = readReportPhotos(db, *id);
    } else {
        r.digest.clear();
        // A new report comes from firstReport for this project and day and stays unstored until
        // savePhoneReport is called.
        r.header = firstReport(project, day);
    }
    // Only an author that is empty or all blanks is replaced, so a stored report keeps the author
    // it already has.
    if (r.header.InputMan.trimmed().isEmpty())
        r.header.InputMan = author;
    return r;
}

namespace {
// Counts how often each worker appears in the project's 60 latest reports, by working date then
// id, and returns the most frequent first, ties ordered by the grouped columns, at most limit
// rows.
QVector<LabourEntry> usualWorkers(const QSqlDatabase &db, const QString &project, int limit, bool subcontracted)
{
    // The project's last 60 reports tell who works there now.
    const QString table = subcontracted ? QStringLiteral("T_OutsourcingLaborer") : QStringLiteral("T_MrkLaborer");
    // Own-company rows select two empty literals, so both kinds return four columns in the same
    // positions for the loop below.
    const QString columns = subcontracted
                                ? QStringLiteral("d.Outsourcing_Type, d.VendorName, d.LaborType, d.Laborer")
                                : QStringLiteral("'', '', d.LaborType, d.Laborer");
    const QString groups = subcontracted
                               ? QStringLiteral("d.Outsourcing_Type, d.VendorName, d.LaborType, d.Laborer")
                               : QStringLiteral("d.LaborType, d.Laborer");
    // The table, column and group texts come only from the fixed literals above; project and limit
    // are bound as parameters.
    QSqlQuery q = runQuery(
        db,
        QStringLiteral("SELECT %1, count(*) AS n FROM %2 d WHERE d.NikkeiID IN ("
                       " SELECT s.NikkeiID FROM T_ConstructionSitelog s WHERE s.ExecutionManagementNumber = ?"
                       " ORDER BY s.WorkingDate DESC, s.NikkeiID DESC LIMIT 60)"
                       " AND d.Laborer IS NOT NULL AND d.Laborer <> ''"
                       " GROUP BY %3 ORDER BY n DESC, %3 LIMIT ?")
            .arg(columns, table, groups),
        {project, limit});
    QVector<LabourEntry> out;
    // Every suggestion starts with 8 normal hours and empty overtime, night, start and end.
    while (q.next())
        out.push_back({readText(q.value(0)), readText(q.value(1)), readText(q.value(2)), readText(q.value(3)),
                       QStringLiteral("8"), QString(), QString(), QString(), QString()});
    return out;
}
}  // namespace

QVector<LabourEntry> usualOwnWorkers(const QSqlDatabase &db, const QString &project, int limit)
{
    return usualWorkers(db, project, limit, false);
}

QVector<LabourEntry> usualSubcontractedWorkers(const QSqlDatabase &db, const QString &project, int limit)
{
    return usualWorkers(db, project, limit, true);
}

// One or two digits with an optional one- or two-digit fraction, then a cap of 24: "7.5" and "24"
// pass, "24.5" passes the pattern but fails the cap, "100" and "7." fail the pattern.
bool hoursTextValid(const QString &text)
{
    if (text.isEmpty())
        return true;
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,2}(\\.[0-9]{1,2})?$"));
    if (!form.match(text).hasMatch())
        return false;
    return text.toDouble() <= 24.0;
}

namespace {
// The stored (or new) header with what the phone edits put over it.
Report withPhoneFields(Report base, const Report &phone)
{
    // Compared before the date is overwritten: moving a report from the 3rd to the 5th sets the
    // planned day to the 6th, while an unchanged date keeps the stored planned day.
    if (base.WorkingDate != phone.WorkingDate)
        base.WorkingPlanDate = phone.WorkingDate.addDays(1);  // as the editor does when the date changes
    base.WorkingDate = phone.WorkingDate;
    base.Weather = phone.Weather;
    base.InputMan = phone.InputMan;
    base.Kousyu = phone.Kousyu;
    base.Syubetu = phone.Syubetu;
    base.Saibetu = phone.Saibetu;
    base.Suryou = phone.Suryou;
    base.Tani = phone.Tani;
    base.WorkDetail = phone.WorkDetail;
    base.NextWorkSchedule = phone.NextWorkSchedule;
    return base;
}
}  // namespace

PhoneSaveResult savePhoneReport(const QSqlDatabase &db, const PhoneReport &report, const SaveRecord &record,
                                const SaveAnswers &answers)
{
    const Report &phone = report.header;
    Transaction tx(db);
    SaveRequest request;
    // NikkeiID 0 means not stored yet: the header is built fresh by firstReport for the phone's
    // project and date, then the phone's fields are laid over it.
    if (phone.NikkeiID == 0) {
        request.report = withPhoneFields(firstReport(phone.ExecutionManagementNumber, phone.WorkingDate), phone);
    } else {
        // The fields the phone does not show come from the stored report; the save itself then
        // compares the stored report with the one the phone loaded.
        const std::optional<Report> stored = readReport(db, phone.NikkeiID);
        // A report that is gone, or now belongs to another project, returns DeletedElsewhere
        // without calling the save service, and tx is never committed.
        if (!stored || stored->ExecutionManagementNumber != phone.ExecutionManagementNumber) {
            PhoneSaveResult gone;
            gone.outcome.kind = SaveServiceOutcome::Kind::DeletedElsewhere;
            return gone;
        }
        request.report = withPhoneFields(*stored, phone);
    }
    // Both families go into the request even when a list is empty, each entry converted by rowOf
    // into the grid's column order.
    QVector<QStringList> own, sub;
    for (const LabourEntry &e : report.own)
        own.push_back(rowOf(DetailFamily::Mrk, e));
    for (const LabourEntry &e : report.subcontracted)
        sub.push_back(rowOf(DetailFamily::Outsourcing, e));
    request.details = {{DetailFamily::Mrk, own}, {DetailFamily::Outsourcing, sub}};
    // The digest from loading, empty for a new report, is what the save service compares with the
    // stored report.
    request.loadedDigest = report.digest;
    request.addedPhotos = report.newPhotos;
    request.record = record;
    request.dayLimit = labourDayLimitCheck();
    request.answers = answers;
    PhoneSaveResult result;
    result.outcome = saveReportThroughService(db, request);
    // Any outcome other than Saved, such as a question to answer or a conflict, returns with tx
    // uncommitted, and nikkeiId and digest stay at 0 and empty.
    if (result.outcome.kind == SaveServiceOutcome::Kind::Saved) {
        tx.commit();
        result.nikkeiId = result.outcome.nikkeiId;
        result.digest = result.outcome.digest;
    }
    return result;
}
