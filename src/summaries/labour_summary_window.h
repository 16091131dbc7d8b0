#pragma once
// "自社労務時数": own-company labour hours of all projects over a period, per project and worker
// or per worker and project, shown in a grid and printed.

#include "summaries/summary_table.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class EnterMovesFocus;
class Prompter;
class QCheckBox;
class DateEdit;
class QLabel;
class QPushButton;
class QWidget;
class TStrColGrid;

class TF_RoumuSUM : public QDialog {
    Q_OBJECT
public:
    TF_RoumuSUM(QSqlDatabase db, Prompter &prompter, QWidget *parent = nullptr);

    // What the grid shows and the printout prints: the last run's rows and the grid's empty rows.
    const SummaryTable &summary() const { return summary_; }
    // The period line of the printout, from the pickers as they are now:
    // " 出 力 期 間:  yyyy/MM/dd～yyyy/MM/dd".
    QString printKikan() const;

    void B_RomuSQLClick();
    void bt_PrintClick();
    void bt_CloseClick();
    // Empties every data row of the grid; the row count stays.
    void AllClear();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void showTable(const SummaryTable &table);

    QSqlDatabase db_;
    Prompter &prompter_;
    SummaryTable summary_;
    bool shown_ = false;
    EnterMovesFocus *enterMoves_;

    QWidget *pn_Top;
    QLabel *lb_Caption;
    QLabel *lb_Kikan;
    DateEdit *dtp_start;
    QLabel *lb_Bar;
    DateEdit *dtp_end;
    QCheckBox *ckb_ByPersonal;
    TStrColGrid *SG_Kousyu;
    QPushButton *B_RomuSQL;
    QPushButton *bt_Print;
    QPushButton *bt_Close;
};
