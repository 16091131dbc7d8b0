#pragma once
// The attendance sheet window ("出面表設定"): the month and the people to put on the sheet, and
// the output into a copy of the user's template workbook.

#include "spreadsheet/attendance_sheet.h"

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QTreeWidget>
#include <functional>
#include <vector>

class DateEdit;
class Prompter;
class QCalendarWidget;
class QLabel;
class QPushButton;

// The project the sheet is for, as the report list knows it.
struct AttendanceProject {
    QString number;          // the list's project (the tree is built for it)
    QString selectedNumber;  // the project of the list's selected report (the sheet's queries)
    QString title;           // the project's title
};

// The tree of people: a release of any mouse button on a ticked node ticks its parent, as a
// tick of the node's own check box does.
class AttendanceTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit AttendanceTree(QWidget *parent = nullptr);
signals:
    void nodeReleased(QTreeWidgetItem *item);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TF_DeduraSettei : public QDialog {
    Q_OBJECT
public:
    TF_DeduraSettei(QSqlDatabase db, Prompter &prompter, AttendanceProject project, QWidget *parent = nullptr);

    // How a finished workbook is opened; by default with the desktop's application for it.
    // Returns false when it could not be opened. Tests put their own here.
    void setOpenDocument(std::function<bool(const QString &)> open) { openDocument_ = std::move(open); }
    // The file the last output wrote (empty when none was written).
    const QString &lastOutput() const { return lastOutput_; }

    // Rebuilds the tree for the project and the days from `startDate` to `endDate`.
    void TreeViewShow(const QString &ExecutionManagementNumber, const QDate &StartDate, const QDate &EndDate);
    // The rebuild for the calendar's month; runs at show and on every click on the calendar.
    void FormShow();
    void bt_AllSelectClick();
    void bt_AllCancelClick();
    void bt_CloseClick();
    void B_DeduraSQLClick();

    // The calendar's date at the last rebuild, and the month it chose: its first and last day.
    QDate DD;
    QDate DispDate;
    QDate WorkDate;
    QDate EndOfMonth;

    // The nodes in tree order with their texts and ticks.
    std::vector<AttendanceNode> nodes() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void tickParentOf(QTreeWidgetItem *item);
    void setAllChecks(Qt::CheckState state);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text);

    QSqlDatabase db_;
    Prompter &prompter_;
    AttendanceProject project_;
    std::function<bool(const QString &)> openDocument_;
    QString lastOutput_;
    bool settingChecks_ = false;
    QDate dateAtPress_;  // the calendar's date when the mouse was last pressed on its days

    QLabel *Label2 = nullptr;
    QCalendarWidget *MonthCalendar1 = nullptr;
    DateEdit *dtp_Month = nullptr;  // the calendar's date, typed as in every date box
    AttendanceTree *tv_Dedura = nullptr;
    QPushButton *bt_AllSelect = nullptr;
    QPushButton *bt_AllCancel = nullptr;
    QPushButton *B_DeduraSQL = nullptr;
    QPushButton *bt_Close = nullptr;
};
