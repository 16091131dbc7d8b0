// The report search: substring matching of folded text, and the index kept current by every
// write of a report, built for a database that lacks it.

#include "search/report_search_store.h"
#include "search/search_index_store.h"
#include "search/search_text.h"

#include "common/comma_text.h"
#include "projects/project_store.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "support/fault_injector.h"
#include "support/fixtures.h"

#include <QSet>

namespace {

// A report stored through the program's own insert and save, with memos and labour lists.
int storeReport(TempDatabase &t, const QString &number, const QDate &day, const QStringList &workLines,
                const QStringList &ownWorkers = {}, const QList<QStringList> &vendorWorkers = {},
                const QString &author = QStringLiteral("佐藤"))
{
    const int id = NikkeiInsert(t.db(), firstReport(number, day));
    Report r = *readReport(t.db(), id);
    r.InputMan = author;
    r.Weather = QStringLiteral("晴");
    r.Kousyu = QStringLiteral("コンクリート工");
    r.Syubetu = QStringLiteral("打設工");
    r.Saibetu = QStringLiteral("生コン打設");
    r.WorkDetail = linesToCommaText(workLines);
    r.NextWorkSchedule = linesToCommaText({QStringLiteral("養生")});
    QVector<DetailRows> details;
    DetailRows own{DetailFamily::Mrk, {}};
    const DetailTable &mrk = detailTable(DetailFamily::Mrk);
    for (const QString &w : ownWorkers) {
        QStringList row(mrk.columnCount());
        row[mrk.columns.indexOf(QStringLiteral("Laborer"))] = w;
        row[mrk.columns.indexOf(QStringLiteral("LaborType"))] = QStringLiteral("普通作業員");
        own.rows << row;
    }
    details << own;
    DetailRows sub{DetailFamily::Outsourcing, {}};
    const DetailTable &out = detailTable(DetailFamily::Outsourcing);
    for (const QStringList &vw : vendorWorkers) {
        QStringList row(out.columnCount());
        row[out.columns.indexOf(QStringLiteral("VendorName"))] = vw.value(0);
        row[out.columns.indexOf(QStringLiteral("Laborer"))] = vw.value(1);
        sub.rows << row;
    }
    details << sub;
    saveReport(t.db(), r, details);
    return id;
}

QSet<int> found(TempDatabase &t, const QString &text, int fields = AllSearchFields, const QString &project = {})
{
    ReportSearchQuery q;
    q.text = text;
    q.fields = fields;
    q.projectNumber = project;
    QSet<int> ids;
    for (const ReportSearchHit &h : searchReports(t.db(), q).hits)
        ids << h.NikkeiID;
    return ids;
}

int indexRows(TempDatabase &t)
{
    return t.scalar(QStringLiteral("SELECT count(*) FROM T_ReportSearch")).toInt();
}

// The entries of the index of pairs that list the pair 保温 (no report of a test holds it twice).
int pairEntries(TempDatabase &t)
{
    if (testsOnServer())
        return t.scalar(QStringLiteral("SELECT count(*) FROM T_ReportSearchPairs WHERE Pairs @@ '保温'::tsquery"))
            .toInt();
    return t
        .scalar(QStringLiteral("SELECT count(*) FROM T_ReportSearchPairs WHERE T_ReportSearchPairs MATCH ?"),
                {searchPairsAsWords({QStringLiteral("保温")})})
        .toInt();
}

}  // namespace

TEST(SearchText, FoldsWidthCaseAndHalfWidthKanaKeepingTheOrigins)
{
    EXPECT_EQ(foldForSearch(QStringLiteral("ＡＢｃ１２３　Ｋ2025")), QStringLiteral("abc123 k2025"));
    EXPECT_EQ(foldForSearch(QStringLiteral("基礎コンクリート")), QStringLiteral("基礎コンクリート"));
    EXPECT_EQ(foldForSearch(QStringLiteral("ｺﾝｸﾘｰﾄﾎﾟﾝﾌﾟ車ｳﾞｨ｢ｶﾞ｣ﾞ")),
              QStringLiteral("コンクリートポンプ車ヴィ「ガ」゛"));
    // A joined mark: each folded character knows where it came from, the end too.
    QVector<int> origins;
    EXPECT_EQ(foldForSearch(QStringLiteral("aｶﾞｽb"), &origins), QStringLiteral("aガスb"));
    EXPECT_EQ(origins, (QVector<int>{0, 1, 3, 4, 5}));
}

TEST(ReportSearch, SubstringCases)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K2025-0301"));
    const int a = storeReport(t, QStringLiteral("K2025-0301"), QDate(2025, 3, 3),
                              {QStringLiteral("基礎コンクリート打設"), QStringLiteral("ＲＣ擁壁 型枠組立")});
    const int b =
        storeReport(t, QStringLiteral("K2025-0301"), QDate(2025, 3, 4),
                    {QStringLiteral("ｶﾞｽ管 pe管φ75 布設"), QStringLiteral("基礎")}, {QStringLiteral("山田　太郎")},
                    {{QStringLiteral("富士見設備"), QStringLiteral("鈴木")}});
    const int c = storeReport(t, QStringLiteral("K2025-0301"), QDate(2025, 3, 5),
                              {QStringLiteral("足場の組立て"), QStringLiteral("コンクリート")});

    struct Case {
        const char *text;
        int fields;
        QSet<int> expected;
    };
    const Case cases[] = {
        {"基礎", AllSearchFields, {a, b}},          // kanji, a substring of a longer word
        {"コンクリート", FieldWorkDetail, {a, c}},  // katakana
        {"ｺﾝｸﾘｰﾄ", FieldWorkDetail, {a, c}},        // half-width katakana finds full-width
        {"ガス管", FieldWorkDetail, {b}},           // and full-width finds half-width, marks joined
        {"ｶﾞｽ", FieldWorkDetail, {b}},
        {"カス", FieldWorkDetail, {}},    // ガ is not カ
        {"管", FieldWorkDetail, {b}},     // one character
        {"立", FieldWorkDetail, {a, c}},  // one character, last of a line
        {"ｶ", FieldWorkDetail, {}},
        {"クリート打", FieldWorkDetail, {a}},  // across word boundaries
        {"rc擁壁", FieldWorkDetail, {a}},      // full-width letters found by ASCII, case ignored
        {"ＰＥ管", FieldWorkDetail, {b}},      // ASCII found by full-width, case ignored
        {"φ７５", FieldWorkDetail, {b}},       // full-width digits
        {"打設\n型枠", FieldWorkDetail, {}},   // no match across a line break
        {"打設型枠", FieldWorkDetail, {}},     // the lines are not run together
        {"コンクリートコンクリート", FieldWorkDetail, {}},
        {"養生", FieldNextWork, {a, b, c}},
        {"養生", FieldWorkDetail, {}},  // only the chosen fields
        {"山田", FieldOwnWorkers, {b}},
        {"山田", FieldVendors, {}},
        {"富士見", FieldVendors, {b}},
        {"鈴木", FieldVendors, {b}},
        {"打設工", FieldWorkType, {a, b, c}},
        {"佐藤", FieldInputMan, {a, b, c}},
        {"　", AllSearchFields, {}},  // a blank search finds nothing
    };
    for (const Case &k : cases)
        EXPECT_EQ(found(t, QString::fromUtf8(k.text), k.fields), k.expected) << k.text;

    // The match is shown on the line as entered: two half-width characters for one folded.
    ReportSearchQuery q;
    q.text = QStringLiteral("ガス管");
    const ReportSearchResult r = searchReports(t.db(), q);
    ASSERT_EQ(r.hits.size(), 1);
    EXPECT_EQ(r.hits[0].match.line, QStringLiteral("ｶﾞｽ管 pe管φ75 布設"));
    EXPECT_EQ(r.hits[0].match.start, 0);
    EXPECT_EQ(r.hits[0].match.length, 4);
}

TEST(ReportSearch, HitsNewestFirstWithTheMatchingLineAndLimit)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K1"), 0, QStringLiteral("客先"), QStringLiteral("富士見配管工事"));
    addProject(t, QStringLiteral("K2"), 1);
    const int older = storeReport(t, QStringLiteral("K1"), QDate(2025, 1, 10),
                                  {QStringLiteral("一行目"), QStringLiteral("掘削ＢＨ0.45")});
    const int newer = storeReport(t, QStringLiteral("K1"), QDate(2025, 2, 10), {QStringLiteral("bh移動")});
    const int finished = storeReport(t, QStringLiteral("K2"), QDate(2025, 3, 10), {QStringLiteral("BH")});

    ReportSearchQuery q;
    q.text = QStringLiteral("bh");
    ReportSearchResult r = searchReports(t.db(), q);
    ASSERT_EQ(r.hits.size(), 3);
    EXPECT_EQ(r.hits[0].NikkeiID, finished);
    EXPECT_EQ(r.hits[1].NikkeiID, newer);
    EXPECT_EQ(r.hits[2].NikkeiID, older);
    EXPECT_EQ(r.hits[2].ConstructionSubject, QStringLiteral("富士見配管工事"));
    EXPECT_EQ(r.hits[2].match.line, QStringLiteral("掘削ＢＨ0.45"));  // as entered
    EXPECT_EQ(r.hits[2].match.start, 2);
    EXPECT_EQ(r.hits[2].match.length, 2);
    EXPECT_FALSE(r.truncated);

    q.includeFinished = false;
    EXPECT_EQ(searchReports(t.db(), q).hits.size(), 2);
    q.from = QDate(2025, 2, 1);
    q.to = QDate(2025, 2, 28);
    ASSERT_EQ(searchReports(t.db(), q).hits.size(), 1);
    q = {};
    q.text = QStringLiteral("BH");
    q.limit = 2;
    r = searchReports(t.db(), q);
    EXPECT_EQ(r.hits.size(), 2);
    EXPECT_TRUE(r.truncated);
}

// Hits spread over years come newest first across the periods the search reads, the limit cut at
// the right report, the projects in progress found whatever characters their numbers hold; and a
// search sends a few statements however many reports it finds (on a server each is a round trip).
TEST(ReportSearch, HitsOverYearsNewestFirstInAFewStatements)
{
    TempDatabase t;
    const QString open = QStringLiteral("K\"1,{2}\\");  // characters with a meaning in an array's syntax
    addProject(t, open, 0);
    addProject(t, QStringLiteral("K2"), 1);
    QVector<int> forms, formsOpen;  // newest first
    int rare = 0;
    for (int i = 0; i < 90; ++i) {
        const QString project = i % 3 == 0 ? QStringLiteral("K2") : open;
        const bool form = i % 2 == 0;
        const int id = storeReport(t, project, QDate(2023, 1, 2).addDays(i * 11),
                                   {form ? QStringLiteral("型枠組立") : QStringLiteral("鉄筋加工"),
                                    i == 7 ? QStringLiteral("φ150 ヒューム管") : QString()});
        if (i == 7)
            rare = id;
        if (form) {
            forms.prepend(id);
            if (project == open)
                formsOpen.prepend(id);
        }
    }
    auto ids = [](const ReportSearchResult &r) {
        QVector<int> v;
        for (const ReportSearchHit &h : r.hits)
            v << h.NikkeiID;
        return v;
    };
    ReportSearchQuery q;
    q.text = QStringLiteral("型枠");
    q.limit = 25;
    ReportSearchResult r = searchReports(t.db(), q);
    EXPECT_EQ(ids(r), forms.mid(0, 25));
    EXPECT_TRUE(r.truncated);
    q.limit = 1000;
    r = searchReports(t.db(), q);
    EXPECT_EQ(ids(r), forms);
    EXPECT_FALSE(r.truncated);
    q.includeFinished = false;
    EXPECT_EQ(ids(searchReports(t.db(), q)), formsOpen);
    q.projectNumber = open;
    EXPECT_EQ(ids(searchReports(t.db(), q)), formsOpen);

    for (const QString &text : {QStringLiteral("φ150"), QStringLiteral("型枠"), QStringLiteral("加工")}) {
        SCOPED_TRACE(text.toStdString());
        ReportSearchQuery each;
        each.text = text;
        const StatementCounts before = statementCounts(t.db());
        r = searchReports(t.db(), each);
        const StatementCounts used = statementCounts(t.db()) - before;
        EXPECT_FALSE(r.hits.isEmpty());
        EXPECT_LE(used.roundTrips(), 8);
    }
    q = {};
    q.text = QStringLiteral("ヒューム管");
    EXPECT_EQ(ids(searchReports(t.db(), q)), QVector<int>{rare});
}

TEST(SearchIndex, KeptCurrentThroughSaveCopyDeleteAndProjectDeletion)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K1"));
    addProject(t, QStringLiteral("K2"));
    const int first = storeReport(t, QStringLiteral("K1"), QDate(2025, 4, 1), {QStringLiteral("配管据付")});
    EXPECT_EQ(found(t, QStringLiteral("据付")), QSet<int>{first});

    // Saved again with other text: the old text is no longer found, the new one is.
    Report r = *readReport(t.db(), first);
    r.WorkDetail = linesToCommaText({QStringLiteral("保温工事")});
    saveReport(t.db(), r, {});
    EXPECT_TRUE(found(t, QStringLiteral("据付")).isEmpty());
    EXPECT_EQ(found(t, QStringLiteral("保温")), QSet<int>{first});

    // A new day (日報の追加) has a row at once; a copy of another day's report, saved, is found.
    const int added = NikkeiInsert(t.db(), firstReport(QStringLiteral("K1"), QDate(2025, 4, 2)));
    EXPECT_EQ(indexRows(t), 2);
    Report copy = r;
    copy.NikkeiID = added;
    copy.WorkingDate = QDate(2025, 4, 2);
    saveReport(t.db(), copy, {});
    EXPECT_EQ(found(t, QStringLiteral("保温")), (QSet<int>{first, added}));

    // A save whose index row cannot be written stores nothing; one whose report row fails
    // leaves the index row as it was.
    Report bad = copy;
    bad.WorkDetail = linesToCommaText({QStringLiteral("消えるはず")});
    {
        FaultInjector fault(t.db(), QStringLiteral("T_ReportSearch"), FaultInjector::Kind::Insert, 1);
        EXPECT_THROW(saveReport(t.db(), bad, {}), DbError);
    }
    EXPECT_EQ(readReport(t.db(), added)->WorkDetail, copy.WorkDetail);
    {
        FaultInjector fault(t.db(), QStringLiteral("T_ConstructionSitelog"), FaultInjector::Kind::Update, 1);
        EXPECT_THROW(saveReport(t.db(), bad, {}), DbError);
    }
    EXPECT_TRUE(found(t, QStringLiteral("消える")).isEmpty());
    EXPECT_EQ(found(t, QStringLiteral("保温")), (QSet<int>{first, added}));

    EXPECT_EQ(pairEntries(t), 2);
    deleteReportWithDetails(t.db(), added);
    EXPECT_EQ(found(t, QStringLiteral("保温")), QSet<int>{first});
    EXPECT_EQ(pairEntries(t), 1);
    deleteReportWithDetails(t.db(), first);
    EXPECT_EQ(indexRows(t), 0);

    const int k2 = storeReport(t, QStringLiteral("K2"), QDate(2025, 4, 3), {QStringLiteral("保温")});
    EXPECT_EQ(found(t, QStringLiteral("保温")), QSet<int>{k2});
    HyoushiDelete(t.db(), QStringLiteral("K2"));
    EXPECT_EQ(indexRows(t), 0);
    EXPECT_TRUE(found(t, QStringLiteral("保温")).isEmpty());
    if (testsOnServer()) {
        EXPECT_EQ(pairEntries(t), 0);  // the words went too (on the file they stay, finding nothing)
    }
    EXPECT_TRUE(searchIndexComplete(t.db()));
}

TEST(SearchIndex, BuiltForADatabaseWithoutIt)
{
    TempDatabase t;
    addProject(t, QStringLiteral("K1"));
    const int kept = storeReport(t, QStringLiteral("K1"), QDate(2025, 5, 1), {QStringLiteral("基礎掘削")},
                                 {QStringLiteral("山田")}, {{QStringLiteral("東和"), QStringLiteral("田中")}});
    // Reports written without the index (an earlier version, a copy of the tables alone).
    const int raw = addReport(t, QStringLiteral("K1"), QDate(2025, 5, 2));
    t.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET WorkDetail = ? WHERE NikkeiID = ?"),
           {linesToCommaText({QStringLiteral("基礎配筋")}), raw});
    EXPECT_FALSE(searchIndexComplete(t.db()));

    // An older file has no table at all.
    t.exec(QStringLiteral("DROP TABLE T_ReportSearch"));
    EXPECT_FALSE(searchIndexComplete(t.db()));
    int written = 0;
    // On the server the tables' owner brings an older database up to date (sitelog --upgrade-db);
    // the office role may not create tables.
    ASSERT_TRUE(buildSearchIndex(ownerConnection(t.db()), {}, &written));
    EXPECT_EQ(written, 2);
    EXPECT_TRUE(searchIndexComplete(t.db()));
    EXPECT_EQ(found(t, QStringLiteral("基礎")), (QSet<int>{kept, raw}));
    EXPECT_EQ(found(t, QStringLiteral("田中"), FieldVendors), QSet<int>{kept});
    EXPECT_EQ(found(t, QStringLiteral("山田"), FieldOwnWorkers), QSet<int>{kept});

    // An index of an earlier form (half-width katakana kept as entered) is made anew.
    t.exec(QStringLiteral("UPDATE T_ConstructionSitelog SET WorkDetail = ? WHERE NikkeiID = ?"),
           {linesToCommaText({QStringLiteral("ﾎﾟﾝﾌﾟ車")}), raw});
    t.exec(QStringLiteral("UPDATE T_ReportSearch SET WorkText = ? WHERE NikkeiID = ?"),
           {QStringLiteral("ﾎﾟﾝﾌﾟ車"), raw});
    t.exec(QStringLiteral("UPDATE T_ReportSearchVersion SET Version = 1"));
    EXPECT_FALSE(searchIndexComplete(t.db()));
    ASSERT_TRUE(buildSearchIndex(ownerConnection(t.db()), {}, &written));
    EXPECT_EQ(written, 2);
    EXPECT_TRUE(searchIndexComplete(t.db()));
    EXPECT_EQ(found(t, QStringLiteral("ポンプ")), QSet<int>{raw});
    EXPECT_EQ(found(t, QStringLiteral("基礎")), QSet<int>{kept});

    // A row of a report that is gone goes; a cancelled build keeps nothing.
    t.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {raw});
    t.exec(QStringLiteral("DELETE FROM T_ReportSearch WHERE NikkeiID = ?"), {kept});
    EXPECT_FALSE(buildSearchIndex(t.db(), [](int, int) { return false; }));
    EXPECT_EQ(indexRows(t), 1);
    ASSERT_TRUE(buildSearchIndex(t.db()));
    EXPECT_EQ(indexRows(t), 1);
    EXPECT_EQ(found(t, QStringLiteral("基礎")), QSet<int>{kept});
}
