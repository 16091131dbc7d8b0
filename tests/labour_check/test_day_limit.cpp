// One table of days, fed to both sides of the day-limit rule: the warning while a report is
// entered (which workers it names before the save) and the duplicate check run after the report
// is saved (which workers it lists). They must name exactly the same workers.
#include "labour_check/day_bookings_store.h"
#include "reports/detail_grid_store.h"
#include "reports/report_fixture.h"
#include "labour_check/duplicate_store.h"

#include <algorithm>
#include <vector>

namespace {

const QDate Day(2026, 1, 15);

// A stored labour row; `report` 0 is the report being entered (its stored version), 1 and 2 are
// reports of two other projects.
struct Stored {
    int report;
    const char *vendor;  // nullptr: own-company labour
    const char *name;
    double normal;
    double over = 0;
};

// A row of the report on screen, its hours as the grid shows them.
struct OnScreen {
    const char *vendor;  // nullptr: own-company labour
    const char *name;
    const char *hours;
};

struct Case {
    const char *what;
    std::vector<Stored> stored;
    std::vector<OnScreen> screen;
    QStringList overLimit;  // captions of the workers named, ASCII letters in lower case
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> table = {
        {"own: 5 elsewhere and 4 here make 9",
         {{1, nullptr, "山田", 5}},
         {{nullptr, "山田", "4.00"}},
         {"山田（自社）"}},
        {"own: exactly 8.0 is not over", {{1, nullptr, "山田", 4}}, {{nullptr, "山田", "4.00"}}, {}},
        {"own: 8.5 counts as 8", {{1, nullptr, "山田", 4.5}}, {{nullptr, "山田", "4.00"}}, {}},
        {"own: 8.6 counts as 9", {{1, nullptr, "山田", 4.6}}, {{nullptr, "山田", "4.00"}}, {"山田（自社）"}},
        {"own: 9.5 counts as 10", {{1, nullptr, "山田", 5.5}}, {{nullptr, "山田", "4.00"}}, {"山田（自社）"}},
        {"own: 7.9 + 0.3 + 0.3 is 8.5, not a hair above",
         {{1, nullptr, "山田", 7.9}, {2, nullptr, "山田", 0.3}},
         {{nullptr, "山田", "0.30"}},
         {}},
        {"own: two other projects and two rows here",
         {{1, nullptr, "山田", 3}, {2, nullptr, "山田", 3}},
         {{nullptr, "山田", "1.50"}, {nullptr, "鈴木", "8.00"}, {nullptr, "山田", "1.50"}},
         {"山田（自社）"}},
        {"own: overtime never counts", {{1, nullptr, "山田", 5, 3}}, {{nullptr, "山田", "3.00"}}, {}},
        {"own: names compare ignoring ASCII letter case",
         {{1, nullptr, "Tanaka", 5}},
         {{nullptr, "TANAKA", "4.00"}},
         {"tanaka（自社）"}},
        {"subcontracted: one vendor, 5 and 4",
         {{1, "田中組", "佐藤", 5}},
         {{"田中組", "佐藤", "4.00"}},
         {"佐藤（田中組）"}},
        {"subcontracted: the same name under two vendors is two workers",
         {{1, "鈴木工業", "佐藤", 5}},
         {{"田中組", "佐藤", "5.00"}},
         {}},
        // Subcontracted hours are whole (a fraction is refused where it is typed).
        {"subcontracted: 6 and 3 make 9",
         {{1, "田中組", "佐藤", 6}},
         {{"田中組", "佐藤", "3.00"}},
         {"佐藤（田中組）"}},
        {"subcontracted: exactly 8 is not over",
         {{1, "田中組", "佐藤", 5}},
         {{"田中組", "佐藤", "3.00"}},
         {}},
        {"own and subcontracted hours of one name are never added",
         {{1, nullptr, "佐藤", 5}},
         {{"田中組", "佐藤", "5.00"}},
         {}},
        {"the report's stored rows are replaced, not added",
         {{0, nullptr, "山田", 6}, {1, nullptr, "山田", 4}},
         {{nullptr, "山田", "4.00"}},
         {}},
        {"the report's stored rows replaced by more hours",
         {{0, nullptr, "山田", 2}, {1, nullptr, "山田", 4}},
         {{nullptr, "山田", "5.00"}},
         {"山田（自社）"}},
        {"rows without a name (pasted) are totalled like any name",
         {{1, nullptr, "", 5}},
         {{nullptr, "", "4.00"}},
         {"（自社）"}},
        {"a worker taken off the report no longer counts there",
         {{0, nullptr, "山田", 5}, {1, nullptr, "山田", 5}},
         {{nullptr, "鈴木", "8.00"}},
         {}},
    };
    return table;
}

QStringList ownRow(const QString &name, const QString &hours)
{
    return {QString(),
            QString(),
            QString(),
            QStringLiteral("普通作業員"),
            name,
            QStringLiteral("1"),
            hours,
            QStringLiteral("0.00"),
            QStringLiteral("0.00"),
            QStringLiteral("08:00"),
            QStringLiteral("17:00")};
}

QStringList subRow(const QString &vendor, const QString &name, const QString &hours)
{
    return {QString(),
            QString(),
            QString(),
            QStringLiteral("建設業"),
            vendor,
            QStringLiteral("普通作業員"),
            name,
            QStringLiteral("1"),
            hours,
            QStringLiteral("0.00"),
            QStringLiteral("0.00"),
            QStringLiteral("08:00"),
            QStringLiteral("17:00")};
}

QString folded(const QString &caption)
{
    QString out = caption;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toLower();
    return out;
}

QStringList sortedUnique(QStringList l)
{
    l.sort();
    l.removeDuplicates();
    return l;
}

class DayLimitTable : public ReportFixture {};

}  // namespace

TEST_F(DayLimitTable, TheWarningNamesExactlyTheWorkersTheDuplicateCheckListsAfterTheSave)
{
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        // Each case on a day of its own, so the duplicate check of that day sees this case only.
        const QDate day = Day.addDays(n++);
        const int reports[3] = {addReport(QStringLiteral("K2026-0100"), day),
                                addReport(QStringLiteral("K2026-0101"), day),
                                addReport(QStringLiteral("K2026-0102"), day)};
        const QString projects[3] = {QStringLiteral("K2026-0100"), QStringLiteral("K2026-0101"),
                                     QStringLiteral("K2026-0102")};
        for (const Stored &s : c.stored) {
            QVector<QStringList> rows = {s.vendor ? subRow(QString::fromUtf8(s.vendor), QString::fromUtf8(s.name),
                                                           QString::number(s.normal))
                                                  : ownRow(QString::fromUtf8(s.name), QString::number(s.normal))};
            rows[0][s.vendor ? 9 : 7] = QString::number(s.over);
            // Stored rows are written as the program writes them (so subcontracted hours are whole).
            insertDetailRows(db(), s.vendor ? DetailFamily::Outsourcing : DetailFamily::Mrk, projects[s.report],
                             reports[s.report], day, rows);
        }
        QVector<QStringList> own, sub;
        for (const OnScreen &o : c.screen) {
            if (o.vendor)
                sub << subRow(QString::fromUtf8(o.vendor), QString::fromUtf8(o.name), QString::fromUtf8(o.hours));
            else
                own << ownRow(QString::fromUtf8(o.name), QString::fromUtf8(o.hours));
        }

        // The warning, before the save.
        std::vector<ReportLabourRow> rows = reportLabourRows(DetailFamily::Mrk, own);
        for (const ReportLabourRow &r : reportLabourRows(DetailFamily::Outsourcing, sub))
            rows.push_back(r);
        QStringList warned;
        for (const WorkerDay &d : workersOverLimit(db(), day, reports[0], rows))
            warned << folded(d.worker.caption());

        // The save replaces the report's stored rows; then the duplicate check of the day.
        tdb.exec(QStringLiteral("DELETE FROM T_MrkLaborer WHERE NikkeiID = ?"), {reports[0]});
        tdb.exec(QStringLiteral("DELETE FROM T_OutsourcingLaborer WHERE NikkeiID = ?"), {reports[0]});
        insertDetailRows(db(), DetailFamily::Mrk, projects[0], reports[0], day, own);
        insertDetailRows(db(), DetailFamily::Outsourcing, projects[0], reports[0], day, sub);
        QStringList listed;
        for (const DuplicateEntry &e : findDuplicateLabour(db(), day, day))
            listed << folded(e.laborer + QStringLiteral("（%1）").arg(e.company));

        EXPECT_EQ(sortedUnique(warned), sortedUnique(c.overLimit));
        EXPECT_EQ(sortedUnique(listed), sortedUnique(c.overLimit));
    }
}

TEST(DayLimitRule, TextsOfTheLineAndTheQuestion)
{
    const std::vector<DayBooking> others = {{QStringLiteral("K2026-0101"), 12, 4},
                                            {QStringLiteral("K2026-0102"), 15, 1.5}};
    EXPECT_EQ(otherWorkLine(others), QStringLiteral("本日 他工事: K2026-0101 4.00時間, K2026-0102 1.50時間"));
    EXPECT_EQ(otherWorkLine({}), QString());
    const WorkerDay day{{LabourKind::Subcontracted, QStringLiteral("田中組"), QStringLiteral("佐藤")}, 4, others};
    EXPECT_EQ(overLimitLine(day),
              QStringLiteral("佐藤（田中組）　本日計 9.50時間: この日報 4.00時間, "
                             "K2026-0101（日報ID 12）4.00時間, K2026-0102（日報ID 15）1.50時間"));
    EXPECT_TRUE(day.overLimit());
}

// Rows are grouped by a worker's key in a hash; the key must tell workers apart exactly as sameAs
// does, or a long list would add up (or mark) workers the rule keeps apart.
TEST(DayLimitRule, TheKeyOfAWorkerAgreesWithSameAs)
{
    const auto own = [](const char *name) {
        return LabourWorker{LabourKind::OwnCompany, QString(), QString::fromUtf8(name)};
    };
    const auto sub = [](const char *vendor, const char *name) {
        return LabourWorker{LabourKind::Subcontracted, QString::fromUtf8(vendor), QString::fromUtf8(name)};
    };
    struct Pair {
        LabourWorker a, b;
        bool same;
    };
    const Pair pairs[] = {
        {own("山田"), own("山田"), true},
        {own("Tanaka"), own("TANAKA"), true},               // ASCII letters ignore case
        {own("Ｔａｎａｋａ"), own("ＴＡＮＡＫＡ"), false},  // full-width letters do not
        {own("Émile"), own("émile"), false},                // nor letters beyond ASCII
        {own("山田"), own("山田 "), false},                 // blanks count
        {own(""), own(""), true},                           // the empty name is a worker
        {own("山田"), LabourWorker{LabourKind::OwnCompany, QStringLiteral("田中組"), QStringLiteral("山田")},
         true},
        {own("佐藤"), sub("田中組", "佐藤"), false},  // the two kinds never meet
        {sub("田中組", "佐藤"), sub("田中組", "佐藤"), true},
        {sub("ABC建設", "Sato"), sub("abc建設", "SATO"), true},
        {sub("田中組", "佐藤"), sub("鈴木工業", "佐藤"), false},
        {sub("ab", "c"), sub("a", "bc"), false},  // vendor and name never run together
        {sub("a:1", "b"), sub("a", ":1b"), false},
        {sub("", "佐藤"), sub("佐藤", ""), false},
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE((p.a.caption() + QStringLiteral(" / ") + p.b.caption()).toStdString());
        EXPECT_EQ(p.a.sameAs(p.b), p.same);
        EXPECT_EQ(p.a.dayKey() == p.b.dayKey(), p.same);
    }
}

// A long list (a pasted one) has the day's bookings read at once and handed to its workers by
// their key; each worker must get exactly what the query of that one worker finds.
TEST_F(DayLimitTable, ALongListFindsEachWorkersBookingsAsTheQueryOfOneWorkerDoes)
{
    const QString p0 = QStringLiteral("K2026-0100"), p1 = QStringLiteral("K2026-0101"),
                  p2 = QStringLiteral("K2026-0102");
    const int entered = addReport(p0, Day), a = addReport(p1, Day), b = addReport(p2, Day);
    addReport(p1, Day.addDays(1));
    const auto store = [&](int report, const QString &project, const QVector<QStringList> &rows, bool own) {
        insertDetailRows(db(), own ? DetailFamily::Mrk : DetailFamily::Outsourcing, project, report, Day, rows);
    };
    store(entered, p0, {ownRow(QStringLiteral("山田"), QStringLiteral("6"))}, true);  // replaced by the screen
    store(a, p1,
          {ownRow(QStringLiteral("山田"), QStringLiteral("2")),
           ownRow(QStringLiteral("山田"), QStringLiteral("1.5")),
           ownRow(QStringLiteral("TANAKA"), QStringLiteral("3")), ownRow(QString(), QStringLiteral("4")),
           ownRow(QStringLiteral("Ｔａｎａｋａ"), QStringLiteral("5"))},
          true);
    store(b, p2,
          {ownRow(QStringLiteral("山田"), QStringLiteral("3")),
           ownRow(QStringLiteral("tanaka"), QStringLiteral("1"))},
          true);
    store(a, p1,
          {subRow(QStringLiteral("田中組"), QStringLiteral("佐藤"), QStringLiteral("4")),
           subRow(QStringLiteral("鈴木工業"), QStringLiteral("佐藤"), QStringLiteral("2")),
           subRow(QStringLiteral("ABC建設"), QStringLiteral("Sato"), QStringLiteral("3"))},
          false);
    // A stored name and vendor that are missing (null) equal no name, not even the empty one.
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, RomuId, "
                            "NormalTime) VALUES (?, ?, ?, 9, 7)"),
             {b, p2, Day});
    tdb.exec(QStringLiteral("INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                            "Laborer, RomuId, NormalTime) VALUES (?, ?, ?, '佐藤', 9, 7)"),
             {b, p2, Day});

    std::vector<LabourWorker> named = {
        {LabourKind::OwnCompany, QString(), QStringLiteral("山田")},
        {LabourKind::OwnCompany, QString(), QStringLiteral("Tanaka")},
        {LabourKind::OwnCompany, QString(), QStringLiteral("ｔａｎａｋａ")},
        {LabourKind::OwnCompany, QString(), QString()},
        {LabourKind::OwnCompany, QString(), QStringLiteral("佐藤")},
        {LabourKind::Subcontracted, QStringLiteral("田中組"), QStringLiteral("佐藤")},
        {LabourKind::Subcontracted, QStringLiteral("abc建設"), QStringLiteral("SATO")},
        {LabourKind::Subcontracted, QStringLiteral("鈴木工業"), QStringLiteral("佐藤")},
        {LabourKind::Subcontracted, QString(), QStringLiteral("佐藤")},
    };
    // The same workers in a short list and among many more of both kinds than are looked up one by one.
    std::vector<LabourWorker> many = named;
    for (int i = 0; i < WorkersLookedUpOneByOne; ++i) {
        many.push_back({LabourKind::OwnCompany, QString(), QStringLiteral("作業員%1").arg(i)});
        many.push_back({LabourKind::Subcontracted, QStringLiteral("田中組"), QStringLiteral("作業員%1").arg(i)});
    }
    many.push_back(named.front());  // a worker twice in the list

    const auto short_ = bookingsElsewhereOfEach(db(), named, Day, entered);
    const auto long_ = bookingsElsewhereOfEach(db(), many, Day, entered);
    for (size_t i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(named[i].caption().toStdString());
        const std::vector<DayBooking> one = bookingsElsewhere(db(), named[i], Day, entered);
        EXPECT_EQ(short_[i], one);
        EXPECT_EQ(long_[i], one);
    }
    EXPECT_EQ(long_.back(), long_.front());
    // What was found: 山田 3.5 in one report and 3 in the other, in project order; the report
    // being entered never counts.
    EXPECT_EQ(long_[0], (std::vector<DayBooking>{{p1, a, 3.5}, {p2, b, 3}}));
    EXPECT_EQ(long_[1], (std::vector<DayBooking>{{p1, a, 3}, {p2, b, 1}}));
    EXPECT_EQ(long_[3], (std::vector<DayBooking>{{p1, a, 4}}));
    EXPECT_TRUE(long_[4].empty());
    EXPECT_TRUE(long_[8].empty());
    for (size_t i = named.size(); i + 1 < many.size(); ++i)
        EXPECT_TRUE(long_[i].empty()) << i;
}
