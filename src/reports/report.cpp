#include "reports/report.h"

#include "db/db.h"

#include <iterator>

namespace {

struct ColumnInfo {
    const char *name;
    const char *title;
};

// In ReportColumn order: the stored column and its caption.
const ColumnInfo kColumns[] = {
    {"NikkeiID", "日計表ID"},
    {"ExecutionManagementNumber", "製番"},
    {"WorkingDate", "作業日"},
    {"InputMan", "記入者"},
    {"Weather", "天気"},
    {"Suryou", "数　量"},
    {"Tani", "単位"},
    {"WorkDetail", "作業内容"},
    {"WorkingStart", "作業開始時間"},
    {"WorkingEnd", "作業終了時間"},
    {"OverWorkingFlg", "時間外作業時間あり"},
    {"OverWorkingStart", "時間外作業開始時間"},
    {"OverWorkingEnd", "時間外作業終了時間"},
    {"Kousyu", "工種"},
    {"Syubetu", "種別"},
    {"Saibetu", "細別"},
    {"NextWorkSchedule", "次回作業予定"},
    {"WorkingPlanDate", "作業予定日付"},
};
static_assert(std::size(kColumns) == reportColumnCount);

}  // namespace

Report firstReport(const QString &projectNumber, const QDate &day)
{
    Report r;
    r.ExecutionManagementNumber = projectNumber;
    r.WorkingDate = day;
    r.WorkingStart = QTime(8, 0);
    r.WorkingEnd = QTime(17, 0);
    r.OverWorkingStart = QTime(17, 0);
    r.OverWorkingEnd = QTime(17, 0);
    r.WorkingPlanDate = day.addDays(1);
    // Texts are empty, not null: the report compares equal to one read back.
    for (QString *text : {&r.InputMan, &r.Weather, &r.Tani, &r.WorkDetail, &r.Kousyu, &r.Syubetu,
                          &r.Saibetu, &r.NextWorkSchedule})
        *text = QString(QLatin1String(""));
    return r;
}

QString reportColumnName(ReportColumn c)
{
    return QString::fromLatin1(kColumns[int(c)].name);
}

QString reportColumnTitle(ReportColumn c)
{
    return QString::fromUtf8(kColumns[int(c)].title);
}

QVariantList reportToRow(const Report &r)
{
    return {r.NikkeiID,       r.ExecutionManagementNumber,
            r.WorkingDate,    r.InputMan,
            r.Weather,        r.Suryou,
            r.Tani,           r.WorkDetail,
            r.WorkingStart,   r.WorkingEnd,
            r.OverWorkingFlg, r.OverWorkingStart,
            r.OverWorkingEnd, r.Kousyu,
            r.Syubetu,        r.Saibetu,
            r.NextWorkSchedule, r.WorkingPlanDate};
}

Report reportFromRow(const QVariantList &row)
{
    auto at = [&row](ReportColumn c) { return row.value(int(c)); };
    Report r;
    r.NikkeiID = readInt(at(ReportColumn::NikkeiID));
    r.ExecutionManagementNumber = readText(at(ReportColumn::ExecutionManagementNumber));
    r.WorkingDate = readDate(at(ReportColumn::WorkingDate));
    r.InputMan = readText(at(ReportColumn::InputMan));
    r.Weather = readText(at(ReportColumn::Weather));
    r.Suryou = readDouble(at(ReportColumn::Suryou));
    r.Tani = readText(at(ReportColumn::Tani));
    r.WorkDetail = readText(at(ReportColumn::WorkDetail));
    r.WorkingStart = readTime(at(ReportColumn::WorkingStart));
    r.WorkingEnd = readTime(at(ReportColumn::WorkingEnd));
    r.OverWorkingFlg = readInt(at(ReportColumn::OverWorkingFlg));
    r.OverWorkingStart = readTime(at(ReportColumn::OverWorkingStart));
    r.OverWorkingEnd = readTime(at(ReportColumn::OverWorkingEnd));
    r.Kousyu = readText(at(ReportColumn::Kousyu));
    r.Syubetu = readText(at(ReportColumn::Syubetu));
    r.Saibetu = readText(at(ReportColumn::Saibetu));
    r.NextWorkSchedule = readText(at(ReportColumn::NextWorkSchedule));
    r.WorkingPlanDate = readDate(at(ReportColumn::WorkingPlanDate));
    return r;
}
