#include "reports/detail_families.h"

#include "common/number_text.h"

namespace {

using Kind = DetailColumnKind;
using Align = TextTable::Align;

DetailColumn bookkeeping(const char *name, const char *title, Kind kind)
{
    return {QString::fromLatin1(name), QString::fromUtf8(title), kind, true, Align::Left, false};
}

DetailColumn text(const char *name, const char *title)
{
    return {QString::fromLatin1(name), QString::fromUtf8(title), Kind::Text, false, Align::Left, false};
}

DetailColumn hours(const char *name, const char *title)
{
    return {QString::fromLatin1(name), QString::fromUtf8(title), Kind::Hours, false, Align::Right, false};
}

DetailColumn time(const char *name, const char *title, bool hidden = false)
{
    return {QString::fromLatin1(name), QString::fromUtf8(title), Kind::Time, hidden, Align::Right, true};
}

// The three columns every family starts with: the report, its project and its date.
QVector<DetailColumn> withReportColumns(std::initializer_list<DetailColumn> rest)
{
    QVector<DetailColumn> columns{bookkeeping("NikkeiID", "日計表ID", Kind::ReportId),
                                  bookkeeping("ExecutionManagementNumber", "製番", Kind::ProjectNumber),
                                  bookkeeping("WorkingDate", "作業日", Kind::ReportDate)};
    columns.append(QVector<DetailColumn>(rest));
    return columns;
}

DetailColumn rowNumber()
{
    return bookkeeping("RomuId", "労務ID", Kind::RowNumber);
}

DetailTable family(DetailFamily f, const char *table, const char *grid, HourRounding rounding,
                   QVector<DetailColumn> columns)
{
    DetailTable t{f, QString::fromLatin1(table), QString::fromLatin1(grid), rounding, std::move(columns), {}};
    for (const DetailColumn &c : t.gridColumns)
        t.columns << c.name;
    return t;
}

}  // namespace

const QVector<DetailTable> &detailTables()
{
    static const QVector<DetailTable> tables = {
        family(DetailFamily::Mrk, "T_MrkLaborer", "scg_MRK", HourRounding::AsEntered,
               withReportColumns({text("LaborType", "労務種別"), text("Laborer", "労務者"), rowNumber(),
                                  hours("NormalTime", "就業時間"), hours("OverTime", "残業時間"),
                                  hours("ShinyaTime", "深夜時間"), time("StartTime", "始業時間"),
                                  time("EndTime", "終業時間")})),
        family(DetailFamily::Outsourcing, "T_OutsourcingLaborer", "scg_Outsourcing",
               HourRounding::WholeHalfToEven,
               withReportColumns({text("Outsourcing_Type", "工事種別"), text("VendorName", "業者名"),
                                  text("LaborType", "労務種別"), text("Laborer", "労務者"), rowNumber(),
                                  hours("NormalTime", "就業時間"), hours("OverTime", "残業時間"),
                                  hours("ShinyaTime", "深夜時間"), time("StartTime", "始業時間"),
                                  time("EndTime", "終業時間")})),
        family(DetailFamily::ExistsQualification, "T_ExistsQualificationPerson",
               "scg_ExistsQualificationPerson", HourRounding::AsEntered,
               withReportColumns({text("VendorName", "業者名"), rowNumber(),
                                  text("QualificationName", "資格名称"),
                                  text("QualificationPersonName", "資格者名")})),
        // The machine list keeps the operator's times but does not show them.
        family(DetailFamily::UsingHeavyMachine, "T_UsingHeavyMachinery", "scg_UsingHeavyMachinery",
               HourRounding::AsEntered,
               withReportColumns({text("VendorName", "業者名"), text("HeavyMachineryType", "重機種別"),
                                  text("Laborer", "労務者"), rowNumber(), hours("NormalTime", "就業時間"),
                                  hours("OverTime", "残業時間"), hours("ShinyaTime", "深夜時間"),
                                  time("StartTime", "始業時間", true), time("EndTime", "終業時間", true)})),
    };
    return tables;
}

const DetailTable &detailTable(DetailFamily family)
{
    for (const DetailTable &t : detailTables())
        if (t.family == family)
            return t;
    return detailTables().front();  // not reached: every family is in the table
}

QList<int> DetailTable::hiddenColumns() const
{
    QList<int> out;
    for (int c = 0; c < gridColumns.size(); ++c)
        if (gridColumns.at(c).hidden)
            out << c;
    return out;
}

QStringList DetailTable::titles() const
{
    QStringList out;
    for (const DetailColumn &c : gridColumns)
        out << c.title;
    return out;
}

QList<int> DetailTable::columnsOf(DetailColumnKind kind) const
{
    QList<int> out;
    for (int c = 0; c < gridColumns.size(); ++c)
        if (gridColumns.at(c).kind == kind)
            out << c;
    return out;
}

int DetailTable::columnOf(DetailColumnKind kind) const
{
    const QList<int> found = columnsOf(kind);
    return found.isEmpty() ? -1 : found.first();
}

double DetailTable::storedHours(double entered) const
{
    return rounding == HourRounding::WholeHalfToEven ? double(roundHalfEven(entered)) : entered;
}

const QList<int> &copyListHiddenColumns()
{
    static const QList<int> columns{0, 1, 3, 4};
    return columns;
}

// The name of a family's list as its tab shows it ("自社労務" …); also the grid's accessible name.
QString detailListName(DetailFamily family)
{
    switch (family) {
    case DetailFamily::Mrk:
        return QStringLiteral("自社労務");
    case DetailFamily::Outsourcing:
        return QStringLiteral("外注労務");
    case DetailFamily::ExistsQualification:
        return QStringLiteral("有資格者");
    case DetailFamily::UsingHeavyMachine:
        break;
    }
    return QStringLiteral("使用重機");
}
