#pragma once
// 日報カレンダー: a month of a project's construction period at a glance. Days with a report open
// it; a working day without one offers 日報の追加 for that date; days off (Sundays, national
// holidays, the office's closed days, Saturdays when they are off) are marked. The window itself
// writes nothing: it tells the report list what the user chose.

#include "search/report_calendar.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class Prompter;
class QLabel;
class QPushButton;
class QTableWidget;

namespace printing {
struct ReportLayout;
}

class TF_NippouCalendar : public QDialog {
    Q_OBJECT
public:
    // What the user chose; the window has closed (accepted) when it is not None.
    enum class Choice { None, OpenReport, AddReport };

    // Opens on the month of `shownDay` (the list's current report), or of today when invalid.
    TF_NippouCalendar(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                      const QString &projectTitle, const QDate &shownDay, QWidget *parent = nullptr);
    ~TF_NippouCalendar() override;

    Choice choice() const { return choice_; }
    int chosenNikkeiId() const { return chosenId_; }
    QDate chosenDate() const { return chosenDate_; }

    int year() const { return year_; }
    int month() const { return month_; }
    const QVector<CalendarDay> &days() const { return days_; }
    // Shows another month (re-read).
    void showMonth(int year, int month);
    // The day cell's row and column of a date of the month shown (row 0 is the first week).
    QPoint cellOf(const QDate &d) const;

    void bt_PrevMonthClick();
    void bt_NextMonthClick();
    void dayActivated(int row, int column);
    void bt_SettingsClick();
    void bt_PrintClick();

    // Settings are read from and written to this file instead of the user's settings (tests).
    static void setSettingsFile(const QString &path);
    static CalendarSettings loadSettings();
    static void saveSettings(const CalendarSettings &settings);

private:
    void buildWindow();
    void fillGrid();

    QSqlDatabase db_;
    Prompter &prompter_;
    QString projectNumber_;
    QString projectTitle_;
    ProjectPeriod period_;
    CalendarSettings settings_;
    int year_ = 0;
    int month_ = 0;
    QVector<CalendarDay> days_;
    QDate cursorDay_;  // the day the keyboard's cursor is on
    Choice choice_ = Choice::None;
    int chosenId_ = 0;
    QDate chosenDate_;

    QLabel *lb_Month = nullptr;
    QPushButton *bt_PrevMonth = nullptr;
    QPushButton *bt_NextMonth = nullptr;
    QTableWidget *sg_Calendar = nullptr;
    QLabel *lb_Missing = nullptr;
    QPushButton *bt_Settings = nullptr;
    QPushButton *bt_Print = nullptr;
    QPushButton *bt_Close = nullptr;
};

// The printed month: title (project, month), the weekday row, a row per week with each day's
// marks, and the count of missing days.
printing::ReportLayout calendarPrintLayout(const QString &projectNumber, const QString &projectTitle, int year,
                                           int month, const QVector<CalendarDay> &days);

// What a day's cell says under its number, a line each: the holiday's name or 休業日, then 日報あり or
// 未入力; nothing for a plain day off or a day outside the period without a report.
QString calendarDayNote(const CalendarDay &day);
