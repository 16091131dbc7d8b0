#pragma once
// 日報検索: finds reports of every project (or the selected one) whose texts hold what was typed,
// newest first, and opens a found report in the editor.

#include "search/report_search_store.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class DateEdit;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

class TF_NippouSearch : public QDialog {
    Q_OBJECT
public:
    // `projectNumber` / `projectTitle`: the main list's current project (may be empty), offered as
    // the project to search in.
    TF_NippouSearch(QSqlDatabase db, Prompter &prompter, const QString &projectNumber, const QString &projectTitle,
                    QWidget *parent = nullptr);
    ~TF_NippouSearch() override;

    // The query as the controls give it.
    ReportSearchQuery query() const;
    const ReportSearchResult &result() const { return result_; }

    void bt_SearchClick();
    // Opens the current result in the editor; the results are searched again when it closes.
    void bt_OpenClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void showResult(int keepId);

    QSqlDatabase db_;
    Prompter &prompter_;
    QString projectNumber_;
    ReportSearchResult result_;

    QLineEdit *e_SearchText = nullptr;
    QCheckBox *chk_Period = nullptr;
    DateEdit *dtp_From = nullptr;
    DateEdit *dtp_To = nullptr;
    QRadioButton *rb_AllProjects = nullptr;
    QRadioButton *rb_SelectedProject = nullptr;
    QCheckBox *chk_IncludeFinished = nullptr;
    QList<QCheckBox *> fieldBoxes_;
    QPushButton *bt_Search = nullptr;
    QTableView *sg_Result = nullptr;
    QStandardItemModel *model_ = nullptr;
    QLabel *lb_Count = nullptr;
    QPushButton *bt_Open = nullptr;
    QPushButton *bt_Close = nullptr;
};
