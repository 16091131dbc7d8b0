#pragma once
// The labour duplicate check's two windows: the period window and the result list.

#include "common/window_helpers.h"

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>

class Prompter;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class TStrColGrid;
struct DuplicateEntry;

// The result list: runs the search over its period when it is shown and lists every labour row
// behind a day total above 8 regular hours. Created anew for every search and destroyed after.
class TF_RepetitionData : public QDialog {
    Q_OBJECT
public:
    TF_RepetitionData(QSqlDatabase db, Prompter &prompter, const QDate &start, const QDate &end,
                      QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void addEntry(const DuplicateEntry &entry);

    QSqlDatabase m_db;
    Prompter &m_prompter;
    QDate m_start;
    QDate m_end;
    int m_r = 1;  // grid row of the next entry
    bool m_searched = false;

    TStrColGrid *scg_Duplicates;
};

// The period window. "重複ﾃﾞｰﾀ抽出" hides it while the result list is open and shows it again
// afterwards with the period as the user left it, so the search can be repeated.
class TF_Repetition : public QDialog {
    Q_OBJECT
public:
    TF_Repetition(QSqlDatabase db, Prompter &prompter, QWidget *parent = nullptr);

    // Hiding a dialog ends its modal loop, so while the result list is open the loop is left and
    // entered again afterwards; exec() returns only when the period window is really closed.
    int exec() override;

private slots:
    void bt_duplicationClick();
    void bt_closeClick();

private:
    void FormCreate();
    void showResults();

    QSqlDatabase m_db;
    Prompter &m_prompter;
    HideWhileChildRuns m_hider;

    QFrame *bv_period;
    QLabel *lb_period;
    QDateEdit *dtp_duplicationStart;
    QLabel *lb_duplicationStart;
    QDateEdit *dtp_duplicationEnd;
    QPushButton *bt_duplication;
    QPushButton *bt_close;
};
