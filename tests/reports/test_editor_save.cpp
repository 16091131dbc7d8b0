// The editor's side of the one report save: what the screen shows is what is stored, each of the
// save's questions answered both ways from the editor, and a report that exists only once saved.

#include "editor_fixture.h"

#include "reports/report_fingerprint.h"

namespace {

// The own-company list: 氏名 4, hours 6-8.
constexpr int Name = 4, Normal = 6;

class EditorSave : public EditorFixture {
public:
    int reportCount() { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM T_ConstructionSitelog")).toInt(); }
    TStrColGrid *mrk() { return child<TStrColGrid>("scg_MRK"); }
    void mrkEntry(const QString &name, double normal)
    {
        setText("cb_MRK_LaborType", QStringLiteral("普通作業員"));
        setText("cb_MRK_Laborer", name);
        child<QDoubleSpinBox>("Nb_MRK_NormalTime")->setValue(normal);
        click("B_MRK_Add");
    }
};

}  // namespace

// 前日・翌日 save first when only the labour lists changed, however they changed.
TEST_F(EditorSave, LabourOnlyEditsAreSavedByMovingToAnotherDay)
{
    struct Case {
        const char *name;
        std::function<void(EditorSave &)> edit;
        QStringList stored;
    };
    const Case cases[] = {
        {"an entry added", [](EditorSave &t) { t.mrkEntry(QStringLiteral("佐藤"), 8); }, {"佐藤|8"}},
        {"a cell changed",
         [](EditorSave &t) { t.mrk()->setCell(Normal, 1, QStringLiteral("6.5")); },
         {"山田|6.5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog"));
        tdb.exec(QStringLiteral("DELETE FROM T_MrkLaborer"));
        const int d1 = addFullReport(QDate(2024, 5, 1));
        addFullReport(QDate(2024, 5, 2));
        if (QString::fromLatin1(c.name) == QLatin1String("a cell changed"))
            tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                    "LaborType, Laborer, RomuId, NormalTime) VALUES (?, 'P1', '2024-05-01', "
                                    "'世話役', '山田', 1, 8)"),
                     {d1});
        open(d1);
        c.edit(*this);
        prompter.clear();
        click("bt_NextDay");
        EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), d1, QStringLiteral("Laborer, NormalTime")), c.stored);
    }
}

// The save's questions from the editor, each answered both ways: いいえ keeps everything on screen
// and stores nothing, はい stores what the screen shows.
TEST_F(EditorSave, EachQuestionOfTheSaveAnsweredBothWays)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "はい" : "いいえ");
        tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog"));
        tdb.exec(QStringLiteral("DELETE FROM T_MrkLaborer"));
        const int id = addFullReport(QDate(2024, 5, 1));
        // 山田 worked 6 hours on P2 that day.
        const int p2 = addReport(QStringLiteral("P2"), QDate(2024, 5, 1));
        tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                                "LaborType, Laborer, RomuId, NormalTime) VALUES (?, 'P2', '2024-05-01', '世話役', "
                                "'山田', 1, 6)"),
                 {p2});
        open(id);
        mrkEntry(QStringLiteral("山田"), 4);
        const QString before = dump();
        prompter.clear();
        prompter.answers.enqueue(yes);
        click("bt_Registration");
        ASSERT_FALSE(prompter.entries.isEmpty());
        EXPECT_TRUE(prompter.entries.first().text.contains(QStringLiteral("8時間を超える作業員がいます")));
        EXPECT_TRUE(prompter.entries.first().detail.contains(QStringLiteral("山田")));
        EXPECT_TRUE(prompter.entries.first().defaultNo);
        if (yes) {
            EXPECT_EQ(prompter.last(), QStringLiteral("正常に登録されました"));
            EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), id, QStringLiteral("Laborer, NormalTime")),
                      QStringList{"山田|4"});
        } else {
            EXPECT_EQ(prompter.entries.size(), 1);
            EXPECT_EQ(dump(), before);
            EXPECT_EQ(mrk()->cell(Name, 1), QStringLiteral("山田"));
        }
    }
}

// What the screen shows is what is stored: a quantity of two decimals, a unit typed for a new
// work type.
TEST_F(EditorSave, TheQuantityAndTheUnitStayAsShown)
{
    Report r = firstReport(QStringLiteral("P1"), QDate(2024, 5, 1));
    r.InputMan = QStringLiteral("山田");
    r.Weather = QStringLiteral("晴");
    r.Kousyu = QStringLiteral("土工");
    r.Suryou = 7.25;
    r.Tani = QStringLiteral("m3");
    const int id = NikkeiInsert(db(), r);
    open(id);
    EXPECT_EQ(child<QDoubleSpinBox>("C_Suryou")->value(), 7.25);
    click("bt_Registration");
    EXPECT_EQ(readReport(db(), id)->Suryou, 7.25);

    // A work type without stored reports: the typed unit stays when the quantity box is left.
    setText("C_Saibetu", QStringLiteral("新しい細別"));
    child<QDoubleSpinBox>("C_Suryou")->setValue(10);
    setText("C_Tani", QStringLiteral("m"));
    editor->C_SuryouExit();
    EXPECT_EQ(text("C_Tani"), QStringLiteral("m"));
    prompter.clear();
    click("bt_Registration");
    EXPECT_EQ(readReport(db(), id)->Tani, QStringLiteral("m"));
}

// A report added is stored by its first save: left with いいえ, it never was.
TEST_F(EditorSave, AnAddedReportLeftUnsavedIsNotStored)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    click("bt_Add");
    EXPECT_EQ(editor->nikkeiId(), QString());
    EXPECT_EQ(reportCount(), 1);
    // Moving away from it unchanged stores nothing either.
    prompter.clear();
    click("bt_PreviousDay");
    EXPECT_EQ(reportCount(), 1);
    EXPECT_EQ(editor->nikkeiId(), QString::number(id));
    click("bt_Add");
    prompter.clear();
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::No);
    click("bt_Close");
    EXPECT_EQ(prompter.questions(), QStringList{"データを更新しますか？"});
    EXPECT_EQ(reportCount(), 1);
}

// 印　刷 of a screen that differs from what is stored asks first; キャンセル stores and prints
// nothing and keeps the screen.
TEST_F(EditorSave, PrintingAChangedScreenAsksToSaveFirst)
{
    const int id = addFullReport(QDate(2024, 5, 1));
    open(id);
    setText("C_InputMan", QStringLiteral("佐藤"));
    const QString before = dump();
    prompter.clear();
    prompter.answers.enqueue(false);
    click("bt_NippouPrint");
    EXPECT_EQ(prompter.texts(), QStringList{"登録してから印刷しますか？"});
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("佐藤"));
}

// A report a colleague deleted meanwhile: the screen stays, and はい stores it as a new report of
// that day with everything typed.
TEST_F(EditorSave, AReportDeletedMeanwhileCanBeStoredAgain)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "はい" : "いいえ");
        tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog"));
        tdb.exec(QStringLiteral("DELETE FROM T_MrkLaborer"));
        const int id = addFullReport(QDate(2024, 5, 1));
        open(id);
        mrkEntry(QStringLiteral("佐藤"), 8);
        tdb.exec(QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {id});
        prompter.clear();
        prompter.answers.enqueue(yes);
        click("bt_Registration");
        ASSERT_FALSE(prompter.entries.isEmpty());
        EXPECT_TRUE(prompter.entries.first().text.contains(QStringLiteral("他の人が削除しました")));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(mrk()->cell(Name, 1), QStringLiteral("佐藤"));
        if (yes) {
            EXPECT_EQ(prompter.last(), QStringLiteral("正常に登録されました"));
            ASSERT_EQ(reportCount(), 1);
            const int again = tdb.scalar(QStringLiteral("SELECT NikkeiID FROM T_ConstructionSitelog")).toInt();
            EXPECT_NE(again, id);
            EXPECT_EQ(editor->nikkeiId(), QString::number(again));
            EXPECT_EQ(stored(QStringLiteral("T_MrkLaborer"), again, QStringLiteral("Laborer, NormalTime")),
                      QStringList{"佐藤|8"});
        } else {
            EXPECT_EQ(reportCount(), 0);
        }
    }
}
