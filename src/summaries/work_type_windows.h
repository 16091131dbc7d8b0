#pragma once
// The work-type quantity list of the current project: the closing-month dialog and the list
// window with its PDF and XLSX exports.

#include "summaries/summary_table.h"

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class Prompter;
class DateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TStrColGrid;

// "工種別一覧印刷": per work type the labour hours up to the closing date and the quantity.
class TF_KousyuPrint : public QDialog {
    Q_OBJECT
public:
    TF_KousyuPrint(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                   const QString &projectTitle, const QDate &closingDate, QWidget *parent = nullptr);

    // Fills the grid once (done by exec() when not done before). Messages about the list are shown
    // on the way. False when the database could not be read: the error has been shown and the
    // window is not to be opened.
    bool FormShow();
    // Opens the window modally after filling it; returns Rejected at once when filling failed.
    int exec() override;

    // What the grid shows and the exports write.
    const SummaryTable &summary() const { return summary_; }

    void bt_ExcelOutClick();
    void bt_PDFOutClick();
    void bt_CloseClick();

private:
    enum class Format { Pdf, Xlsx };
    void exportList(Format format);

    QSqlDatabase db_;
    Prompter &prompter_;
    QString projectNumber_;
    QString projectTitle_;
    QDate closingDate_;
    SummaryTable summary_;
    bool filled_ = false;
    bool fillFailed_ = false;

    QLabel *pn_Title;
    QTabWidget *pc_Detail;
    TStrColGrid *SG_KousyuBETU;
    QPushButton *bt_ExcelOut;
    QPushButton *bt_PDFOut;
    QPushButton *bt_Close;
};

// "出力期間": asks for the closing month of the work-type list and opens the list.
class TF_NippouRuikeiSelect : public QDialog {
    Q_OBJECT
public:
    TF_NippouRuikeiSelect(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                          const QString &projectTitle, QWidget *parent = nullptr);

    // The closing date: the last day of the month chosen in dt_OutPut.
    QDate closingDate() const;

    void OKBtnClick();

private:
    void FormCreate();

    QSqlDatabase db_;
    Prompter &prompter_;
    QString projectNumber_;
    QString projectTitle_;

    QLabel *lb_OutPut;
    DateEdit *dt_OutPut;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
};
