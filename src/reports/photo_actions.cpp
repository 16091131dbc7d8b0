#include "reports/photo_actions.h"

#include "common/prompter.h"
#include "db/db.h"
#include "printing/print_preview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

bool runWithProgress(QWidget *parent, const QString &label, int count, const std::function<void(int)> &task,
                     const std::function<void(int)> &prepare)
{
    if (count <= 0)
        return true;
    std::atomic<int> done{0};
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    // Only a few tasks are handed out ahead of the workers, so that what `prepare` reads for them
    // (a photo's bytes) is never held for all at once.
    const int ahead = 2 * pool.maxThreadCount();
    QProgressDialog progress(label, QStringLiteral("中止"), 0, count, parent);
    progress.setObjectName(QStringLiteral("dlg_PhotoProgress"));
    progress.setWindowTitle(Prompter::applicationTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    int submitted = 0;
    bool cancelled = false;
    while (done.load() < submitted || (!cancelled && submitted < count)) {
        while (!cancelled && submitted < count && submitted - done.load() < ahead) {
            if (prepare)
                prepare(submitted);
            const int i = submitted++;
            pool.start([&done, &task, i] {
                task(i);
                done.fetch_add(1);
            });
        }
        progress.setValue(done.load());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (progress.wasCanceled())
            cancelled = true;
        if (done.load() < submitted)
            QThread::msleep(2);
    }
    pool.waitForDone();
    progress.setValue(count);
    return !cancelled;
}

QVector<PhotoLoad> loadPhotoFiles(QWidget *parent, const QStringList &paths, bool *cancelled)
{
    QVector<PhotoLoad> loads(paths.size());
    const bool finished = runWithProgress(parent, QStringLiteral("写真を読み込んでいます…"), int(paths.size()),
                                          [&loads, &paths](int i) { loads[i] = loadPhotoFile(paths.at(i)); });
    if (cancelled)
        *cancelled = !finished;
    if (!finished)
        loads.clear();
    return loads;
}

void showPhotoSheet(QWidget *parent, Prompter &prompter, const QVector<PhotoSheetSource> &photos,
                    const QString &pdfName)
{
    if (photos.isEmpty()) {
        prompter.information(QStringLiteral("印刷する写真がありません。"));
        return;
    }
    QVector<PhotoSheetEntry> entries;
    QVector<QByteArray> bytes(photos.size());
    for (const PhotoSheetSource &p : photos)
        entries << p.entry;
    QString failure;
    // The connection belongs to the window's thread: each photo's bytes are read here just before
    // a worker decodes them, and let go once decoded.
    const bool finished = runWithProgress(
        parent, QStringLiteral("写真帳を作っています…"), int(entries.size()),
        [&entries, &bytes](int i) {
            entries[i].image = decodePhoto(bytes.at(i), QSize(PhotoSheetImageSide, PhotoSheetImageSide))
                                   .convertToFormat(QImage::Format_RGB888);
            bytes[i].clear();
        },
        [&photos, &bytes, &failure](int i) {
            if (!failure.isEmpty())
                return;
            try {
                bytes[i] = photos.at(i).bytes();
            } catch (const DbError &e) {
                failure = e.text();
            }
        });
    if (!failure.isEmpty()) {
        prompter.information(dbInvalidMessage() + QStringLiteral("\n") + failure);
        return;
    }
    if (!finished)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    printing::showPrintPreview(parent, prompter, photoSheetPages(entries), QStringLiteral("工事写真帳"),
                               QDir(folder).filePath(pdfName));
}

void exportPhotosToFolder(QWidget *parent, Prompter &prompter, const QString &projectNumber,
                          const QVector<PhotoExportItem> &items)
{
    if (items.isEmpty()) {
        prompter.information(QStringLiteral("出力する写真がありません。"));
        return;
    }
    const QString folder =
        prompter.chooseFolder(QStringLiteral("写真の出力先フォルダ"),
                              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (folder.isEmpty())
        return;
    if (!QFileInfo(folder).isDir()) {
        prompter.information(
            QStringLiteral("出力先のフォルダがありません。\n%1").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    QStringList existing;
    for (const QString &name : photoExportNames(projectNumber, items))
        if (QFileInfo::exists(QDir(folder).filePath(name)))
            existing << name;
    if (!existing.isEmpty()) {
        const QStringList shown = existing.mid(0, 5);
        if (!prompter.deleteQuestion(
                QStringLiteral("同じ名前のファイルがあります。上書きしますか？"), QString(),
                shown.join(QLatin1Char('\n'))
                    + (existing.size() > shown.size()
                           ? QStringLiteral("\nほか %1 件").arg(existing.size() - shown.size())
                           : QString())))
            return;
    }
    QProgressDialog progress(QStringLiteral("写真を出力しています…"), QStringLiteral("中止"), 0, int(items.size()),
                             parent);
    progress.setObjectName(QStringLiteral("dlg_PhotoProgress"));
    progress.setWindowTitle(Prompter::applicationTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    QString error;
    int written = 0;
    try {
        written = exportPhotos(
            folder, projectNumber, items,
            [&progress](int done) {
                progress.setValue(done);
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            },
            &error);
    } catch (const DbError &e) {
        error = e.text();
    }
    progress.close();
    if (!error.isEmpty()) {
        prompter.information(
            QStringLiteral("写真を出力できませんでした（%1 枚出力済み）。\n%2").arg(written).arg(error));
        return;
    }
    prompter.information(
        QStringLiteral("写真を %1 枚出力しました。\n%2").arg(written).arg(QDir::toNativeSeparators(folder)));
}

QString photoFileFilter()
{
    return QStringLiteral(
        "写真 (*.jpg *.jpeg *.png *.heic *.heif *.JPG *.JPEG *.PNG *.HEIC *.HEIF);;すべてのファイル (*)");
}
