#pragma once
// The labour duplicate check's two windows: the period window and the result list.

#include "common/window_helpers.h"

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>
#include <functional>

class BackgroundConnection;
class Prompter;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class TStrColGrid;

// Opens a report in the editor and returns when the editor has closed: the report's project
// number and id. The window that can open reports (the main window) provides it.
using OpenReportFunction = std::function<void(const QString &projectNumber, int nikkeiId)>;

// The result list: runs the search over its period when it is shown and lists every labour row
// behind a day total above 8 regular hours. Created anew for every search and destroyed after.
class TF_RepetitionData : public QDialog {
    Q_OBJECT
public:
    // `background`: a worker with its own connection that is already open (the period window's);
    // without one the search opens its own.
    TF_RepetitionData(QSqlDatabase db, Prompter &prompter, const QDate &start, const QDate &end,
                      QWidget *parent = nullptr, BackgroundConnection *background = nullptr,
                      OpenReportFunction openReport = nullptr);

    // The search: runs on a worker thread with a connection of its own while a progress window
    // (with 中止) keeps the windows painting, then fills the list in one go and says it is done.
    // False when the user cancelled: nothing is listed then, and the list should not be shown.
    // Runs once; showing the window runs it when nobody did before.
    bool FormShow();

    // Opens the report of the list's current row in the editor, with this list hidden until the
    // editor closes. An empty row opens nothing.
    void openCurrentReport();
    // Sorts the list by a column, ascending; the same column again sorts the other way round.
    void sortByColumn(int column);
    // The list as it is shown, for printing and export.
    struct Shown {
        QStringList titles;
        QVector<QStringList> rows;
    };
    Shown shownList() const;

    // Hiding a dialog ends its modal loop; the list is hidden while the editor is open.
    int exec() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList(QVector<QStringList> rows);
    void showRows();
    void bt_PrintClick();
    void exportList(bool pdf);

    QSqlDatabase db_;
    Prompter &prompter_;
    QDate start_;
    QDate end_;
    BackgroundConnection *background_;
    OpenReportFunction openReport_;
    bool searched_ = false;
    HideWhileChildRuns hider_;
    // The entries: the five shown texts, then the report's id.
    QVector<QStringList> rows_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;

    TStrColGrid *scg_Duplicates;
    QLabel *lb_Status;  // the period and the number of listed entries
    QPushButton *bt_Print;
    QPushButton *bt_PDFOut;
    QPushButton *bt_ExcelOut;
    QPushButton *bt_Close;
};

// The period window. "重複ﾃﾞｰﾀ抽出" hides it while the result list is open and shows it again
// afterwards with the period as the user left it, so the search can be repeated.
class TF_Repetition : public QDialog {
    Q_OBJECT
public:
    TF_Repetition(QSqlDatabase db, Prompter &prompter, QWidget *parent = nullptr,
                  OpenReportFunction openReport = nullptr);

    // Hiding a dialog ends its modal loop, so while the result list is open the loop is left and
    // entered again afterwards; exec() returns only when the period window is really closed.
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void bt_duplicationClick();
    void bt_closeClick();

private:
    void FormCreate();
    void showResults();

    QSqlDatabase db_;
    Prompter &prompter_;
    BackgroundConnection *background_ = nullptr;  // the searches' worker and connection
    OpenReportFunction openReport_;
    HideWhileChildRuns hider_;

    QFrame *bv_period;
    QLabel *lb_period;
    QDateEdit *dtp_duplicationStart;
    QLabel *lb_duplicationStart;
    QDateEdit *dtp_duplicationEnd;
    QPushButton *bt_duplication;
    QPushButton *bt_close;
};
