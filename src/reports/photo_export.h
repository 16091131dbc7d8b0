#pragma once
// Writing site photos into a folder the user chose, each under the name
// yyyyMMdd_<project>_<n>.<ext> (n counts the photos of that day from 1) with its bytes unchanged.

#include "reports/photo_image.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

struct PhotoExportItem {
    QDate date;
    PhotoFormat format = PhotoFormat::Unknown;
    // Gives the photo's bytes when it is written (read one at a time, so a long period never
    // holds all of them). Throws DbError.
    std::function<QByteArray()> bytes;
};

// The file names of the items in order: the day, the project (characters a file name cannot hold
// replaced by "_"), the photo's number on that day, the format's extension.
QStringList photoExportNames(const QString &projectNumber, const QVector<PhotoExportItem> &items);

// Writes the items into `folder` under those names, each through a temporary file, replacing a
// file of the same name. `progress` gets the number written so far and answers whether to go
// on. Returns how many were written; on failure `error` names the file and what went wrong, and the
// files written before it stay. Throws DbError when reading a photo fails.
int exportPhotos(const QString &folder, const QString &projectNumber, const QVector<PhotoExportItem> &items,
                 const std::function<bool(int)> &progress, QString *error);
