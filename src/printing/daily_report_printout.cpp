#include "printing/daily_report_printout.h"

#include "common/era_date.h"
#include "common/number_text.h"
#include "common/prompter.h"  // dbInvalidMessage
#include "db/db.h"

using namespace printing;

DailyReportContent collectDailyReport(const QSqlDatabase &db, const DailyReportPrintInput &input)
{
    DailyReportContent c;
    c.ruikei = input.ruikei;
    c.workingDate = japaneseEraDate(input.workingDate);
    c.weather = input.weather;
    const QString labourProject = input.listProjectNumber.isEmpty() ? input.projectNumber : input.listProjectNumber;

    try {
        PrintHeading heading = printHeading(db, input.projectNumber, input.reportId);
        c.project = std::move(heading.project);
        c.workType = std::move(heading.workType);
    } catch (const DbError &) {
        c.failures << dbInvalidMessage();
    }

    try {
        const PrintDay day = printDay(db, input.projectNumber, input.workingDate);
        c.workDetail = day.workDetailLines.join(QLatin1Char('\n'));
        const QDate planDate = day.plannedDate;
        // Without a stored report of the day (or without its planned date) there is nothing planned
        // to gather: the planned-work block prints empty.
        if (planDate.isValid()) {
            c.nextWorkSchedule = plannedWorkLines(db, input.projectNumber, planDate).join(QLatin1Char('\n'));
            c.workingPlanDate = japaneseEraDate(planDate);
        }
    } catch (const DbError &) {
        // The message names the planned date of the planned-work query's current row after the line
        // break; every read here happens before that query has a row, so nothing follows the break.
        c.failures << dbInvalidMessage() + QStringLiteral("\r");
    }

    try {
        c.ownLabour = ownLabourOfDay(db, labourProject, input.workingDate);
    } catch (const DbError &) {
        c.failures << dbInvalidMessage();
    }
    try {
        c.outsourcedLabour = outsourcedLabourOfDay(db, labourProject, input.workingDate);
    } catch (const DbError &) {
        c.failures << dbInvalidMessage();
    }
    return c;
}

namespace {

Cell cell(double x, double y, double w, double h, const QString &text, HAlign align = HAlign::Center,
          double pointSize = 10, bool framed = true)
{
    Cell c;
    c.rect = QRectF(x, y, w, h);
    c.text = text;
    c.align = align;
    c.font.pointSize = pointSize;
    c.framed = framed;
    return c;
}

QString shortDate(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString timeText(const QTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
}

// A list heading ("自　社　労　務") over the whole width, then the column heads.
Band listHeader(const QString &heading, const QVector<QPair<double, double>> &columns, const QStringList &titles)
{
    Band band;
    band.height = 15;
    Cell h = cell(0, 0, 170, 9, heading, HAlign::Center, 16, false);
    band.cells << h;
    for (int i = 0; i < columns.size(); ++i)
        band.cells << cell(columns[i].first, 9, columns[i].second - columns[i].first, 6, titles[i]);
    return band;
}

Band listRow(const QVector<QPair<double, double>> &columns, const QStringList &texts)
{
    Band band;
    band.height = 6;
    for (int i = 0; i < columns.size(); ++i)
        band.cells << cell(columns[i].first, 0, columns[i].second - columns[i].first, 6, texts[i]);
    return band;
}

}  // namespace

ReportLayout dailyReportLayout(const DailyReportContent &c)
{
    ReportLayout layout;  // A4 portrait, 20 mm margins: bands are 170 mm wide

    // Approval stamps, first page only.
    layout.title.height = 20;
    layout.title.cells << cell(125, 0, 45, 5, QStringLiteral("確　　　　　　認　"));
    for (double x : {125.0, 140.0, 155.0})
        layout.title.cells << cell(x, 5, 15, 15, QString());

    Band &h = layout.pageHeader;
    h.height = 87;
    Cell title = cell(0, 2.6, 170, 8.8, QStringLiteral("工　　事　　日　　報"), HAlign::Center, 26, false);
    title.font.face = Face::Title;
    h.cells << title;
    const QString dateRange = shortDate(c.project.start) + QStringLiteral("　　～　　") + shortDate(c.project.end)
                              + QStringLiteral("　");
    const QList<QPair<QString, QString>> headerRows = {
        {QStringLiteral("工　　　事　　　名"), c.project.constructionSubject},
        {QStringLiteral("客　　　先　　　名"), c.project.clientName},
        {QStringLiteral("納　　　入　　　先"), c.project.deliveryDestination},
        {QStringLiteral("現　場　代　理　人"), c.project.fieldAgent},
        {QStringLiteral("工　　　　　　　　期"), dateRange},
    };
    double y = 15;
    for (const auto &[label, value] : headerRows) {
        h.cells << cell(0, y, 30, 6, label) << cell(30, y, 140, 6, value, HAlign::Left);
        y += 6;
    }
    h.cells << cell(0, 45, 30, 6, QStringLiteral("工　　　　　　　　種")) << cell(30, 45, 30, 6, c.workType.kousyu)
            << cell(60, 45, 25, 6, QStringLiteral("種　　　　　　別")) << cell(85, 45, 30, 6, c.workType.syubetu)
            << cell(115, 45, 25, 6, QStringLiteral("細　　　　　　別")) << cell(140, 45, 30, 6, c.workType.saibetu);
    const QString quantity = (c.workType.hasSuryou ? plainNumber(c.workType.suryou) : QString()) + c.workType.tani;
    h.cells << cell(0, 51, 30, 6, QStringLiteral("数　　　　　　　　量")) << cell(30, 51, 30, 6, quantity)
            << cell(60, 51, 25, 6, QStringLiteral("累　　　　　　計")) << cell(85, 51, 85, 6, c.ruikei);
    h.cells << cell(0, 57, 30, 30,
                    QStringList{QStringLiteral("（　当　日　）"), c.workingDate, c.weather, QStringLiteral("の作業内容")}
                        .join(QLatin1Char('\n')),
                    HAlign::Center, 8);
    Cell work = cell(30, 57, 140, 30, c.workDetail, HAlign::Left);
    work.wrap = true;
    h.cells << work;

    // Own-company labour.
    const QVector<QPair<double, double>> ownColumns = {{0, 30}, {30, 60}, {60, 80}, {80, 100},
                                                       {100, 120}, {120, 145}, {145, 170}};
    ListSection own;
    own.header = listHeader(QStringLiteral("自　社　労　務"), ownColumns,
                            {QStringLiteral("労　　務　　種　　別"), QStringLiteral("氏　　　　　　　　名"),
                             QStringLiteral("就業時間"), QStringLiteral("残業時間"), QStringLiteral("深夜時間"),
                             QStringLiteral("始業時間"), QStringLiteral("終業時間")});
    for (const PrintLabourRow &r : c.ownLabour)
        own.rows << listRow(ownColumns, {r.laborType, r.laborer, plainNumber(r.normalTime), plainNumber(r.overTime),
                                         plainNumber(r.shinyaTime), timeText(r.start), timeText(r.end)});
    // Rows continued on the next page have the heading and the column heads above them again.
    own.repeatHeader = true;
    layout.lists << own;

    // Subcontracted labour, with the planned work as the list's footer.
    const QVector<QPair<double, double>> outColumns = {{0, 30}, {30, 60}, {60, 90}, {90, 105},
                                                       {105, 120}, {120, 135}, {135, 152.5}, {152.5, 170}};
    ListSection out;
    out.header = listHeader(QStringLiteral("外　注　労　務"), outColumns,
                            {QStringLiteral("会　　社　　名"), QStringLiteral("労　　務　　種　　別"),
                             QStringLiteral("氏　　　　　　　　名"), QStringLiteral("就業時間"), QStringLiteral("残業時間"),
                             QStringLiteral("深夜時間"), QStringLiteral("始業時間"), QStringLiteral("終業時間")});
    for (const PrintLabourRow &r : c.outsourcedLabour)
        out.rows << listRow(outColumns, {r.vendorName, r.laborType, r.laborer, plainNumber(r.normalTime),
                                         plainNumber(r.overTime), plainNumber(r.shinyaTime), timeText(r.start),
                                         timeText(r.end)});
    out.repeatHeader = true;
    out.footer.height = 30;
    out.footer.cells << cell(0, 0, 30, 30,
                             QStringLiteral("（次回の作業予定）") + QLatin1Char('\n') + c.workingPlanDate,
                             HAlign::Center, 8);
    Cell next = cell(30, 0, 140, 30, c.nextWorkSchedule, HAlign::Left);
    next.wrap = true;
    out.footer.cells << next;
    layout.lists << out;

    // Page number in the right margin, at the foot of every page.
    layout.pageFooter.height = 5;
    layout.pageFooter.cells << cell(170, 0, 20, 5, PageNumberField + QLatin1Char('/') + PageCountField,
                                    HAlign::Center, 10, false);
    return layout;
}

PaginatedReport dailyReportPages(const DailyReportContent &content)
{
    return paginate(dailyReportLayout(content));
}
