#pragma once
// The editor's "写真" page: the report's site photos in their order as thumbnails, each with its
// caption (説明) and the time it was taken. Photos come in through the file dialog (several at
// once), by dragging files onto the list or by pasting an image or files; they are reordered by
// dragging (or 上へ/下へ), captioned in place (F2 or a click on the selected photo), deleted after a
// question, and shown large by a double click. What the page holds is written with the report
// (登　録); the photo sheet prints it and the export writes it to a folder.

#include "reports/photo_store.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class Prompter;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// What the photo sheet prints about the report beside each photo, as the editor shows it.
struct PhotoReportFacts {
    QString projectNumber;
    QDate workingDate;
    QString kousyu, syubetu, saibetu;
};

class PhotoPage : public QWidget {
    Q_OBJECT
public:
    PhotoPage(QSqlDatabase db, Prompter &prompter, std::function<PhotoReportFacts()> facts,
              QWidget *parent = nullptr);

    // Shows the stored photos of a report (thumbnails only). A database error is told and leaves
    // the page empty.
    void load(int nikkeiId);
    // Whether the database can hold photos (a read-only file of an earlier version cannot).
    bool available() const { return available_; }
    // The photos as the page holds them, in their order, with their captions.
    QVector<ReportPhoto> photos() const;
    // What the report's save writes: photos(), then the stored photos deleted since the load
    // (marked removed).
    QVector<ReportPhoto> photosToSave() const;
    // Whether photos were added, removed, moved or captioned since load() or markSaved().
    bool isChanged() const { return changed_; }
    // After the report was saved: every photo is stored now, their bytes no longer held here.
    void markSaved();

    // Adds photo files (prepared on worker threads behind progress); refused ones are told by name
    // in one message, the others go in.
    void addFiles(const QStringList &paths);
    // Adds what the clipboard holds: image files, or an image (stored as PNG).
    void pasteFromClipboard();
    // Removes the current photo after the question (いいえ is the default).
    void deleteCurrent();
    // Moves the current photo one place up (-1) or down (+1).
    void moveCurrent(int step);
    // Shows the photo at `row` large, with 前へ/次へ.
    void showLarge(int row);
    void printSheet();
    void exportToFolder();

    QListWidget *list() const { return lv_Photos; }
    int count() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addLoads(const QVector<PhotoLoad> &loads);
    void addItem(const ReportPhoto &photo);
    void updateCount();
    QByteArray bytesOf(const QString &hash) const;
    QString nameOf(const ReportPhoto &photo) const;

    QSqlDatabase db_;
    Prompter &prompter_;
    std::function<PhotoReportFacts()> facts_;
    int nikkeiId_ = 0;
    bool available_ = true;
    bool changed_ = false;
    bool loading_ = false;
    QVector<ReportPhoto> removed_;        // stored photos deleted on the page, not saved yet
    QHash<QString, ReportPhoto> photos_;  // by hash; the list's items carry the hash and the order

public:
    QListWidget *lv_Photos = nullptr;
    QLabel *lb_PhotoCount = nullptr;
    QPushButton *bt_PhotoAdd = nullptr;
    QPushButton *bt_PhotoPaste = nullptr;
    QPushButton *bt_PhotoUp = nullptr;
    QPushButton *bt_PhotoDown = nullptr;
    QPushButton *bt_PhotoDelete = nullptr;
    QPushButton *bt_PhotoSheet = nullptr;
    QPushButton *bt_PhotoExport = nullptr;
};
