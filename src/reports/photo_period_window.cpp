#include "reports/photo_period_window.h"

#include "common/clock.h"
#include "common/date_edit.h"
#include "common/prompter.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "reports/photo_actions.h"
#include "reports/photo_store.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PhotoPeriodWindow::PhotoPeriodWindow(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                                     const QString &projectTitle, const QDate &around, QWidget *parent)
    : QDialog(parent),
      db_(std::move(db)),
      prompter_(prompter),
      projectNumber_(projectNumber),
      projectTitle_(projectTitle)
{
    setObjectName(QStringLiteral("F_PhotoPeriod"));
    setWindowTitle(QStringLiteral("写真帳"));
    auto *v = new QVBoxLayout(this);
    auto *project = new QLabel(QStringLiteral("%1　%2").arg(projectNumber, projectTitle), this);
    project->setObjectName(QStringLiteral("lb_Project"));
    v->addWidget(project);
    auto *form = new QFormLayout;
    const QDate day = around.isValid() ? around : Clock::today();
    dtp_PhotoFrom = new DateEdit(this);
    dtp_PhotoFrom->setObjectName(QStringLiteral("dtp_PhotoFrom"));
    dtp_PhotoFrom->setDate(QDate(day.year(), day.month(), 1));
    dtp_PhotoTo = new DateEdit(this);
    dtp_PhotoTo->setObjectName(QStringLiteral("dtp_PhotoTo"));
    dtp_PhotoTo->setDate(QDate(day.year(), day.month(), day.daysInMonth()));
    form->addRow(QStringLiteral("開始日(&S)"), dtp_PhotoFrom);
    form->addRow(QStringLiteral("終了日(&E)"), dtp_PhotoTo);
    v->addLayout(form);
    auto *h = new QHBoxLayout;
    bt_PhotoSheet = windowButton("bt_PhotoSheet", QStringLiteral("写真帳印刷"), this);
    bt_PhotoExport = windowButton("bt_PhotoExport", QStringLiteral("フォルダへ出力"), this);
    bt_Close = windowButton("bt_Close", QStringLiteral("閉じる"), this);
    for (QPushButton *b : {bt_PhotoSheet, bt_PhotoExport, bt_Close})
        h->addWidget(b);
    v->addLayout(h);
    connect(bt_PhotoSheet, &QPushButton::clicked, this, [this] { bt_SheetClick(); });
    connect(bt_PhotoExport, &QPushButton::clicked, this, [this] { bt_ExportClick(); });
    connect(bt_Close, &QPushButton::clicked, this, &QDialog::reject);
    giveShortcut(bt_Close, keys::close());
}

bool PhotoPeriodWindow::periodPhotos(QVector<PeriodPhoto> &photos)
{
    const QDate from = dtp_PhotoFrom->date(), to = dtp_PhotoTo->date();
    if (from > to) {
        prompter_.information(QStringLiteral("開始日が終了日より後になっています。"));
        return false;
    }
    try {
        photos = selectPeriodPhotos(db_, projectNumber_, from, to);
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
        return false;
    }
    if (photos.isEmpty()) {
        prompter_.information(QStringLiteral("この期間の日報に写真はありません。"));
        return false;
    }
    return true;
}

void PhotoPeriodWindow::bt_SheetClick()
{
    QVector<PeriodPhoto> photos;
    if (!periodPhotos(photos))
        return;
    if (photos.size() > MaxSheetPhotos) {
        prompter_.information(
            QStringLiteral(
                "この期間の写真は %1 枚あります。写真帳は一度に %2 枚までです。期間を短くしてください。")
                .arg(photos.size())
                .arg(MaxSheetPhotos));
        return;
    }
    QVector<PhotoSheetSource> sources;
    for (const PeriodPhoto &p : photos) {
        PhotoSheetSource s;
        s.entry.projectTitle = projectTitle_;
        s.entry.kousyu = p.kousyu;
        s.entry.syubetu = p.syubetu;
        s.entry.saibetu = p.saibetu;
        s.entry.taken = p.photo.takenAt.date();
        s.entry.takenFromFile = p.photo.takenFromFile;
        s.entry.caption = p.photo.caption;
        const int id = p.nikkeiId;
        const QString hash = p.photo.hash;
        s.bytes = [this, id, hash] { return readPhotoBytes(db_, id, hash); };
        sources << s;
    }
    showPhotoSheet(this, prompter_, sources,
                   QStringLiteral("工事写真帳_%1_%2-%3.pdf")
                       .arg(projectNumber_, dtp_PhotoFrom->date().toString(QStringLiteral("yyyyMMdd")),
                            dtp_PhotoTo->date().toString(QStringLiteral("yyyyMMdd"))));
}

void PhotoPeriodWindow::bt_ExportClick()
{
    QVector<PeriodPhoto> photos;
    if (!periodPhotos(photos))
        return;
    QVector<PhotoExportItem> items;
    for (const PeriodPhoto &p : photos) {
        const int id = p.nikkeiId;
        const QString hash = p.photo.hash;
        items << PhotoExportItem{p.workingDate, p.photo.format,
                                 [this, id, hash] { return readPhotoBytes(db_, id, hash); }};
    }
    exportPhotosToFolder(this, prompter_, projectNumber_, items);
}
