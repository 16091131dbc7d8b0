#pragma once
// "日報データのコピー": lists the project's reports and copies the one picked into the editor: the
// author, weather, work type levels, the two memos and the four detail lists. It writes nothing to
// the database; the copy stays in the editor until the user saves it there.

#include "reports/report_save_store.h"

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Prompter;
class QPushButton;
class TStrColGrid;

// What is copied from another day's report.
struct CopiedReport {
    QString InputMan;
    QString Weather;
    QString Kousyu;
    QString Syubetu;
    QString Saibetu;
    QStringList workDetail;        // memo lines
    QStringList nextWorkSchedule;  // memo lines
    // The source's rows per family in RomuId order, as grid texts (its own ids and project).
    QVector<DetailRows> lists;
};

class TF_NippouCOPY : public QDialog {
    Q_OBJECT
public:
    // Lists the reports of `projectNumber` in the report list's order; `paste` receives the report
    // picked.
    TF_NippouCOPY(QSqlDatabase db, Prompter &prompter, const QString &projectNumber, int sortOrder,
                  std::function<void(const CopiedReport &)> paste, QWidget *parent = nullptr);

    void FormShow();
    // Makes the latest report other than `nikkeiId` current (on or before `date` where there is
    // one), so Enter never copies the report on screen onto itself.
    void selectLatestOtherThan(int nikkeiId, const QDate &date);
    void bt_CopyClick();
    void SG_NippouCOPYDblClick();
    void BitBtn2Click();
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSqlDatabase db_;
    Prompter &prompter_;
    QString projectNumber_;
    int sortOrder_;
    std::function<void(const CopiedReport &)> paste_;

    TStrColGrid *SG_NippouCOPY = nullptr;
    QPushButton *bt_Copy = nullptr;
    QPushButton *BitBtn2 = nullptr;
};
