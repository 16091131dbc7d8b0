// Reads a report's photos back through the office's photo store, for the browser test: one line
// per photo with its format, caption, file size, whether its bytes match its hash and decode, and
// its thumbnail's size. Arguments: project number, date (yyyy-MM-dd); the database is SITELOG_DB.
#include "db/data_module.h"
#include "db/db.h"
#include "reports/photo_store.h"
#include "reports/report_store.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: photo_readback PROJECT yyyy-MM-dd\n");
        return 2;
    }
    try {
        DataModule module(DbSettings::fromEnvironment(app.applicationDirPath()), QStringLiteral("readback"));
        module.open();
        const QDate day = QDate::fromString(args.at(2), Qt::ISODate);
        for (const Report &r : selectReports(module.db(), args.at(1), SortByDate)) {
            if (r.WorkingDate != day)
                continue;
            for (const ReportPhoto &p : readReportPhotos(module.db(), r.NikkeiID)) {
                const QByteArray bytes = readPhotoBytes(module.db(), r.NikkeiID, p.hash);
                const QImage image = decodePhoto(bytes);
                QImage thumb;
                thumb.loadFromData(p.thumbnail, "JPEG");
                std::printf("%s\t%s\t%lld\t%s\t%dx%d\t%dx%d\n", photoExtension(p.format).toUtf8().constData(),
                            p.caption.toUtf8().constData(), static_cast<long long>(p.size),
                            photoHash(bytes) == p.hash ? "hash-ok" : "hash-wrong", image.width(), image.height(),
                            thumb.width(), thumb.height());
            }
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    return 0;
}
