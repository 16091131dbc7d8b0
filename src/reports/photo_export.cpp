#include "reports/photo_export.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

QStringList photoExportNames(const QString &projectNumber, const QVector<PhotoExportItem> &items)
{
    QString project = projectNumber.trimmed();
    project.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    QHash<QDate, int> perDay;
    QStringList names;
    for (const PhotoExportItem &item : items) {
        const int n = ++perDay[item.date];
        names << QStringLiteral("%1_%2_%3.%4")
                     .arg(item.date.toString(QStringLiteral("yyyyMMdd")), project)
                     .arg(n)
                     .arg(photoExtension(item.format));
    }
    return names;
}

int exportPhotos(const QString &folder, const QString &projectNumber, const QVector<PhotoExportItem> &items,
                 const std::function<bool(int)> &progress, QString *error)
{
    const QStringList names = photoExportNames(projectNumber, items);
    const QDir dir(folder);
    int written = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (progress && !progress(written))
            break;
        const QString path = dir.filePath(names.at(i));
        const QByteArray bytes = items.at(i).bytes();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            if (error)
                *error = QStringLiteral("%1\n詳細: %2").arg(QDir::toNativeSeparators(path), file.errorString());
            return written;
        }
        ++written;
    }
    if (progress)
        progress(written);
    return written;
}
