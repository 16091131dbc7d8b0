#pragma once
// A daily report's header (one row of T_ConstructionSitelog) as a value: what the stores read and
// write, the report list shows, the editor edits and the printout prints.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariantList>

struct Report {
    int NikkeiID = 0;  // assigned by the database on insert; 0 for a report not stored yet
    QString ExecutionManagementNumber;
    QDate WorkingDate;
    QString InputMan;
    QString Weather;
    double Suryou = 0;
    QString Tani;
    QString WorkDetail;  // memo lines in comma-text form
    QTime WorkingStart;
    QTime WorkingEnd;
    int OverWorkingFlg = 0;  // 1 when the day had overtime work
    QTime OverWorkingStart;
    QTime OverWorkingEnd;
    QString Kousyu;
    QString Syubetu;
    QString Saibetu;
    QString NextWorkSchedule;  // memo lines in comma-text form
    QDate WorkingPlanDate;

    bool operator==(const Report &) const = default;
};

// The values of a report that the program creates without user input (a project's first report,
// the editor's added day): dated `day`, planned the day after, working 8:00 to 17:00, overtime
// 17:00 to 17:00, no overtime flag, quantity 0, every text empty.
Report firstReport(const QString &projectNumber, const QDate &day);

// The columns of a report-list row, in the order the list holds them. Positions, not names, are
// how code reaches a value of a row.
enum class ReportColumn : int {
    NikkeiID,
    ExecutionManagementNumber,
    WorkingDate,
    InputMan,
    Weather,
    Suryou,
    Tani,
    WorkDetail,
    WorkingStart,
    WorkingEnd,
    OverWorkingFlg,
    OverWorkingStart,
    OverWorkingEnd,
    Kousyu,
    Syubetu,
    Saibetu,
    NextWorkSchedule,
    WorkingPlanDate,
};
constexpr int reportColumnCount = int(ReportColumn::WorkingPlanDate) + 1;

// The stored column's name ("WorkingDate") and the caption windows show for it ("作業日").
QString reportColumnName(ReportColumn c);
QString reportColumnTitle(ReportColumn c);

// A report as a list row (typed values in ReportColumn order) and back.
QVariantList reportToRow(const Report &r);
Report reportFromRow(const QVariantList &row);
