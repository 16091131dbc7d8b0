#pragma once
// What the editor's photo page and the report list's photo sheet window share: work on many
// photos run on worker threads behind a progress window with 中止, the photo sheet's preview and
// the export to a folder.

#include "printing/photo_sheet.h"
#include "reports/photo_export.h"
#include "reports/photo_image.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Prompter;
class QWidget;

// Runs task(0) ... task(count - 1) on worker threads while the window keeps painting; a progress
// window with 中止 shows when it takes longer than a moment. False when the user cancelled (the
// tasks not yet begun are not run; those running finish).
// `prepare(i)`, when given, runs on the window's thread just before task i is handed out (to read
// what the task needs from the database, which only that thread may use).
bool runWithProgress(QWidget *parent, const QString &label, int count, const std::function<void(int)> &task,
                     const std::function<void(int)> &prepare = {});

// Reads and prepares photo files on worker threads. Empty with `cancelled` set when the user
// cancelled.
QVector<PhotoLoad> loadPhotoFiles(QWidget *parent, const QStringList &paths, bool *cancelled);

// A photo of a sheet before its image is decoded: the facts, and where its bytes come from (read on
// the window's thread, decoded on a worker).
struct PhotoSheetSource {
    PhotoSheetEntry entry;  // without image
    std::function<QByteArray()> bytes;
};

// Decodes the photos (behind progress, cancellable) and shows the sheet in the print preview with
// PDF保存. `pdfName` is the file name offered. Says so when there is no photo.
void showPhotoSheet(QWidget *parent, Prompter &prompter, const QVector<PhotoSheetSource> &photos,
                    const QString &pdfName);

// Asks for a folder and writes the photos there (yyyyMMdd_<project>_<n>.<ext>), asking before
// files of the same names are replaced; tells the user how many were written, or what failed.
void exportPhotosToFolder(QWidget *parent, Prompter &prompter, const QString &projectNumber,
                          const QVector<PhotoExportItem> &items);

// The file filter of the add dialog.
QString photoFileFilter();
