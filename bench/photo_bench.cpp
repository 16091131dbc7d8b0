// Times the site photos: a report with 30 photos opened as the editor opens it (thumbnails only)
// against the same report without them, an add of 50 photos of about 5 MB each (read, checked,
// decoded and scaled on the worker threads the editor uses), and the other operations of a
// project before and after it holds 10,000 photos.
//
//   sitelog_photo_bench [--runs R]
//
// Works on a sample database of its own (1 year, 3 sites) in a temporary folder.

#include "db/data_module.h"
#include "db/db.h"
#include "app/demo_data.h"
#include "projects/project_store.h"
#include "reports/detail_families.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_row_store.h"
#include "reports/photo_actions.h"
#include "reports/photo_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double fastest(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// What the editor reads when it opens a report, photos aside.
void loadReport(const QSqlDatabase &db, int id, const QString &project)
{
    reportFingerprint(db, id);
    readReport(db, id);
    for (const DetailTable &t : detailTables())
        if (detailRowsExist(db, t.family, id))
            selectDetailRows(db, t.family, id, project);
}

// A photo-like JPEG of `size` pixels and at most about `megabytes`: smooth shades with noise, as a
// camera's are.
QByteArray cameraJpeg(const QSize &size, double megabytes, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(48));
            line[x] = qRgb((x / 16 + n) & 255, (y / 12 + n) & 255, ((x + y) / 20 + n) & 255);
        }
    }
    QByteArray best;
    for (int quality = 95; quality >= 40; quality -= 5) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "JPEG", quality);
        best = bytes;
        if (bytes.size() <= megabytes * 1024 * 1024)
            break;
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--runs")));
    const int runs = at >= 0 ? std::max(1, args.value(at + 1).toInt()) : 5;

    QTemporaryDir dir;
    DbSettings settings{dir.filePath(QStringLiteral("photos.db")), QStringLiteral("KTB7390")};
    DemoOptions demo;
    demo.lastDay = QDate(2026, 6, 30);
    createDemoDatabase(settings, demo);
    DataModule module(settings);
    module.open();
    const QSqlDatabase db = module.db();

    const QString project = HyoushiShow(db, true).value(0).value(0).toString();
    const QVector<Report> reports = selectReports(db, project, SortByDate);
    const Report newest = reports.first();
    std::printf("database: 1 year, 3 sites; project %s with %d reports\n\n", qPrintable(project),
                int(reports.size()));

    // ---- 50 photos of about 5 MB added
    const QByteArray big = cameraJpeg(QSize(4000, 3000), 5.0, 1);
    QStringList paths;
    for (int i = 0; i < 50; ++i) {
        QByteArray bytes = big;
        bytes.insert(2,
                     QByteArray("\xFF\xFE\x00\x06", 4) + QByteArray::number(1000 + i));  // a comment: another hash
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        paths << path;
    }
    QVector<PhotoLoad> loads;
    const double addMs = fastest(std::min(runs, 3), [&] {
        bool cancelled = false;
        loads = loadPhotoFiles(nullptr, paths, &cancelled);
    });
    int refused = 0;
    for (const PhotoLoad &l : loads)
        refused += l.photo ? 0 : 1;
    std::printf("add 50 photos of %.1f MB (read, checked, EXIF, decoded scaled, thumbnail): %.0f ms, %d refused\n",
                big.size() / 1048576.0, addMs, refused);

    // ---- a report with 30 photos opened
    const double without = fastest(runs * 4, [&] { loadReport(db, newest.NikkeiID, project); });
    QVector<ReportPhoto> thirty;
    for (int i = 0; i < 30; ++i)
        thirty << reportPhotoFrom(*loads.at(i).photo);
    saveReport(db, newest, {}, QByteArray(), {}, &thirty);
    const double with = fastest(runs * 4, [&] {
        loadReport(db, newest.NikkeiID, project);
        readReportPhotos(db, newest.NikkeiID);
    });
    std::printf("open a report as the editor does: without photos %.2f ms, with 30 photos (thumbnails) %.2f ms: "
                "%+.2f ms\n",
                without, with, with - without);

    // ---- the project's other operations before and after 10,000 photos
    struct Op {
        const char *name;
        std::function<void()> run;
    };
    const Report older = reports.at(reports.size() / 2);
    const std::vector<Op> ops = {
        {"project list", [&] { HyoushiShow(db, true); }},
        {"report list of the project", [&] { selectReports(db, project, SortByDate); }},
        {"a report without photos opened", [&] { loadReport(db, older.NikkeiID, project); }},
        {"that report saved", [&] { saveReport(db, older, {}); }},
    };
    std::vector<double> before;
    for (const Op &op : ops)
        before.push_back(fastest(runs, op.run));
    {
        // 10,000 photos of 64 KB over the project's reports (small, so the file stays small; the
        // table's rows and pages are what other operations could feel).
        Transaction tx(db);
        const QByteArray bytes = cameraJpeg(QSize(320, 240), 0.06, 2);
        const QByteArray thumb = loads.first().photo->thumbnail;
        for (int i = 0; i < 10000; ++i) {
            const Report &r = reports.at(i % reports.size());
            runQuery(db,
                     QStringLiteral(
                         "INSERT INTO T_ReportPhoto (NikkeiID, ExecutionManagementNumber, WorkingDate, SortOrder,"
                         " Caption, TakenAt, FileName, ImageFormat, FileSize, ContentHash, Thumbnail, ImageData)"
                         " VALUES (?, ?, ?, ?, '', '', '', 'jpg', ?, ?, ?, ?)"),
                     {r.NikkeiID, project, r.WorkingDate, 100 + i, qint64(bytes.size()), QString::number(i), thumb,
                      bytes});
        }
        tx.commit();
    }
    std::printf("\nwith 10,000 photos in the project (file %.0f MB):\n",
                QFileInfo(settings.path).size() / 1048576.0);
    for (size_t i = 0; i < ops.size(); ++i)
        std::printf("  %-34s before %7.2f ms, after %7.2f ms\n", ops[i].name, before[i],
                    fastest(runs, ops[i].run));
    return 0;
}
