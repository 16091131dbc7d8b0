#pragma once
// "写真帳": the site photos of a project over a period (all photos of its reports dated from one
// day to another), printed as a photo sheet or written to a folder. Opened from the report list.

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class DateEdit;
class Prompter;
class QLabel;
class QPushButton;
struct PeriodPhoto;

class PhotoPeriodWindow : public QDialog {
    Q_OBJECT
public:
    // The period starts as the month of `around`.
    PhotoPeriodWindow(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                      const QString &projectTitle, const QDate &around, QWidget *parent = nullptr);

    // The most photos one sheet takes: each is held decoded until the preview closes.
    static constexpr int MaxSheetPhotos = 300;

    void bt_SheetClick();
    void bt_ExportClick();

private:
    // The period's photos, or false after a message (a wrong period, a database error, none).
    bool periodPhotos(QVector<PeriodPhoto> &photos);

    QSqlDatabase db_;
    Prompter &prompter_;
    QString projectNumber_;
    QString projectTitle_;

public:
    DateEdit *dtp_PhotoFrom = nullptr;
    DateEdit *dtp_PhotoTo = nullptr;
    QPushButton *bt_PhotoSheet = nullptr;
    QPushButton *bt_PhotoExport = nullptr;
    QPushButton *bt_Close = nullptr;
};
