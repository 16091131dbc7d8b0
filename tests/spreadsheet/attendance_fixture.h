#pragma once
// Shared pieces of the attendance sheet tests: a small template workbook written with
// libxlsxwriter, labour rows put straight into the tables, readable texts in failures.

#include "spreadsheet/workbook.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <xlsxwriter.h>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The template: "Sheet1" with the heading cells, row 2 for the days (empty, formatted "d"),
// weekday labels in row 3, six blocks of five rows from row 4 (name cells merged down the block,
// hour labels in column B, bordered "0.0" cells for the days and the totals, rows 18 points
// high), a note with a total below them at row 35, and a second sheet. The print area covers
// A1:AI38. `extra` may add cells to the sheet.
inline void writeAttendanceTemplate(const QString &path, const char *sheetName = "Sheet1",
                                    const std::function<void(lxw_worksheet *)> &extra = {})
{
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName);
    lxw_format *dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "yyyy/mm/dd");
    lxw_format *dayFmt = workbook_add_format(wb);
    format_set_num_format(dayFmt, "d");
    format_set_border(dayFmt, LXW_BORDER_THIN);
    lxw_format *hoursFmt = workbook_add_format(wb);
    format_set_num_format(hoursFmt, "0.0");
    format_set_border(hoursFmt, LXW_BORDER_THIN);
    format_set_bold(hoursFmt);
    lxw_format *labelFmt = workbook_add_format(wb);
    format_set_border(labelFmt, LXW_BORDER_THIN);
    lxw_format *nameFmt = workbook_add_format(wb);
    format_set_border(nameFmt, LXW_BORDER_MEDIUM);
    format_set_align(nameFmt, LXW_ALIGN_VERTICAL_CENTER);

    worksheet_write_string(ws, 0, 0, "工事件名", nullptr);
    worksheet_write_blank(ws, 0, 15, dateFmt);
    const char *weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int c = 2; c <= 32; ++c) {
        worksheet_write_blank(ws, 1, lxw_col_t(c), dayFmt);
        worksheet_write_string(ws, 2, lxw_col_t(c), weekdays[c % 7], labelFmt);
    }
    worksheet_write_string(ws, 2, 33, "合計", labelFmt);
    const char *labels[] = {"就業", "残業", "深夜", "合計", ""};
    for (int b = 0; b < 6; ++b) {
        const int r = 3 + 5 * b;  // zero-based: rows 4, 9, ... 29
        worksheet_merge_range(ws, lxw_row_t(r), 0, lxw_row_t(r + 4), 0, "", nameFmt);
        for (int i = 0; i < 5; ++i) {
            worksheet_set_row(ws, lxw_row_t(r + i), 18, nullptr);
            worksheet_write_string(ws, lxw_row_t(r + i), 1, labels[i], labelFmt);
            for (int c = 2; c <= 33; ++c)
                worksheet_write_blank(ws, lxw_row_t(r + i), lxw_col_t(c), hoursFmt);
        }
    }
    worksheet_write_string(ws, 34, 0, "備考", nullptr);
    worksheet_write_formula(ws, 34, 33, "=SUM(AH4:AH33)", nullptr);
    worksheet_print_area(ws, 0, 0, 37, 34);
    if (extra)
        extra(ws);
    lxw_worksheet *other = workbook_add_worksheet(wb, "集計");
    worksheet_write_string(other, 0, 0, "別のシート", nullptr);
    workbook_close(wb);
}

// Labour rows straight into the tables.
class LabourRows {
public:
    explicit LabourRows(TempDatabase &tdb) : tdb_(tdb) {}

    void own(const QString &project, const QDate &date, const QString &laborer, double normal,
             double over = 0, double lateNight = 0)
    {
        tdb_.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, "
                                  "WorkingDate, LaborType, Laborer, RomuId, NormalTime, OverTime, ShinyaTime) "
                                  "VALUES (?, ?, ?, '', ?, 1, ?, ?, ?)"),
                   {next_++, project, date, laborer, normal, over, lateNight});
    }

    void sub(const QString &project, const QDate &date, const QString &vendor, const QString &laborer,
             int normal, int over = 0, int lateNight = 0)
    {
        tdb_.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, "
                                  "WorkingDate, Outsourcing_Type, VendorName, LaborType, Laborer, RomuId, "
                                  "NormalTime, OverTime, ShinyaTime) "
                                  "VALUES (?, ?, ?, '建設業', ?, '', ?, 1, ?, ?, ?)"),
                   {next_++, project, date, vendor, laborer, normal, over, lateNight});
    }

private:
    TempDatabase &tdb_;
    int next_ = 1;
};
