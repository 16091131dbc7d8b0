// The one report save that the editor and the phone page both use: each outcome it gives, each
// question answered both ways, and that only Saved ever writes.

#include "report_fixture.h"

#include "labour_check/day_limit_check.h"
#include "reports/detail_grid_store.h"
#include "reports/photo_store.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_service.h"

#include <QBuffer>
#include <QImage>

#include <functional>

namespace {

using Kind = SaveServiceOutcome::Kind;
using Confirmation = SaveServiceOutcome::Confirmation;

// A labour row of the family by stored column names; the others stay empty.
QStringList labourRow(DetailFamily family, const QString &vendor, const QString &name, const QString &normal)
{
    // Columns are found by stored name and a name the family's table lacks is skipped, so one
    // builder serves both families.
    const DetailTable &t = detailTable(family);
    // Starts as one empty string for each column of the family's table.
    QStringList row(t.columnCount());
    auto set = [&](const char *column, const QString &value) {
        const int c = int(t.columns.indexOf(QLatin1String(column)));
        if (c >= 0)
            row[c] = value;
    };
    if (family == DetailFamily::Outsourcing) {
        set("Outsourcing_Type", QStringLiteral("鳶"));
        set("VendorName", vendor);
    }
    set("LaborType", QStringLiteral("普通作業員"));
    set("Laborer", name);
    set("NormalTime", normal);
    set("OverTime", QStringLiteral("0"));
    set("ShinyaTime", QStringLiteral("0"));
    return row;
}

// Fixture for the save service: a stored P1 report to edit, a P2 report on the same day that
// already books 山田 for six hours, and builders for requests shaped as the editor sends them.
class ReportSaveService : public ReportFixture {
public:
    using ReportFixture::addReport;
    using ReportFixture::tdb;
    int stored = 0;     // a report of P1 on 2024-05-01
    int elsewhere = 0;  // a report of P2 on 2024-05-01 where 山田 works 6 hours

    void SetUp() override
    {
        stored = addReport(QStringLiteral("P1"), QDate(2024, 5, 1), QStringLiteral("土工"));
        elsewhere = addReport(QStringLiteral("P2"), QDate(2024, 5, 1), QStringLiteral("土工"));
        // Saves the P2 report with one own-company row, so the day-limit check sees 山田's six hours
        // when a P1 row for the same person is saved.
        saveReport(db(), *readReport(db(), elsewhere),
                   {{DetailFamily::Mrk, {labourRow(DetailFamily::Mrk, {}, QStringLiteral("山田"), "6")}}});
    }

    // The stored report as the editor would load it, with one own-company row.
    SaveRequest loaded(int id)
    {
        SaveRequest r;
        r.report = *readReport(db(), id);
        // The fingerprint at load time; the service compares it with the stored one to detect
        // changes made elsewhere, as the colleague case shows.
        r.loadedDigest = reportFingerprint(db(), id);
        // Index 0 holds the Mrk family and index 1 Outsourcing; the cases replace rows by these
        // positions.
        r.details = {{DetailFamily::Mrk, {labourRow(DetailFamily::Mrk, {}, QStringLiteral("佐藤"), "8")}},
                     {DetailFamily::Outsourcing, {}}};
        // The real day-limit check; one test swaps in a check that throws.
        r.dayLimit = labourDayLimitCheck();
        return r;
    }
    // firstReport builds an unsaved P1 report for the day, the digest is cleared since nothing was
    // loaded, and an author is set so the header check passes.
    SaveRequest fresh(const QDate &day)
    {
        SaveRequest r = loaded(stored);
        r.report = firstReport(QStringLiteral("P1"), day);
        r.report.InputMan = QStringLiteral("田中");
        r.report.Weather = QStringLiteral("晴");
        r.report.Kousyu = QStringLiteral("土工");
        r.loadedDigest.clear();
        return r;
    }
    int reportCount() { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(); }
};

}  // namespace

// Every outcome but Saved leaves every stored row as it was; the answer given goes on to the save.
TEST_F(ReportSaveService, EachOutcomeAndEachAnswer)
{
    // One case of the table: how to build the request, the outcome expected, and for refusals the
    // field named and part of the reason; yes, when set, changes the answers so that a second save
    // succeeds.
    struct Case {
        const char *name;
        std::function<SaveRequest(ReportSaveService &)> request;
        Kind kind;
        // For a question: what it is, and that answering はい saves.
        std::optional<Confirmation> confirmation = std::nullopt;
        std::function<void(SaveAnswers &)> yes = {};
        QString reasonPart = {};
        std::optional<SaveField> field = std::nullopt;
    };
    const Case cases[] = {
        {"a stored quantity of two decimals",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             // 7.25 has two decimals and saves; 7.255 in the next case has three and is refused on
             // Suryou.
             r.report.Suryou = 7.25;
             return r;
         },
         Kind::Saved},
        {"a quantity of three decimals",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             r.report.Suryou = 7.255;
             return r;
         },
         Kind::Refused,
         {},
         {},
         "小数第2位まで",
         SaveField::Suryou},
        {"a fraction of a subcontracted hour",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             // 7.5 hours on an outsourced row is refused while 7.00 below saves, so the check
             // looks at the value, not at how many decimals are written.
             r.details[1].rows = {labourRow(DetailFamily::Outsourcing, "田中組", "鈴木", "7.5")};
             return r;
         },
         Kind::Refused,
         {},
         {},
         "外注労務の 1 行目の就業時間「7.5」は整数の時間で",
         SaveField::Details},
        {"whole subcontracted hours",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             r.details[1].rows = {labourRow(DetailFamily::Outsourcing, "田中組", "鈴木", "7.00")};
             return r;
         },
         Kind::Saved},
        {"the year 1",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             r.report.WorkingDate = QDate(1, 1, 1);
             return r;
         },
         Kind::Refused,
         {},
         {},
         "作業日は 1900/01/01 から 2099/12/31 まで",
         SaveField::WorkingDate},
        {"the last day of 9999",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             r.report.WorkingDate = QDate(9999, 12, 31);
             // The planned day falls in the year 10000, yet the reason names the working date, so
             // the working date is checked first.
             r.report.WorkingPlanDate = QDate(9999, 12, 31).addDays(1);
             return r;
         },
         Kind::Refused,
         {},
         {},
         "作業日は",
         SaveField::WorkingDate},
        {"a planned day in 2100",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             // 2100 is one year past the range the working-date reason quotes, and this time the
             // planned date is named.
             r.report.WorkingPlanDate = QDate(2100, 1, 1);
             return r;
         },
         Kind::Refused,
         {},
         {},
         "予定日は",
         SaveField::WorkingPlanDate},
        {"no author on a save asked for",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             r.report.InputMan.clear();
             return r;
         },
         Kind::Refused,
         {},
         {},
         "記入者を入力して下さい。",
         SaveField::Header},
        {"the digest at load unknown",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             r.loadedDigest.clear();
             return r;
         },
         Kind::Refused,
         {},
         {},
         "確かめられません",
         SaveField::Digest},
        {"changed by a colleague",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             // Changes the stored row after the request was built, so the digest in the request no
             // longer matches.
             t.tdb.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET InputMan = '鈴木' WHERE NikkeiID = ?"),
                        {t.stored});
             return r;
         },
         Kind::ChangedElsewhere,
         {},
         [](SaveAnswers &a) { a.overwrite = true; }},
        {"a new report on a day of its own", [](ReportSaveService &t) { return t.fresh(QDate(2024, 5, 2)); },
         Kind::Saved},
        {"a new report on a day that has one", [](ReportSaveService &t) { return t.fresh(QDate(2024, 5, 1)); },
         Kind::NeedsConfirmation, Confirmation::OtherReportOnDay,
         [](SaveAnswers &a) { a.otherReportOnDay = true; }},
        {"moved onto a day that has one",
         [](ReportSaveService &t) {
             // The cast to void only silences the unused variable; what matters is that P1 now has
             // a report on 2024-05-07.
             const int other = t.addReport(QStringLiteral("P1"), QDate(2024, 5, 7));
             (void)other;
             SaveRequest r = t.loaded(t.stored);
             r.report.WorkingDate = QDate(2024, 5, 7);
             return r;
         },
         Kind::NeedsConfirmation, Confirmation::OtherReportOnDay,
         [](SaveAnswers &a) { a.otherReportOnDay = true; }},
        {"a worker over the day's limit",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             // Six hours in P2 plus four here, ten in all, asks for confirmation, while 2.5 below,
             // 8.5 in all, saves.
             r.details[0].rows = {labourRow(DetailFamily::Mrk, {}, QStringLiteral("山田"), "4")};
             return r;
         },
         Kind::NeedsConfirmation, Confirmation::OverLimit, [](SaveAnswers &a) { a.overLimit = true; }},
        {"a worker at the limit",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             r.details[0].rows = {labourRow(DetailFamily::Mrk, {}, QStringLiteral("山田"), "2.5")};
             return r;
         },
         Kind::Saved},
        {"deleted by a colleague",
         [](ReportSaveService &t) {
             SaveRequest r = t.loaded(t.stored);
             // Deleted after load; no yes is given for this case, so no answer is tried.
             t.tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {t.stored});
             return r;
         },
         Kind::DeletedElsewhere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same data: the tables are emptied and SetUp() seeds them
        // again, so ids and rows from earlier cases can't leak in.
        TearDown();
        tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog"));
        for (const DetailTable &t : detailTables())
            tdb.exec(QStringLiteral("DELETE FROM %1").arg(t.table));
        SetUp();
        SaveRequest request = c.request(*this);
        const QString before = snapshot();
        const int reportsBefore = reportCount();
        const SaveServiceOutcome first = saveReportThroughService(db(), request);
        EXPECT_EQ(first.kind, c.kind) << first.reason.toStdString();
        // Any outcome other than Saved must leave both the data and the report count unchanged.
        if (c.kind != Kind::Saved) {
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(reportCount(), reportsBefore);
        }
        if (c.field) {
            EXPECT_EQ(first.field, *c.field);
            EXPECT_TRUE(first.reason.contains(c.reasonPart)) << first.reason.toStdString();
        }
        if (c.confirmation) {
            EXPECT_EQ(first.confirmation, *c.confirmation);
            // An over-limit question lists lines naming the worker; the other question carries the
            // author of the report already on that day, expected to be 記入者.
            if (first.confirmation == Confirmation::OverLimit)
                EXPECT_TRUE(first.overLimitLines.join(QString()).contains(QStringLiteral("山田")));
            else
                EXPECT_EQ(first.otherAuthor, QStringLiteral("記入者"));
        }
        if (c.kind == Kind::Saved) {
            const int id = first.nikkeiId;
            ASSERT_NE(id, 0);
            EXPECT_EQ(readReport(db(), id)->Suryou, request.report.Suryou);
            EXPECT_EQ(first.digest, reportFingerprint(db(), id));
            // One more report row only when the request had no id, that is, for a new report.
            EXPECT_EQ(reportCount(), reportsBefore + (request.report.NikkeiID == 0 ? 1 : 0));
        }
        if (c.yes) {
            // Answered はい, the same request saves.
            c.yes(request.answers);
            const SaveServiceOutcome second = saveReportThroughService(db(), request);
            EXPECT_EQ(second.kind, Kind::Saved) << second.reason.toStdString();
            // The second save must change the stored data, showing that the answer really lets the
            // save through.
            EXPECT_NE(snapshot(), before);
        }
    }
}

// A check that cannot run stops the save: nothing is written and the failure reaches the caller.
TEST_F(ReportSaveService, ACheckThatCannotRunStopsTheSave)
{
    SaveRequest r = loaded(stored);
    // A check that throws instead of returning lines; the service lets the DbError reach the
    // caller rather than reading it as no lines.
    r.dayLimit = [](const QSqlDatabase &, const QDate &, int, const QVector<DetailRows> &) -> QStringList {
        throw DbError(QStringLiteral("no bookings"));
    };
    const QString before = snapshot();
    EXPECT_THROW(saveReportThroughService(db(), r), DbError);
    EXPECT_EQ(snapshot(), before);
}

// Photos move with their report to its new day, whichever screen moved it.
TEST_F(ReportSaveService, PhotosMoveWithTheirReport)
{
    SaveRequest r = loaded(stored);
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A real JPEG in memory, so that photoFromBytes has bytes it can decode.
    ASSERT_TRUE(picture.save(&buffer, "JPG"));
    const PhotoLoad load = photoFromBytes(jpeg, QStringLiteral("a.jpg"), QDateTime::currentDateTime());
    ASSERT_TRUE(load.photo);
    const ReportPhoto photo = reportPhotoFrom(*load.photo);
    r.addedPhotos = {photo};
    // The first save stores the photo with the report; the second save changes only the report's
    // dates.
    ASSERT_EQ(saveReportThroughService(db(), r).kind, Kind::Saved);
    SaveRequest moved = loaded(stored);
    moved.report.WorkingDate = QDate(2024, 5, 9);
    moved.report.WorkingPlanDate = QDate(2024, 5, 10);
    ASSERT_EQ(saveReportThroughService(db(), moved).kind, Kind::Saved);
    // The photo row now carries the new working date, and the report still has exactly one photo.
    EXPECT_EQ(
        tdb.scalar(QStringLiteral("SELECT WorkingDate FROM T_ReportPhoto WHERE NikkeiID = ?"), {stored}).toDate(),
        QDate(2024, 5, 9));
    EXPECT_EQ(readReportPhotos(db(), stored).size(), 1);
}
