// Opening, refilling and saving a report send the engine a fixed number of statements, whatever the
// length of its lists and the number of its photos: on an office network every statement is a round
// trip to the server.

#include "editor_fixture.h"

#include "labour_check/day_booking_line.h"

#include "db/db.h"
#include "reports/photo_store.h"
#include "reports/report_save_store.h"
#include "support/polling.h"
#include "support/statement_counts.h"

#include <QBuffer>
#include <QImage>
#include <QTimer>

namespace {

// A small photo of its own colour (a JPEG of `side`×`side`), as the editor holds one just added.
ReportPhoto testPhoto(int seed, int side = 8)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 200, 50 + seed * 13 % 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    ReportPhoto p;
    p.bytes = jpeg;
    p.thumbnail = jpeg;
    p.hash = photoHash(jpeg);
    p.caption = QStringLiteral("写真%1").arg(seed);
    p.fileName = QStringLiteral("p%1.jpg").arg(seed);
    p.format = PhotoFormat::Jpeg;
    p.size = jpeg.size();
    p.takenAt = QDateTime(QDate(2024, 5, 7), QTime(10, 0).addSecs(seed));
    return p;
}

class RoundTrips : public EditorFixture {
protected:
    // A full report of P1 with `n` rows in each of its four lists, every worker a different one,
    // and `photos` photos.
    int reportWithRows(const QDate &date, int n, int photos = 0)
    {
        const int id = addFullReport(date);
        QVector<ReportPhoto> album;
        for (int i = 0; i < photos; ++i)
            album << testPhoto(id * 1000 + i);
        if (photos > 0)
            saveReportPhotos(db(), *readReport(db(), id), album);
        for (const DetailTable &t : detailTables())
            for (int romu = 1; romu <= n; ++romu) {
                QStringList columns{QStringLiteral("NikkeiID"), QStringLiteral("ExecutionManagementNumber"),
                                    QStringLiteral("WorkingDate"), QStringLiteral("RomuId")};
                QVariantList values{id, QStringLiteral("P1"), date, romu};
                if (t.columns.contains(QStringLiteral("Laborer"))) {
                    columns << QStringLiteral("Laborer");
                    values << QStringLiteral("作業員%1").arg(romu);
                }
                if (t.columns.contains(QStringLiteral("VendorName"))) {
                    columns << QStringLiteral("VendorName");
                    values << QStringLiteral("協力会社%1").arg(romu % 3);
                }
                QStringList marks;
                for (int i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                tdb.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(t.table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         values);
            }
        return id;
    }

    struct Counts {
        StatementCounts open, save, move;
    };

    // Until the window has done what it does after a load: the labour pages look up the workers'
    // days once the lists are in (at once), and the worker in the entry boxes after a pause. Each
    // is a pending timer of a labour page's line until it has run.
    void settle()
    {
        const auto pending = [&] {
            QCoreApplication::sendPostedEvents();  // what is queued may start a lookup
            for (const DayBookingLine *line : editor->findChildren<DayBookingLine *>())
                for (const QTimer *timer : line->findChildren<QTimer *>())
                    if (timer->isActive())
                        return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pending(); }, PollTimeoutMs)) << "the lookups never ran";
    }

    // The statements of opening the editor on the report `id`, of saving it with 登　録, and of
    // 翌日 to the report `next` with nothing changed (no save: the window's refill alone), the
    // second time round (the first prepares what the connection keeps).
    Counts countsOf(int id, int next)
    {
        Counts c;
        for (int round = 0; round < 2; ++round) {
            editor.reset();
            list = std::make_unique<ReportList>(db(), QStringLiteral("P1"));
            list->NikkeiShow();
            list->records().walkTo(QStringLiteral("NikkeiID"), QString::number(id));
            const StatementCounts beforeOpen = statementCounts(db());
            editor = std::make_unique<TF_Nippou>(db(), prompter, *list, QStringLiteral("山田建設"));
            editor->setWeatherIconFolder(icons.path());
            editor->show();
            settle();
            c.open = statementCounts(db()) - beforeOpen;
            prompter.clear();
            const StatementCounts beforeSave = statementCounts(db());
            click("bt_Registration");
            c.save = statementCounts(db()) - beforeSave;
            EXPECT_EQ(prompter.messages(), QStringList{"正常に登録されました"});
            settle();
            const StatementCounts beforeMove = statementCounts(db());
            click("bt_NextDay");
            settle();
            c.move = statementCounts(db()) - beforeMove;
            EXPECT_EQ(editor->nikkeiId(), QString::number(next));
        }
        return c;
    }
};

TEST_F(RoundTrips, OpeningSavingAndMovingTakeAsManyStatementsForFewRowsAndPhotosAsForMany)
{
    const int few = reportWithRows(QDate(2024, 5, 1), 2, 1);
    const int fewNext = reportWithRows(QDate(2024, 5, 2), 2, 2);
    // The file binds at most 999 values per statement (76 labour rows): longer lists take one
    // statement more per 76 rows there, where a statement costs no network. A server takes 5,000.
    const int rows = testsOnServer() ? 400 : 70;
    const int many = reportWithRows(QDate(2024, 5, 10), rows, 40);
    const int manyNext = reportWithRows(QDate(2024, 5, 11), rows, 40);
    const Counts a = countsOf(few, fewNext);
    const Counts b = countsOf(many, manyNext);
    std::printf("open: %s\nsave: %s\n翌日: %s\n", describe(a.open).c_str(), describe(a.save).c_str(),
                describe(a.move).c_str());
    EXPECT_EQ(a.open, b.open) << describe(a.open) << " / " << describe(b.open);
    EXPECT_EQ(a.save, b.save) << describe(a.save) << " / " << describe(b.save);
    EXPECT_EQ(a.move, b.move) << describe(a.move) << " / " << describe(b.move);
    // Kept statements: nothing is prepared or released again once the connection has them.
    EXPECT_EQ(a.open.prepared + a.save.prepared + a.move.prepared, 0)
        << describe(a.open) << " / " << describe(a.save) << " / " << describe(a.move);
    // Nothing is read twice: the window's refill is the report's load and what it shows beside
    // (who saved it, the cumulative quantity, the photos, the workers' days elsewhere).
    EXPECT_LE(a.move.roundTrips(), 11) << describe(a.move);
}

// A save that adds, reorders, recaptions and removes photos: the same statements for two photos as
// for forty, and every photo read back as it was given.
TEST_F(RoundTrips, PhotosOfASaveTakeAsManyStatementsForFewAsForMany)
{
    const auto countsFor = [&](const QDate &date, int photos) {
        const int id = addFullReport(date);
        const Report report = *readReport(db(), id);
        QVector<ReportPhoto> album;
        for (int i = 0; i < photos; ++i)
            album << testPhoto(id * 1000 + i);
        std::pair<StatementCounts, StatementCounts> c;
        const StatementCounts beforeAdd = statementCounts(db());
        EXPECT_EQ(saveReport(db(), report, {}, QByteArray(), {}, &album).outcome, SaveOutcome::Saved);
        c.first = statementCounts(db()) - beforeAdd;

        QVector<ReportPhoto> stored = readReportPhotos(db(), id);
        EXPECT_EQ(stored.size(), photos);
        for (int i = 0; i < stored.size() && i < photos; ++i) {
            EXPECT_EQ(stored[i].hash, album[i].hash);
            EXPECT_EQ(stored[i].caption, album[i].caption);
            EXPECT_EQ(stored[i].thumbnail, album[i].thumbnail);
            EXPECT_EQ(stored[i].takenAt, album[i].takenAt);
            EXPECT_EQ(stored[i].size, album[i].size);
            EXPECT_EQ(readPhotoBytes(db(), id, album[i].hash), album[i].bytes);
        }
        // Backwards, every caption changed, every other photo removed, on another day.
        std::reverse(stored.begin(), stored.end());
        QStringList expected;
        for (int i = 0; i < stored.size(); ++i) {
            stored[i].caption += QStringLiteral("（改）");
            stored[i].removed = i % 2 == 1;
            if (!stored[i].removed)
                expected << stored[i].hash + QLatin1Char('|') + stored[i].caption;
        }
        Report moved = report;
        moved.WorkingDate = date.addDays(-1);
        const StatementCounts beforeChange = statementCounts(db());
        EXPECT_EQ(saveReport(db(), moved, {}, QByteArray(), {}, &stored).outcome, SaveOutcome::Saved);
        c.second = statementCounts(db()) - beforeChange;
        QStringList after;
        for (const ReportPhoto &p : readReportPhotos(db(), id))
            after << p.hash + QLatin1Char('|') + p.caption;
        EXPECT_EQ(after, expected);
        EXPECT_EQ(
            tdb.scalar(QStringLiteral("SELECT count(*) FROM T_ReportPhoto WHERE NikkeiID = ? AND WorkingDate = ?"),
                       {id, moved.WorkingDate})
                .toInt(),
            expected.size());
        return c;
    };
    // First the connection prepares what it keeps (a statement's text depends on its count).
    countsFor(QDate(2024, 4, 1), 2);
    countsFor(QDate(2024, 4, 10), 40);
    const auto few = countsFor(QDate(2024, 5, 1), 2);
    const auto many = countsFor(QDate(2024, 6, 1), 40);
    EXPECT_EQ(few.first, many.first) << describe(few.first) << " / " << describe(many.first);
    EXPECT_EQ(few.second, many.second) << describe(few.second) << " / " << describe(many.second);
}

// Photos too large to go together are written by several statements, each photo whole.
TEST_F(RoundTrips, LargePhotosAreSplitByTheirSizeAndReadBackWhole)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    QVector<ReportPhoto> album;
    for (int i = 0; i < 3; ++i) {
        ReportPhoto p = testPhoto(i);
        // 12 MiB each: two fit one statement, the third needs another.
        p.bytes = QByteArray(12 * 1024 * 1024, char('a' + i));
        p.bytes.replace(0, 16, QByteArray::number(i).rightJustified(16, '0'));
        p.hash = photoHash(p.bytes);
        p.size = p.bytes.size();
        album << p;
    }
    std::vector<QString> sent;
    watchStatements([&](const QString &sql, const QVariantList &) {
        if (sql.startsWith(QLatin1String("INSERT INTO T_ReportPhoto")))
            sent.push_back(sql);
    });
    const SaveOutcome outcome = saveReport(db(), *readReport(db(), id), {}, QByteArray(), {}, &album).outcome;
    watchStatements(nullptr);
    EXPECT_EQ(outcome, SaveOutcome::Saved);
    EXPECT_EQ(sent.size(), 2u);
    for (const ReportPhoto &p : album)
        EXPECT_TRUE(readPhotoBytes(db(), id, p.hash) == p.bytes) << p.fileName.toStdString();
    EXPECT_EQ(countReportPhotos(db(), id), 3);
}

}  // namespace
