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
