#pragma once
// The daily report printout "工　　事　　日　　報": what the editor shows (its controls as they stand)
// mixed with what is stored (the day's work texts, the planned work, the project header, the work
// type of the report the editor opened, the day's labour), laid out on A4 pages.
//
// The editor's "印刷" button calls showDailyReportPreview (daily_report_preview.h) with a
// DailyReportPrintInput filled from its controls.

#include "printing/daily_report_store.h"
#include "printing/layout.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the printout takes from the editor, as its controls stand (saved or not).
struct DailyReportPrintInput {
    QString projectNumber;      // the editor's project number (e_ExecutionManagementNumber)
    QString listProjectNumber;  // the report list's current project (labour rows); empty: projectNumber
    int reportId = 0;           // the report the editor opened (NikkeiID): its stored work type and quantity
    QDate workingDate;          // the date box (Dtp_WorkingDate)
    QString weather;            // the weather box (C_Weather)
    QString ruikei;             // the cumulative-quantity label (lb_RuikeiSUM), quantity with unit
};

// Everything the printout shows, ready to lay out.
struct DailyReportContent {
    PrintProjectHeader project;
    PrintWorkType workType;
    QString ruikei;
    QString workingDate;       // era form: 令和6年 9月 5日(木)
    QString weather;
    QString workDetail;        // lines joined by "\n"
    QString nextWorkSchedule;  // lines joined by "\n"
    QString workingPlanDate;   // era form, empty without a stored report of the day
    QVector<PrintLabourRow> ownLabour;
    QVector<PrintLabourRow> outsourcedLabour;
    QStringList failures;  // the messages for the parts that could not be read, in reading order
};

// Reads the stored parts. A database error leaves that part empty and adds
// "無効な状態　データベース接続が無効です。" to `failures` (for the work texts followed by a line
// break); the printout still comes. With no report of the project stored for the day (a date changed
// and not saved) the work and planned-work blocks stay empty.
DailyReportContent collectDailyReport(const QSqlDatabase &db, const DailyReportPrintInput &input);

// The bands of the printout for that content.
printing::ReportLayout dailyReportLayout(const DailyReportContent &content);

// The content laid out and paginated.
printing::PaginatedReport dailyReportPages(const DailyReportContent &content);
