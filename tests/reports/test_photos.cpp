// Site photos: reading the formats upright with their time, refusals, storing them with the report
// (and nothing on failure), deletion with the report and the project, the editor's 写真 page, the
// export to a folder.

#include "editor_fixture.h"
#include "support/fault_injector.h"
#include "support/photo_fixtures.h"
#include "support/polling.h"

#include "db/photo_schema.h"
#include "db/schema.h"
#include "projects/project_store.h"
#include "reports/photo_export.h"
#include "reports/photo_page.h"
#include "reports/photo_store.h"
#include "reports/photo_viewer.h"
#include "reports/report_list_window.h"
#include "reports/report_save_store.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace photo_fixtures;

namespace {
// Loose bounds rather than exact colours, so a pixel still counts as blue after lossy JPEG or HEIC
// encoding has shifted its channel values.
bool blueish(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 100;
}
bool redish(QRgb c)
{
    return qRed(c) > 150 && qBlue(c) < 100;
}
}  // namespace

// Each format is made from the same picture with orientation 6 and a fixed EXIF time. The test
// checks that the format is told from the content, that the time comes from the metadata, and that
// the stored bytes are the file's own, with the turn applied only when decoding.
TEST(PhotoImage, EachFormatIsReadUprightWithItsTimeTaken)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        PhotoFormat format;
    } cases[] = {{"a.jpg", PhotoFormat::Jpeg}, {"b.png", PhotoFormat::Png}, {"c.heic", PhotoFormat::Heic}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Orientation 6 is the EXIF value under which a 60×30 stored picture must be shown turned
        // a quarter clockwise, to 30×60, as the checks below expect.
        const QString path = makePhoto(QDir(dir.path()), QString::fromLatin1(c.name), 6);
        ASSERT_FALSE(path.isEmpty());
        const PhotoLoad load = loadPhotoFile(path);
        ASSERT_TRUE(load.photo) << load.refusal.toStdString();
        EXPECT_EQ(load.photo->format, c.format);
        EXPECT_EQ(load.photo->takenAt, QDateTime(QDate(2024, 5, 7), QTime(10, 11, 12)));
        // False because the time came from the photo's own metadata. The next test shows a file
        // without one, where this flag is true.
        EXPECT_FALSE(load.photo->takenFromFile);
        EXPECT_EQ(load.photo->hash, photoHash(readAll(path)));
        // Since the bytes are untouched, the hash of the loaded photo equals the hash of the file
        // on disk, so the same file added twice can be recognised.
        EXPECT_EQ(load.photo->bytes, readAll(path)) << "kept as the file holds it";

        // Stored 60×30 lying on its side: shown 30×60 with the blue part on top.
        const QImage full = decodePhoto(load.photo->bytes);
        ASSERT_FALSE(full.isNull());
        EXPECT_EQ(full.size(), QSize(30, 60));
        // In the upright 30×60 image, (15, 3) is near the top centre and (15, 56) near the bottom
        // centre. Blue above red proves the quarter turn went the right way and was not mirrored.
        EXPECT_TRUE(blueish(full.pixel(15, 3)));
        EXPECT_TRUE(redish(full.pixel(15, 56)));
        QImage thumb;
        // The thumbnail is JPEG whatever the source format. Taller than wide with blue at the top
        // means it was made from the upright image, not from the stored bytes as they lie.
        ASSERT_TRUE(thumb.loadFromData(load.photo->thumbnail, "JPEG"));
        EXPECT_GT(thumb.height(), thumb.width());
        EXPECT_TRUE(blueish(thumb.pixel(thumb.width() / 2, 2)));
    }
}

TEST(PhotoImage, EveryOrientationTurnsUprightAndNoExifMeansTheFilesTime)
{
    QTemporaryDir dir;
    // Where the blue stripe (stored on the left) shows once upright.
    const struct {
        int orientation;
        QSize size;
        QPoint blue;
    } cases[] = {{1, {60, 30}, {3, 15}},  {2, {60, 30}, {56, 15}}, {3, {60, 30}, {56, 15}},
                 {4, {60, 30}, {3, 15}},  {5, {30, 60}, {15, 3}},  {6, {30, 60}, {15, 3}},
                 {7, {30, 60}, {15, 56}}, {8, {30, 60}, {15, 56}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path =
            makePhoto(QDir(dir.path()), QStringLiteral("o%1.jpg").arg(c.orientation), c.orientation);
        const QImage image = decodePhoto(readAll(path));
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(blueish(image.pixel(c.blue)));
    }

    // Orientation 0 makes a PNG without metadata, so there is no taken time. The time falls back
    // to the file's last-modified time, compared within one second to allow for coarse file-system
    // timestamps.
    const QString plain = makePhoto(QDir(dir.path()), QStringLiteral("plain.png"), 0);
    const PhotoLoad load = loadPhotoFile(plain);
    ASSERT_TRUE(load.photo);
    EXPECT_TRUE(load.photo->takenFromFile);
    const QDateTime fileTime = QFileInfo(plain).lastModified();
    EXPECT_LE(qAbs(load.photo->takenAt.secsTo(fileTime)), 1);
    // The true flag marks a time taken from the file, and the text then ends with a note saying
    // so, which tells a viewer it is not when the picture was taken.
    EXPECT_TRUE(photoTimeText(load.photo->takenAt, true).endsWith(QStringLiteral("（ファイルの日時）")));
}

TEST(PhotoImage, FilesThatAreNoPhotoTooLargeOrBrokenAreRefusedByName)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Three refusals, each of them named in the message: a text file, a JPEG whose data is
    // garbage, and a file over the size limit.
    writeAll(d.filePath(QStringLiteral("memo.txt")), "not a picture");
    QByteArray broken = readAll(makePhoto(d, QStringLiteral("src.jpg")));
    // The first four bytes are kept, so the file still starts like a JPEG. It is therefore refused
    // as broken, not as something that is no photo.
    broken = broken.left(4) + QByteArray(400, 'x');
    writeAll(d.filePath(QStringLiteral("broken.jpg")), broken);
    {
        QFile big(d.filePath(QStringLiteral("huge.jpg")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("\xFF\xD8\xFF\xE0");
        // Only four bytes are written and the file is extended past MaxPhotoBytes. The refusal,
        // which shows the size as 30.0 MB, must come from the file size before any reading.
        big.resize(MaxPhotoBytes + 1);  // sparse: nothing read, the size alone refuses it
    }
    const struct {
        const char *file;
        QString says;
    } cases[] = {
        {"memo.txt", QStringLiteral("「memo.txt」は写真（JPEG、PNG、HEIC）ではありません。")},
        {"broken.jpg", QStringLiteral("「broken.jpg」は壊れているため読めません。")},
        {"huge.jpg", QStringLiteral("「huge.jpg」は大きすぎます（30.0 MB）。30 MB までの写真を追加できます。")}};
    for (const auto &c : cases) {
        const PhotoLoad load = loadPhotoFile(d.filePath(QString::fromLatin1(c.file)));
        EXPECT_FALSE(load.photo) << c.file;
        // startsWith, because the refusal may carry more text after the file's own sentence.
        EXPECT_TRUE(load.refusal.startsWith(c.says)) << load.refusal.toStdString();
    }
}

// A picture's claimed size is read from its header: a small file that claims a huge picture is
// refused before it is decoded, and a file cut short is refused although a decoder would fill the
// rest grey.
TEST(PhotoImage, PixelBombsAndCutFilesAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QByteArray jpeg = readAll(makePhoto(d, QStringLiteral("a.jpg")));
    const QByteArray png = readAll(makePhoto(d, QStringLiteral("b.png")));
    const QByteArray heic = readAll(makePhoto(d, QStringLiteral("c.heic")));
    ASSERT_FALSE(jpeg.isEmpty() || png.isEmpty() || heic.isEmpty());
    // The same small files, their headers claiming another size.
    auto pngSized = [&](quint32 w, quint32 h) {
        QByteArray b = png;
        b.replace(16, 8, be32(w) + be32(h));
        return b.left(29) + be32(crc32(b.mid(12, 17))) + b.mid(33);
    };
    // In a baseline JPEG's SOF0 segment (FF C0), the 2-byte length and 1-byte precision are
    // followed by the height and then the width, big-endian, at marker offsets 5–8.
    auto jpegSized = [&](quint16 w, quint16 h) {
        QByteArray b = jpeg;
        const qsizetype sof = b.indexOf("\xFF\xC0");
        b[sof + 5] = char(h >> 8), b[sof + 6] = char(h & 0xFF), b[sof + 7] = char(w >> 8),
                b[sof + 8] = char(w & 0xFF);
        return b;
    };
    // A HEIC 'ispe' box holds, after its type, 4 bytes of version and flags and then a 32-bit
    // width and height, hence offset 8. Every such box is rewritten, so no picture in the file
    // still claims the small size.
    auto heicSized = [&](quint32 w, quint32 h) {
        QByteArray b = heic;
        for (qsizetype ispe = b.indexOf("ispe"); ispe >= 0; ispe = b.indexOf("ispe", ispe + 4))
            b.replace(ispe + 8, 8, be32(w) + be32(h));
        return b;
    };
    const QString tooMany = QStringLiteral("画素数が多すぎます");
    const QString cut = QStringLiteral("途中で切れているため読めません");
    const struct {
        const char *name;
        QByteArray bytes;
        // An empty expectation means the bytes must load; any other text must appear in the
        // refusal.
        QString says;  // empty: stored
    } cases[] = {
        {"bomb.png", pngSized(20000, 20000), tooMany},
        {"bomb.jpg", jpegSized(20000, 20000), tooMany},
        {"bomb.heic", heicSized(8000, 8000), tooMany},
        {"cut.jpg", jpeg.chopped(8), cut},  // in the middle of its picture data
        {"cut.png", png.left(png.size() - 20), cut},
        {"whole.jpg", jpeg, QString()},
        {"whole.png", png, QString()},
        {"whole.heic", heic, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No file time is passed, so these cases rely only on the bytes and the name.
        const PhotoLoad load = photoFromBytes(c.bytes, QString::fromLatin1(c.name), QDateTime());
        if (c.says.isEmpty()) {
            EXPECT_TRUE(load.photo) << load.refusal.toStdString();
            continue;
        }
        EXPECT_FALSE(load.photo);
        EXPECT_TRUE(load.refusal.startsWith(QStringLiteral("「%1」").arg(QLatin1String(c.name))));
        EXPECT_TRUE(load.refusal.contains(c.says)) << load.refusal.toStdString();
        if (c.says == tooMany) {
            // decodePhoto checks the header size as well, so a picture stored before the check
            // came in still cannot make the viewer or the printout allocate a huge image.
            EXPECT_TRUE(decodePhoto(c.bytes).isNull()) << "the viewer and the printout do not decode it either";
        }
    }
    // A phone's 50 megapixels are not too many (this one is refused only because its data is a
    // small picture's).
    const PhotoLoad phone = photoFromBytes(pngSized(8160, 6120), QStringLiteral("p.png"), QDateTime());
    EXPECT_EQ(photoDimensions(pngSized(8160, 6120), PhotoFormat::Png), QSize(8160, 6120));
    EXPECT_FALSE(phone.refusal.contains(tooMany)) << phone.refusal.toStdString();
}

class PhotoStoreTest : public ReportFixture {
protected:
    QTemporaryDir dir;

    // Each caller passes a different shift, and the tests treat the results as different photos
    // with different hashes. All of them get orientation 6 and the same EXIF time.
    ReportPhoto photo(const QString &name, int shift, const QString &caption = QString())
    {
        const PhotoLoad load = loadPhotoFile(makePhoto(QDir(dir.path()), name, 6, "2024:05:07 10:11:12", shift));
        EXPECT_TRUE(load.photo) << load.refusal.toStdString();
        ReportPhoto p = reportPhotoFrom(*load.photo);
        p.caption = caption;
        return p;
    }
    Report report(int id) { return *readReport(db(), id); }
    int photoRows(const QString &where, const QVariantList &values)
    {
        return tdb.scalar(QStringLiteral("SELECT count(*) FROM T_ReportPhoto WHERE ") + where, values).toInt();
    }
};

TEST_F(PhotoStoreTest, SavedWithTheReportInOrderThenReorderedCaptionedAndRemoved)
{
    const int id = addReport(QStringLiteral("P1"), QDate(2024, 5, 7), QStringLiteral("土工"));
    const ReportPhoto a = photo(QStringLiteral("a.jpg"), 0, QStringLiteral("掘削前")),
                      b = photo(QStringLiteral("b.png"), 10, QStringLiteral("掘削中")),
                      c = photo(QStringLiteral("c.heic"), 20);
    QVector<ReportPhoto> photos{a, b, c};
    // The photo list is passed by pointer alongside the report. The stored order is the list's
    // order, as the index checks below show.
    saveReport(db(), report(id), {}, QByteArray(), {}, &photos);

    QVector<ReportPhoto> stored = readReportPhotos(db(), id);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].caption, QStringLiteral("掘削前"));
    EXPECT_EQ(stored[1].format, PhotoFormat::Png);
    EXPECT_EQ(stored[2].format, PhotoFormat::Heic);
    // readReportPhotos fills only thumbnails; full bytes come one photo at a time from
    // readPhotoBytes, by report id and hash.
    EXPECT_TRUE(stored[0].bytes.isEmpty()) << "opening reads thumbnails only";
    EXPECT_FALSE(stored[0].thumbnail.isEmpty());
    EXPECT_EQ(readPhotoBytes(db(), id, b.hash), b.bytes);
    EXPECT_EQ(countReportPhotos(db(), id), 3);

    // Reordered, one recaptioned, one removed: the stored ones keep their bytes.
    stored[2].caption = QStringLiteral("埋戻し");
    // A stored photo flagged removed in the saved list is deleted by the save. The new order is c
    // then a.
    stored[1].removed = true;
    QVector<ReportPhoto> again{stored[2], stored[0], stored[1]};
    saveReport(db(), report(id), {}, QByteArray(), {}, &again);
    stored = readReportPhotos(db(), id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].hash, c.hash);
    EXPECT_EQ(stored[0].caption, QStringLiteral("埋戻し"));
    EXPECT_EQ(stored[1].hash, a.hash);
    EXPECT_EQ(readPhotoBytes(db(), id, a.hash), a.bytes);
    EXPECT_TRUE(readPhotoBytes(db(), id, b.hash).isEmpty());

    // A photo a colleague stored meanwhile (not in the list saved here) stays.
    QVector<ReportPhoto> colleague{stored[0], stored[1], photo(QStringLiteral("d.jpg"), 30)};
    saveReport(db(), report(id), {}, QByteArray(), {}, &colleague);
    saveReport(db(), report(id), {}, QByteArray(), {}, &again);
    EXPECT_EQ(countReportPhotos(db(), id), 3);
}

TEST_F(PhotoStoreTest, AFailingPhotoInsertLeavesTheReportAsItWas)
{
    const int id = addReport(QStringLiteral("P1"), QDate(2024, 5, 7), QStringLiteral("土工"));
    QVector<ReportPhoto> first{photo(QStringLiteral("a.jpg"), 0)};
    saveReport(db(), report(id), {}, QByteArray(), {}, &first);
    // A snapshot of the whole database, taken before the failing save, to show afterwards that
    // nothing of it stayed.
    const QString before = snapshot();

    Report changed = report(id);
    changed.InputMan = QStringLiteral("別の人");
    QVector<ReportPhoto> photos = readReportPhotos(db(), id);
    photos << photo(QStringLiteral("b.jpg"), 10) << photo(QStringLiteral("c.jpg"), 20);
    {
        // Two new photos and a changed InputMan go in one save. The injector makes an insert into
        // the photo table fail, and everything after this block requires the whole save to be
        // undone.
        FaultInjector fault(db(), PhotoTable, FaultInjector::Kind::Insert, 2);
        try {
            saveReport(db(), changed, {}, QByteArray(), {}, &photos);
            ADD_FAILURE() << "the save went through";
        } catch (const DbError &e) {
            // The engine's reason, without a table's name in front of it.
            EXPECT_TRUE(e.text().contains(FaultInjector::message())) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(PhotoTable + QLatin1Char(':'))) << e.text().toStdString();
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(countReportPhotos(db(), id), 1);
    // The value the report was created with: the changed InputMan was rolled back with the photos.
    EXPECT_EQ(report(id).InputMan, QStringLiteral("記入者"));
}

TEST_F(PhotoStoreTest, PhotosGoWithTheirReportAndWithTheirProject)
{
    tdb.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('P1')"));
    tdb.exec(QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber) VALUES ('P2')"));
    const int one = addReport(QStringLiteral("P1"), QDate(2024, 5, 7));
    const int two = addReport(QStringLiteral("P1"), QDate(2024, 5, 8));
    const int other = addReport(QStringLiteral("P2"), QDate(2024, 5, 8));
    QVector<ReportPhoto> pa{photo(QStringLiteral("a.jpg"), 0), photo(QStringLiteral("b.jpg"), 10)};
    QVector<ReportPhoto> pb{photo(QStringLiteral("c.jpg"), 20)};
    saveReport(db(), report(one), {}, QByteArray(), {}, &pa);
    saveReport(db(), report(two), {}, QByteArray(), {}, &pb);
    saveReport(db(), report(other), {}, QByteArray(), {}, &pa);  // the same photos in another report are stored again
    // Three: two from the first report and one from the second. The report of P2 is counted under
    // its own project.
    EXPECT_EQ(countProjectPhotos(db(), QStringLiteral("P1")), 3);

    deleteReportWithDetails(db(), one);
    EXPECT_EQ(countReportPhotos(db(), one), 0);
    // Deleting the first report takes its two photos, leaving the second report's one.
    EXPECT_EQ(countProjectPhotos(db(), QStringLiteral("P1")), 1);

    // Deleting project P1 removes its remaining photos, while P2's two copies of the same photos
    // stay.
    HyoushiDelete(db(), QStringLiteral("P1"));
    EXPECT_EQ(countProjectPhotos(db(), QStringLiteral("P1")), 0);
    EXPECT_EQ(countReportPhotos(db(), other), 2) << "another project's photos stay";
}

TEST_F(PhotoStoreTest, APeriodListsItsReportsPhotosByDayAndExportKeepsTheBytes)
{
    const int d7 = addReport(QStringLiteral("P1"), QDate(2024, 5, 7), QStringLiteral("土工"));
    const int d9 = addReport(QStringLiteral("P1"), QDate(2024, 5, 9));
    const int d12 = addReport(QStringLiteral("P1"), QDate(2024, 5, 12));
    QVector<ReportPhoto> p7{photo(QStringLiteral("a.jpg"), 0), photo(QStringLiteral("b.png"), 10)};
    QVector<ReportPhoto> p9{photo(QStringLiteral("c.heic"), 20)};
    QVector<ReportPhoto> p12{photo(QStringLiteral("d.jpg"), 30)};
    // Saved out of date order, so the ordering checked below must come from the working date and
    // the position in the report, not from the insertion order.
    saveReport(db(), report(d9), {}, QByteArray(), {}, &p9);
    saveReport(db(), report(d7), {}, QByteArray(), {}, &p7);
    saveReport(db(), report(d12), {}, QByteArray(), {}, &p12);

    // The period is 5/7 to 5/9 inclusive, so the 5/12 photo is left out: three photos, the two of
    // 5/7 in their saved order, then 5/9.
    const QVector<PeriodPhoto> period =
        selectPeriodPhotos(db(), QStringLiteral("P1"), QDate(2024, 5, 7), QDate(2024, 5, 9));
    ASSERT_EQ(period.size(), 3);
    EXPECT_EQ(period[0].photo.hash, p7[0].hash);
    EXPECT_EQ(period[0].kousyu, QStringLiteral("土工"));
    EXPECT_EQ(period[1].photo.hash, p7[1].hash);
    EXPECT_EQ(period[2].workingDate, QDate(2024, 5, 9));

    QVector<PhotoExportItem> items;
    for (const PeriodPhoto &p : period) {
        const int id = p.nikkeiId;
        const QString hash = p.photo.hash;
        // Each item reads its bytes only when the export writes it, so the period list never holds
        // the full photos.
        items << PhotoExportItem{p.workingDate, p.photo.format,
                                 [this, id, hash] { return readPhotoBytes(db(), id, hash); }};
    }
    QTemporaryDir out;
    QString error;
    // Names are yyyyMMdd, then the key with '/' made '_', then the photo's number within its day,
    // starting at 1 for each day, then the format's extension.
    EXPECT_EQ(exportPhotos(out.path(), QStringLiteral("K/01"), items, {}, &error), 3) << error.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("20240507_K_01_1.jpg"), QStringLiteral("20240507_K_01_2.png"),
                           QStringLiteral("20240509_K_01_1.heic")}));
    EXPECT_EQ(readAll(QDir(out.path()).filePath(QStringLiteral("20240509_K_01_1.heic"))), p9[0].bytes);

    // A folder that cannot be written says which file failed; nothing half-written stays.
    EXPECT_EQ(exportPhotos(out.path() + QStringLiteral("/missing"), QStringLiteral("K"), items, {}, &error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("20240507_K_1.jpg"))) << error.toStdString();
}

TEST_F(PhotoStoreTest, AnOlderDatabaseGetsThePhotoTableWhenOpened)
{
    tdb.exec(QStringLiteral("DROP TABLE T_ReportPhoto"));
    // As a database of an earlier version opened afresh: the connection forgets the tables it found.
    forgetKeptStatements(db());
    ASSERT_FALSE(photoTableExists(db()));
    EXPECT_TRUE(readReportPhotos(db(), 1).isEmpty()) << "without the table a report simply has no photos";
    EXPECT_EQ(countProjectPhotos(db(), QStringLiteral("P1")), 0);
    {
        DataModule again(tdb.settings(), QStringLiteral("photo_upgrade"));
        again.open();
        // On the server the office PCs' role may not create tables: it works on without photos,
        // and the table comes when the owner opens the database.
        EXPECT_EQ(photoTableExists(again.db()), !testsOnServer());
    }
    if (testsOnServer())
        upgradeSchema(ownerConnection(db()));
    EXPECT_TRUE(photoTableExists(db()));
}

// ---- the editor's page

class PhotoPageTest : public EditorFixture {
protected:
    QTemporaryDir dir;
    PhotoPage *page() const { return child<PhotoPage>("tab_Photos"); }
    QTabWidget *pages() const { return child<QTabWidget>("pgc_ConstructionSitelog"); }
    // Defaults to orientation 6 and a fixed EXIF time, so captions and the delete question show
    // 2024/05/07 10:11.
    QString path(const QString &name, int shift = 0, int orientation = 6)
    {
        return makePhoto(QDir(dir.path()), name, orientation, "2024:05:07 10:11:12", shift);
    }
};

TEST_F(PhotoPageTest, AddedPhotosAreSavedWithTheReportAndShownWhenItOpensAgain)
{
    const int id = addFullReport(QDate(2024, 5, 7));
    open(id);
    EXPECT_EQ(pages()->tabText(pages()->indexOf(page())), QStringLiteral("写真"));
    writeAll(QDir(dir.path()).filePath(QStringLiteral("memo.txt")), "text");
    const QString a = path(QStringLiteral("a.jpg")), b = path(QStringLiteral("b.heic"), 10);
    // a.jpg is given twice and memo.txt is no photo. Both refusals come in one message, and only
    // a.jpg and b.heic go in.
    page()->addFiles({a, QDir(dir.path()).filePath(QStringLiteral("memo.txt")), b, a});
    // The refused ones are told by name in one message; the others go in.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains(QStringLiteral("「memo.txt」")));
    EXPECT_TRUE(
        prompter.messages()[0].contains(QStringLiteral("「a.jpg」と同じ写真がこの日報にすでにあります。")));
    QListWidget *list = page()->list();
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(page()->isChanged());
    // A non-zero icon size shows a thumbnail was made for the row.
    EXPECT_GT(list->item(0)->icon().availableSizes().value(0).height(), 0);

    // Editing an item's text sets that photo's caption. moveCurrent(-1) moves b.heic up to the
    // first place, which the stored order checks below.
    list->item(1)->setText(QStringLiteral("配筋検査"));
    list->setCurrentRow(1);
    page()->moveCurrent(-1);
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("正常に登録されました")});
    EXPECT_FALSE(page()->isChanged());

    const QVector<ReportPhoto> stored = readReportPhotos(db(), id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].caption, QStringLiteral("配筋検査"));
    EXPECT_EQ(stored[0].format, PhotoFormat::Heic);
    EXPECT_EQ(readPhotoBytes(db(), id, stored[1].hash), readAll(a));

    // Destroying the editor and opening again shows the list comes from the database, not from the
    // page's memory.
    editor.reset();
    open(id);
    ASSERT_EQ(page()->list()->count(), 2);
    EXPECT_EQ(page()->list()->item(0)->text(), QStringLiteral("配筋検査"));
}

TEST_F(PhotoPageTest, DeletingAsksNamingThePhotoAndNoKeepsIt)
{
    const int id = addFullReport(QDate(2024, 5, 7));
    open(id);
    page()->addFiles({path(QStringLiteral("a.jpg"))});
    page()->list()->item(0)->setText(QStringLiteral("着工前"));
    page()->list()->setCurrentRow(0);
    prompter.clear();
    prompter.answers.enqueue(false);
    click("bt_PhotoDelete");
    ASSERT_EQ(prompter.entries.size(), 1);
    EXPECT_EQ(prompter.entries[0].text, QStringLiteral("写真を削除しますか？"));
    // The detail names the photo by its caption and taken time to the minute, so the user knows
    // which one goes.
    EXPECT_TRUE(prompter.entries[0].detail.startsWith(QStringLiteral("削除する写真：着工前（2024/05/07 10:11）")))
        << prompter.entries[0].detail.toStdString();
    EXPECT_TRUE(prompter.entries[0].defaultNo);
    // Answered No: the photo stays on the page.
    EXPECT_EQ(page()->list()->count(), 1);

    prompter.answers.enqueue(true);
    click("bt_PhotoDelete");
    EXPECT_EQ(page()->list()->count(), 0);

    // A stored photo deleted on the page goes from the database with the report's save.
    page()->addFiles({path(QStringLiteral("b.jpg"), 9)});
    click("bt_Registration");
    ASSERT_EQ(countReportPhotos(db(), id), 1);
    page()->list()->setCurrentRow(0);
    prompter.answers.enqueue(true);
    click("bt_PhotoDelete");
    // Deleting on the page only marks the stored photo; the row goes with the next save.
    EXPECT_EQ(countReportPhotos(db(), id), 1) << "not before the report is saved";
    click("bt_Registration");
    EXPECT_EQ(countReportPhotos(db(), id), 0);
}

TEST_F(PhotoPageTest, PhotosComeInByPastingAndByDroppingFiles)
{
    const int id = addFullReport(QDate(2024, 5, 7));
    open(id);
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    QApplication::clipboard()->setImage(image);
    click("bt_PhotoPaste");
    ASSERT_EQ(page()->list()->count(), 1);
    // A pasted image has no file or metadata, so it is stored as PNG.
    ReportPhoto pasted = page()->photos().at(0);
    EXPECT_EQ(pasted.format, PhotoFormat::Png);
    EXPECT_TRUE(pasted.takenFromFile) << "an image without EXIF is marked with the time it came in";

    // Files dragged in from the file manager.
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path(QStringLiteral("a.jpg"))),
                   QUrl::fromLocalFile(path(QStringLiteral("b.png"), 9))});
    QWidget *viewport = page()->list()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EVENTUALLY_EQ(page()->list()->count(), 3);
    delete mime;
    // Index 1, right after the pasted image: the dropped files keep their order.
    EXPECT_EQ(page()->photos().at(1).fileName, QStringLiteral("a.jpg"));
}

TEST_F(PhotoPageTest, ADoubleClickShowsThePhotoLargeWithNextAndPrevious)
{
    const int id = addFullReport(QDate(2024, 5, 7));
    open(id);
    page()->addFiles({path(QStringLiteral("a.jpg")), path(QStringLiteral("b.heic"), 9)});
    click("bt_Registration");  // the second one is shown from the database
    QStringList seen;
    QTimer poll;
    // The viewer opens modal, so the double click blocks. A timer reads it while open, records the
    // caption with the image height, steps to the next photo, records whether Next is still
    // enabled, then closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *viewer = qobject_cast<PhotoViewer *>(QApplication::activeModalWidget());
        if (!viewer)
            return;
        seen << viewer->lb_Caption->text() + QStringLiteral("|")
                    + QString::number(viewer->img_Photo->pixmap().height());
        viewer->bt_Next->click();
        seen << viewer->lb_Caption->text() + QStringLiteral("|") + QString::number(viewer->bt_Next->isEnabled());
        viewer->accept();
    });
    poll.start(20);
    pages()->setCurrentWidget(page());
    QListWidget *list = page()->list();
    EXPECT_EVENTUALLY_TRUE(list->isVisible() && list->visualItemRect(list->item(0)).isValid());
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // A plain click first selects the item, the way a real double click arrives after a press and
    // release.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    poll.stop();
    ASSERT_EQ(seen.size(), 2);
    // The first entry must show a decoded image, a height other than 0. The second shows b.heic
    // read from the database, with Next disabled ("0") at the last photo.
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("1 / 2　a.jpg　2024/05/07 10:11|"))) << seen[0].toStdString();
    EXPECT_FALSE(seen[0].endsWith(QStringLiteral("|0")));
    EXPECT_EQ(seen[1], QStringLiteral("2 / 2　b.heic　2024/05/07 10:11|0"));
}

TEST(PhotoViewerWindow, FitsTheScreenAndPagesWithTheArrowsAndClosesWithCtrlW)
{
    const QImage photo = [] {
        QImage i(1600, 1200, QImage::Format_RGB32);
        i.fill(Qt::darkGreen);
        return i;
    }();
    // Three photos, starting at the first, with a loader and a caption function per index.
    PhotoViewer viewer(
        3, 0, [&](int) { return photo; }, [](int i) { return QStringLiteral("写真%1").arg(i + 1); });
    viewer.show();
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    // Whatever the screen, the whole window with its caption and buttons is on it.
    const QRect screen = viewer.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(viewer.frameGeometry())) << screen.width() << "x" << screen.height();
    for (QWidget *w : {static_cast<QWidget *>(viewer.lb_Caption), static_cast<QWidget *>(viewer.bt_Close)})
        EXPECT_TRUE(screen.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())));
    EXPECT_LE(viewer.img_Photo->pixmap().height(), viewer.img_Photo->height());

    QTest::keyClick(&viewer, Qt::Key_Right);
    QTest::keyClick(&viewer, Qt::Key_Right);
    // At index 2, the last, a further Right changes nothing, so the index ends at 2, not beyond.
    QTest::keyClick(&viewer, Qt::Key_Right);  // the last one stays
    EXPECT_EQ(viewer.current(), 2);
    QTest::keyClick(&viewer, Qt::Key_Left);
    EXPECT_EQ(viewer.lb_Caption->text(), QStringLiteral("2 / 3　写真2"));
    // Sent to a child button, Ctrl+W still closes the viewer, so the shortcut works for the whole
    // window.
    QTest::keyClick(viewer.bt_Next, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(viewer.isVisible());
}

TEST_F(PhotoPageTest, TheReportsPhotosAreExportedUnderTheirDayAndNumber)
{
    const int id = addFullReport(QDate(2024, 5, 7));
    open(id);
    const QString a = path(QStringLiteral("a.jpg")), b = path(QStringLiteral("b.heic"), 9);
    page()->addFiles({a, b});
    click("bt_Registration");
    editor.reset();
    open(id);  // stored photos: their bytes come from the database
    QTemporaryDir out;
    prompter.clear();
    // The prompter supplies the chosen folder in place of a folder dialog.
    prompter.files.enqueue(out.path());
    click("bt_PhotoExport");
    EXPECT_EQ(prompter.messages().value(0),
              QStringLiteral("写真を 2 枚出力しました。\n") + QDir::toNativeSeparators(out.path()));
    // The editor's export names files by the report's day and the project key, P1, numbered from
    // 1.
    EXPECT_EQ(readAll(QDir(out.path()).filePath(QStringLiteral("20240507_P1_1.jpg"))), readAll(a));
    EXPECT_EQ(readAll(QDir(out.path()).filePath(QStringLiteral("20240507_P1_2.heic"))), readAll(b));

    // Again into the same folder: replaced only after a question.
    prompter.clear();
    prompter.files.enqueue(out.path());
    click("bt_PhotoExport");
    ASSERT_EQ(prompter.questions(), QStringList{QStringLiteral("同じ名前のファイルがあります。上書きしますか？")});
    EXPECT_EQ(prompter.entries.last().detail, QStringLiteral("20240507_P1_1.jpg\n20240507_P1_2.heic"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << "answered No: nothing written";
}

// Deleting from the report list window must say how many photos go, and must leave the report of
// 5/6 untouched.
TEST_F(PhotoStoreTest, TheReportDeletionQuestionSaysHowManyPhotosGo)
{
    const int keep = addReport(QStringLiteral("P1"), QDate(2024, 5, 6));
    const int id = addReport(QStringLiteral("P1"), QDate(2024, 5, 7));
    QVector<ReportPhoto> photos{photo(QStringLiteral("a.jpg"), 0), photo(QStringLiteral("b.jpg"), 9)};
    saveReport(db(), report(id), {}, QByteArray(), {}, &photos);
    TF_NikkeiItiran w(db(), prompter, QStringLiteral("P1"), QStringLiteral("市道改良工事"),
                      QStringLiteral("山田建設"));
    w.show();
    // The window starts on the later report, 5/7, the one with the two photos.
    ASSERT_EQ(w.selectedNikkeiId(), QString::number(id));
    prompter.answers.enqueue(true);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("bt_DELETE")), Qt::LeftButton);
    ASSERT_FALSE(prompter.entries.isEmpty());
    EXPECT_EQ(prompter.entries[0].detail, QStringLiteral("削除する日報：2024/05/07\n写真 2 枚も削除されます。"));
    EXPECT_EQ(countReportPhotos(db(), id), 0);
    // Only the selected report went; the report of 5/6 still exists.
    EXPECT_EQ(reports(keep), 1);
}
