#include "summaries/summary_store.h"

#include "db/db.h"

#include <QHash>
#include <QVariant>
#include <optional>

// Each summary reads a few grouped queries for the whole run instead of one query per row (their
// number does not depend on the number of projects, work types, workers or days), and puts the
// groups together here. The queries are kept prepared on the connection: a summary run again, for
// another period or project, sends each of them as one round trip to a server. Groups are matched
// on their texts folded the way the database compares them (ASCII letters without case), so a
// group of the database is one group here too. A missing (null) text is never equal to anything,
// as in the database: it matches no group.

namespace {

// The key a text is compared by in the database: ASCII letters without case, everything else as
// it is. Null texts get no key.
std::optional<QString> keyOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    QString s = v.toString();
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return s;
}

// A key of several texts; none when one of them is null.
std::optional<QString> keyOf(std::initializer_list<QVariant> values)
{
    QString key;
    for (const QVariant &v : values) {
        const std::optional<QString> k = keyOf(v);
        if (!k)
            return std::nullopt;
        key += *k;
        key += QChar(0);  // no text holds this character, so the parts cannot run together
    }
    return key;
}

// An ORDER BY list that sorts the columns ascending with missing (null) values first, as the
// file engine does; PostgreSQL would put them last. Where a missing text sorts decides where a
// list stops and where an unnamed worker is listed, so every engine must agree.
QString nullsFirst(std::initializer_list<const char *> columns)
{
    QStringList parts;
    for (const char *c : columns) {
        const QString column = QString::fromLatin1(c);
        parts << QStringLiteral("CASE WHEN %1 IS NULL THEN 0 ELSE 1 END, %1").arg(column);
    }
    return parts.join(QStringLiteral(", "));
}

LabourHours hoursAt(const KeptQuery &q, int first)
{
    return {readDouble(q.value(first)), readDouble(q.value(first + 1)), readDouble(q.value(first + 2))};
}

// ---- Work-type quantity list

// The project's reports up to the closing date, joined with the labour rows of table `labour`.
// `groupBy` lists the labour columns (prefixed m.) to group by after the work type.
// `part`: a column to put first (a part of a UNION, which has no order of its own); without it the
// rows come in ascending order of the groups.
QString labourOfWorkTypes(const char *labour, const QString &groupBy, const QString &part = QString())
{
    const QString extra = groupBy.isEmpty() ? QString() : QStringLiteral(", ") + groupBy;
    QString sql =
        QStringLiteral("SELECT %3s.Kousyu, s.Syubetu, s.Saibetu%1, "
                       "SUM(m.NormalTime) AS NormalTimeSUM, SUM(m.OverTime) AS OverTimeSUM, "
                       "SUM(m.ShinyaTime) AS ShinyaTimeSUM "
                       "FROM T_ConstructionSitelog s, %2 m "
                       "WHERE m.NikkeiID = s.NikkeiID AND s.ExecutionManagementNumber = ? "
                       "AND s.WorkingDate <= ? "
                       "GROUP BY s.Kousyu, s.Syubetu, s.Saibetu%1")
            .arg(extra, QString::fromLatin1(labour), part.isEmpty() ? part : part + QStringLiteral(", "));
    if (part.isEmpty())
        sql += QStringLiteral(" ORDER BY s.Kousyu, s.Syubetu, s.Saibetu%1").arg(extra);
    return sql;
}

// The totals per work type that the list cannot do without, read together: the own-company and the
// subcontracted labour up to the closing date, and the quantity of every report whatever its date.
// Each is a group sum of its own, exactly as when read alone.
struct WorkTypeTotals {
    QHash<QString, LabourHours> own, outsourcing;
    QHash<QString, double> quantities;
};

WorkTypeTotals workTypeTotals(const QSqlDatabase &db, const QString &project, const QDate &closing)
{
    KeptQuery q(db,
                QStringLiteral("%1 UNION ALL %2 UNION ALL "
                               "SELECT 2 AS Part, Kousyu, Syubetu, Saibetu, SUM(Suryou) AS SuryouSUM, NULL, NULL "
                               "FROM T_ConstructionSitelog WHERE ExecutionManagementNumber = ? "
                               "GROUP BY Kousyu, Syubetu, Saibetu")
                    .arg(labourOfWorkTypes("T_MrkLaborer", QString(), QStringLiteral("0 AS Part")),
                         labourOfWorkTypes("T_OutsourcingLaborer", QString(), QStringLiteral("1 AS Part"))),
                {project, closing, project, closing, project});
    WorkTypeTotals out;
    while (q.next()) {
        const auto key = keyOf({q.value(1), q.value(2), q.value(3)});
        if (!key)
            continue;
        switch (readInt(q.value(0))) {
        case 0:
            out.own.insert(*key, hoursAt(q, 4));
            break;
        case 1:
            out.outsourcing.insert(*key, hoursAt(q, 4));
            break;
        default:
            out.quantities.insert(*key, readDouble(q.value(4)));
        }
    }
    return out;
}

// A labour table grouped by one more column per work type, in ascending order of that column.
// Rows whose column is null are left out: no such group can be asked for by its name.
QHash<QString, std::vector<NamedHours>> labourByColumn(const QSqlDatabase &db, const char *labour,
                                                       const QString &column, const QString &project,
                                                       const QDate &closing)
{
    KeptQuery q(db, labourOfWorkTypes(labour, column), {project, closing});
    QHash<QString, std::vector<NamedHours>> out;
    while (q.next()) {
        const auto key = keyOf({q.value(0), q.value(1), q.value(2)});
        if (!key || q.value(3).isNull())
            continue;
        out[*key].push_back({readText(q.value(3)), hoursAt(q, 4)});
    }
    return out;
}

// Subcontracted labour types per work type and vendor.
QHash<QString, std::vector<NamedHours>> vendorLaborTypes(const QSqlDatabase &db, const QString &project,
                                                         const QDate &closing)
{
    KeptQuery q(db, labourOfWorkTypes("T_OutsourcingLaborer", QStringLiteral("m.VendorName, m.LaborType")),
                {project, closing});
    QHash<QString, std::vector<NamedHours>> out;
    while (q.next()) {
        const auto key = keyOf({q.value(0), q.value(1), q.value(2), q.value(3)});
        if (!key || q.value(4).isNull())
            continue;
        out[*key].push_back({readText(q.value(4)), hoursAt(q, 5)});
    }
    return out;
}

}  // namespace

WorkTypeList readWorkTypeList(const QSqlDatabase &db, const QString &projectNumber,
                              const QDate &closingDate)
{
    WorkTypeList list;

    // The work types used up to the closing date.
    std::vector<std::optional<QString>> keys;
    {
        KeptQuery q(db,
                    QStringLiteral("SELECT Kousyu, Syubetu, Saibetu "
                                   "FROM T_ConstructionSitelog "
                                   "WHERE WorkingDate <= ? AND ExecutionManagementNumber = ? "
                                   "GROUP BY Kousyu, Syubetu, Saibetu ORDER BY ")
                        + nullsFirst({"Kousyu", "Syubetu", "Saibetu"}),
                    {closingDate, projectNumber});
        while (q.next()) {
            const auto key = keyOf({q.value(0), q.value(1), q.value(2)});
            keys.push_back(key);
            if (!key) {
                // Its reports cannot be asked for by these texts: the list ends here.
                list.stoppedAtMissingWorkType = true;
                break;
            }
            WorkTypeBlock block;
            block.kousyu = readText(q.value(0));
            block.syubetu = readText(q.value(1));
            block.saibetu = readText(q.value(2));
            list.blocks.push_back(std::move(block));
        }
    }
    if (list.blocks.empty())
        return list;

    const WorkTypeTotals totals = workTypeTotals(db, projectNumber, closingDate);
    QHash<QString, std::vector<NamedHours>> ownTypes;
    bool ownTypesFailed = false;
    try {
        ownTypes = labourByColumn(db, "T_MrkLaborer", QStringLiteral("m.LaborType"), projectNumber, closingDate);
    } catch (const DbError &) {
        ownTypesFailed = true;
    }

    QHash<QString, std::vector<NamedHours>> vendors;
    bool vendorsFailed = false;
    try {
        vendors = labourByColumn(db, "T_OutsourcingLaborer", QStringLiteral("m.VendorName"), projectNumber,
                                 closingDate);
    } catch (const DbError &) {
        vendorsFailed = true;
    }
    QHash<QString, std::vector<NamedHours>> vendorTypes;
    bool vendorTypesFailed = false;
    if (!vendorsFailed) {
        try {
            vendorTypes = vendorLaborTypes(db, projectNumber, closingDate);
        } catch (const DbError &) {
            vendorTypesFailed = true;
        }
    }

    // The unit is that of the work type's first report.
    QHash<QString, QString> units;
    {
        KeptQuery q(db,
                    QStringLiteral("SELECT Kousyu, Syubetu, Saibetu, Tani "
                                   "FROM T_ConstructionSitelog "
                                   "WHERE ExecutionManagementNumber = ? "
                                   "ORDER BY NikkeiID"),
                    {projectNumber});
        while (q.next())
            if (const auto key = keyOf({q.value(0), q.value(1), q.value(2)}); key && !units.contains(*key))
                units.insert(*key, readText(q.value(3)));
    }

    for (size_t i = 0; i < list.blocks.size(); ++i) {
        WorkTypeBlock &block = list.blocks[i];
        const QString &key = *keys[i];
        block.own = totals.own.value(key);
        block.ownTypesFailed = ownTypesFailed;
        block.ownTypes = ownTypes.value(key);
        block.outsourcing = totals.outsourcing.value(key);
        block.vendorsFailed = vendorsFailed;
        for (const NamedHours &v : vendors.value(key)) {
            VendorHours vendor{v.name, v.hours, {}, vendorTypesFailed};
            if (!vendorTypesFailed)
                if (const auto vendorKey = keyOf({block.kousyu, block.syubetu, block.saibetu, v.name}))
                    vendor.laborTypes = vendorTypes.value(*vendorKey);
            block.vendors.push_back(std::move(vendor));
        }
        block.quantity = totals.quantities.value(key);
        block.unit = units.value(key);
    }
    return list;
}

// ---- Own-company labour hours

namespace {

// False when the user cancelled.
bool reportStep(const SummaryProgress &progress, int step, int steps)
{
    return !progress || progress(step, steps);
}

struct RunProject {
    QVariant number;  // may be null
    QString title;
};

// The projects with reports in the period, ascending, with their titles.
std::vector<RunProject> projectsOfPeriod(const QSqlDatabase &db, const QDate &start, const QDate &end)
{
    KeptQuery q(db,
                QStringLiteral("SELECT s.ExecutionManagementNumber, "
                               "(SELECT c.ConstructionSubject FROM T_ConstructionInformation c "
                               "WHERE c.ExecutionManagementNumber = s.ExecutionManagementNumber) "
                               "AS ConstructionSubject "
                               "FROM T_ConstructionSitelog s "
                               "WHERE s.WorkingDate BETWEEN ? AND ? "
                               "GROUP BY s.ExecutionManagementNumber ORDER BY ")
                    + nullsFirst({"s.ExecutionManagementNumber"}),
                {start, end});
    std::vector<RunProject> out;
    while (q.next())
        out.push_back({q.value(0), readText(q.value(1))});
    return out;
}

}  // namespace

std::optional<std::vector<ProjectLabour>> readLabourByProject(const QSqlDatabase &db, const QDate &start,
                                                              const QDate &end, const SummaryProgress &progress)
{
    if (!reportStep(progress, 0, 2))
        return std::nullopt;
    const std::vector<RunProject> projects = projectsOfPeriod(db, start, end);
    if (!reportStep(progress, 1, 2))
        return std::nullopt;

    // Labour of each project's reports in the period per worker; a project's total is the sum of
    // its workers' (a worker without a name included).
    QHash<QString, std::vector<NamedHours>> workers;
    QHash<QString, LabourHours> totals;
    {
        KeptQuery q(db,
                    QStringLiteral("SELECT m.ExecutionManagementNumber, m.Laborer, "
                                   "SUM(m.NormalTime) AS NormalTimeSUM, SUM(m.OverTime) AS OverTimeSUM, "
                                   "SUM(m.ShinyaTime) AS ShinyaTimeSUM "
                                   "FROM T_MrkLaborer m, T_ConstructionSitelog s "
                                   "WHERE m.NikkeiID = s.NikkeiID "
                                   "AND m.ExecutionManagementNumber = s.ExecutionManagementNumber "
                                   "AND s.WorkingDate BETWEEN ? AND ? "
                                   "GROUP BY m.ExecutionManagementNumber, m.Laborer "
                                   "ORDER BY m.ExecutionManagementNumber, ")
                        + nullsFirst({"m.Laborer"}),
                    {start, end});
        while (q.next()) {
            const auto key = keyOf(q.value(0));
            if (!key)
                continue;
            const LabourHours hours = hoursAt(q, 2);
            totals[*key] += hours;
            // A worker without a name is listed, but no hours can be asked for by its name.
            workers[*key].push_back({readText(q.value(1)), q.value(1).isNull() ? LabourHours{} : hours});
        }
    }
    if (!reportStep(progress, 2, 2))
        return std::nullopt;

    std::vector<ProjectLabour> out;
    for (const RunProject &p : projects) {
        ProjectLabour project;
        project.number = readText(p.number);
        project.title = p.title;
        const auto key = keyOf(p.number);
        if (!key) {
            project.hasReports = false;
            out.push_back(std::move(project));
            break;
        }
        project.workers = workers.value(*key);
        project.total = totals.value(*key);
        out.push_back(std::move(project));
    }
    return out;
}

std::optional<LabourByPerson> readLabourByPerson(const QSqlDatabase &db, const QDate &start, const QDate &end,
                                                 const SummaryProgress &progress)
{
    LabourByPerson result;
    std::vector<QVariant> names;  // as stored: a missing name matches no labour row
    if (!reportStep(progress, 0, 3))
        return std::nullopt;
    const std::vector<RunProject> projects = projectsOfPeriod(db, start, end);
    result.anyProject = !projects.empty();
    if (projects.empty())
        return result;
    if (!reportStep(progress, 1, 3))
        return std::nullopt;

    // Workers of the period's projects, whatever the date of their rows.
    {
        KeptQuery q(db,
                    QStringLiteral("SELECT Laborer FROM T_MrkLaborer "
                                   "WHERE ExecutionManagementNumber IN "
                                   "(SELECT ExecutionManagementNumber FROM T_ConstructionSitelog "
                                   "WHERE WorkingDate BETWEEN ? AND ?) "
                                   "GROUP BY Laborer ORDER BY ")
                        + nullsFirst({"Laborer"}),
                    {start, end});
        while (q.next())
            names.push_back(q.value(0));
        for (const QVariant &n : names)
            result.workers.push_back({readText(n), {}, {}});
        if (result.workers.empty())
            return result;
    }

    if (!reportStep(progress, 2, 3))

        return std::nullopt;

    // Labour dated in the period per worker and project; a worker's total is the sum over all the
    // worker's projects (also those without a number).
    QHash<QString, LabourHours> shares;
    QHash<QString, LabourHours> totals;
    {
        KeptQuery q(db,
                    QStringLiteral("SELECT Laborer, ExecutionManagementNumber, "
                                   "SUM(NormalTime) AS NormalSUM, SUM(OverTime) AS OverSUM, "
                                   "SUM(ShinyaTime) AS ShinyaSUM "
                                   "FROM T_MrkLaborer WHERE WorkingDate BETWEEN ? AND ? "
                                   "GROUP BY Laborer, ExecutionManagementNumber"),
                    {start, end});
        while (q.next()) {
            const auto workerKey = keyOf(q.value(0));
            if (!workerKey)
                continue;
            const LabourHours hours = hoursAt(q, 2);
            totals[*workerKey] += hours;
            if (const auto key = keyOf({q.value(0), q.value(1)}))
                shares.insert(*key, hours);
        }
    }
    if (!reportStep(progress, 3, 3))
        return std::nullopt;

    for (size_t i = 0; i < result.workers.size(); ++i) {
        PersonLabour &worker = result.workers[i];
        const auto workerKey = keyOf(names[i]);
        if (!workerKey)
            continue;  // a worker without a name: listed, with no hours to find by name
        for (const RunProject &p : projects) {
            const auto key = keyOf({names[i], p.number});
            if (key && shares.contains(*key))
                worker.projects.push_back({p.title, shares.value(*key)});
        }
        worker.total = totals.value(*workerKey);
    }
    return result;
}
