#pragma once
// The list of one project's daily reports ("工事日報一覧"): the hub of a project's work. It owns the
// project's report list, which it hands to the windows it opens (the editor shares it, so moving
// in the editor moves this list).

#include "common/window_helpers.h"
#include "reports/report_list.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Prompter;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

class TF_NikkeiItiran : public QDialog {
    Q_OBJECT
public:
    TF_NikkeiItiran(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                    const QString &projectTitle, const QString &companyName, QWidget *parent = nullptr);
    ~TF_NikkeiItiran() override;

    // What the windows opened from here need.
    ReportList &reportList() { return *list_; }
    QSqlDatabase db() const { return db_; }
    Prompter &prompter() { return prompter_; }
    const QString &projectNumber() const { return projectNumber_; }
    const QString &projectTitle() const { return projectTitle_; }
    const QString &companyName() const { return companyName_; }
    // The selected report (the list's current row): id and project number (the hidden boxes
    // DB_NikkeiID and DB_ExecutionManagementNumber show them).
    QString selectedNikkeiId() const;
    QString selectedProjectNumber() const;

    // Shows this window again after a window opened from it has closed. The list is re-read; when
    // the editor closes it passes the id of the report it showed last and the list returns to it.
    // While a window opened through runHidden is still open, the list reappears as soon as that
    // window has returned.
    void showAgain(const std::optional<QString> &editorNikkeiId = std::nullopt);

    // Hides this window while `openChild` shows a window opened from here modally (the editor,
    // the attendance sheet window), then shows it again, re-read. When the child has not called
    // showAgain, the list comes back on its first row.
    void runHidden(std::function<void()> openChild);

    // True when the project turned out to be deleted meanwhile; the window has closed itself and
    // the project list should be read again.
    bool projectGone() const;

    // Hiding a dialog ends its modal loop. While the list is hidden for a child window the loop
    // is left, the child runs, and the loop is entered again with the list shown; exec() returns
    // only when the list is really closed.
    int exec() override;

    // Handlers.
    // Re-reads the list (returning to the editor's report when one is given), copies the project
    // number and title, sets the grid's columns, titles and widths. Runs at show and at resize.
    void FormShow(const std::optional<QString> &editorNikkeiId = std::nullopt);
    void Rg_SortClick();
    void dbg_NikkeiItiranCellClick();
    void bt_SELECTClick();
    void bt_DezuraClick();
    void bt_KousyuPrintClick();
    void bt_DELETEClick();
    void bt_PhotoPeriodClick();  // "写真帳": the photos of a period
    void bt_CloseClick();
    // 日報カレンダー: opens the month calendar and then the report or the new report chosen there.
    void bt_CalendarClick();
    // The jump box: a whole date typed moves the list to that day's report (or the nearest one).
    void e_JumpDateChange();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWindow();
    void setGridColumns();
    void followCurrentRow(int row);
    void gridRowChanged(const QModelIndex &current);

    QSqlDatabase db_;
    Prompter &prompter_;
    QString projectNumber_;
    QString projectTitle_;
    QString companyName_;
    std::unique_ptr<ReportList> list_;
    std::optional<QString> pendingEditorId_;
    bool inFormShow_ = false;
    bool syncing_ = false;
    HideWhileChildRuns hider_;
    // The list's current report, and the report a deletion acts on (shown in the hidden boxes
    // DB_NikkeiID, DB_ExecutionManagementNumber and E_NikkeiID).
    QString selectedId_;
    QString selectedProject_;
    QString deleteId_;

    QWidget *pn_Top = nullptr;
    QLabel *caption_ = nullptr;
    QGroupBox *Rg_Sort = nullptr;
    QRadioButton *byDate_ = nullptr;
    QRadioButton *byKousyu_ = nullptr;
    QLineEdit *DB_NikkeiID = nullptr;
    QLineEdit *DB_ExecutionManagementNumber = nullptr;
    QLineEdit *e_ExecutionManagementNumber = nullptr;
    QLineEdit *E_NikkeiID = nullptr;
    QTableView *dbg_NikkeiItiran = nullptr;
    QPushButton *bt_SELECT = nullptr;
    QPushButton *bt_Dezura = nullptr;
    QPushButton *bt_KousyuPrint = nullptr;
    QPushButton *bt_DELETE = nullptr;
    QPushButton *bt_PhotoPeriod = nullptr;
    QPushButton *bt_Close = nullptr;
    QLineEdit *e_JumpDate = nullptr;
    QLabel *lb_JumpDate = nullptr;
    QPushButton *bt_Calendar = nullptr;
};
