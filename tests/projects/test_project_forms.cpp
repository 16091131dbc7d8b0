// The new-project and edit forms: registration with the first report, the checks in screen order,
// the duplicate number, suggestions, keys, and the re-read of the main list on every close.

#include "support/fixtures.h"
#include "projects/main_window.h"
#include "projects/project_forms.h"
#include "projects/project_list.h"
#include "support/fixed_clock.h"
#include "support/scripted_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds the line edit with this object name under the form and replaces its whole text. Tests use
// it for single fields and to overwrite one field after fillForm.
void setEdit(QWidget *form, const char *name, const QString &text)
{
    child<QLineEdit>(form, name)->setText(text);
}

// Sets the edit text of the editable combo instead of choosing an item. The value therefore need
// not be one of the suggestions the combo lists.
void setCombo(QWidget *form, const char *name, const QString &text)
{
    child<QComboBox>(form, name)->setEditText(text);
}

// Fills every field of a project form; `skip` names fields left as they are.
void fillForm(QWidget *form, const QString &number, const QStringList &skip = {})
{
    // A field is written only when its object name is not in skip, and combo selects setCombo over
    // setEdit. For example, skip {"cb_FieldAgent"} on a fresh form leaves the site agent empty and
    // fills the other six fields.
    const auto fill = [&](const char *name, const QString &text, bool combo) {
        if (skip.contains(QLatin1String(name)))
            return;
        combo ? setCombo(form, name, text) : setEdit(form, name, text);
    };
    // Fields are written in screen order. The company name is filled too, although the
    // mandatory-field test shows it is never checked.
    fill("e_ExecutionManagementNumber", number, false);
    fill("e_TargetEquipmentName", QStringLiteral("電気"), false);
    fill("cb_ClientName", QStringLiteral("東和建設"), true);
    fill("e_ConstructionSubject", QStringLiteral("受変電設備更新"), false);
    fill("e_DeliveryDestination", QStringLiteral("本社工場"), false);
    fill("cb_CompanyName", QStringLiteral("山田工業"), true);
    fill("cb_FieldAgent", QStringLiteral("佐藤"), true);
}

// QApplication::focusWidget only reports focus inside an active window, so every test that checks
// focus calls this first. Because this is a gtest fatal assertion inside a void helper, a failed
// wait returns from the helper only.
void showActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

QStringList listedNumbers(const ProjectList &list)
{
    // Collects the number column of every row in row order, so comparisons check both which
    // projects are listed and in what order.
    QStringList out;
    for (int r = 0; r < list.rows().count(); ++r)
        out << list.rows().value(r, QStringLiteral("ExecutionManagementNumber")).toString();
    return out;
}

} // namespace

TEST(ProjectForms, NewProjectIsListedAtOnceWithExactlyOneReportForToday)
{
    // The clock is fixed at 23:30 on 31 May 2024. The report checked below is therefore dated 31
    // May, and its plan date is the next day, 1 June.
    const FixedClock clock(QDateTime(QDate(2024, 5, 31), QTime(23, 30)));
    TempDatabase t;
    // An existing project A-1 makes the new one the second row, which is why the selection check
    // expects row index 1.
    addProject(t, QStringLiteral("A-1"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // The checks in this lambda run on the new-project form that the click at the end of the block
    // opens. They confirm the default start date is the clock's date, and that the form hides
    // itself after a successful registration.
    whenModal([](QWidget *form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("現場新規登録"));
        // Minimise and maximise, no close button: the form closes through its own buttons.
        EXPECT_EQ(form->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
                  Qt::WindowMinMaxButtonsHint);
        EXPECT_EQ(child<QDateEdit>(form, "dtp_kohkiStart")->date(), QDate(2024, 5, 31));
        fillForm(form, QStringLiteral("K-001"));
        child<QDateEdit>(form, "dtp_kohkiStart")->setDate(QDate(2024, 7, 1));
        child<QDateEdit>(form, "dtp_kohkiEnd")->setDate(QDate(2024, 6, 30));  // end before start is accepted
        // The editor holds a plain "\n". The stored remark below must contain "\r\n", so line
        // breaks are converted on writing.
        child<QPlainTextEdit>(form, "m_biko")->setPlainText(QStringLiteral("足場あり\n夜間作業"));
        QTest::mouseClick(child<QPushButton>(form, "bt_Registration"), Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
    });
    QTest::mouseClick(child<QPushButton>(&w, "bt_KojiNew"), Qt::LeftButton);

    // A successful registration raises no prompt of any kind; on failure the last prompt text is
    // printed to help diagnosis.
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.last().toStdString();
    EXPECT_EQ(listedNumbers(w.projectList()), (QStringList{"A-1", "K-001"}));
    // The new project is the selected one, ready to go on with.
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("K-001"));
    auto *grid = child<QTableView>(&w, "dbg_Main");
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 1);
    // KojiEnd is 0 for a new project. The editing test below ties this column to the 工事終了 box,
    // CheckBox1.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT KojiEnd FROM T_ConstructionInformation WHERE ExecutionManagementNumber='K-001'")).toInt(), 0);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT Biko FROM T_ConstructionInformation WHERE ExecutionManagementNumber='K-001'")).toString(),
              QStringLiteral("足場あり\r\n夜間作業"));
    // "End" is quoted in the SQL because END is an SQL keyword. The stored end date is 30 June
    // even though it falls before the start.
    EXPECT_EQ(readDate(t.scalar(QStringLiteral("SELECT \"End\" FROM T_ConstructionInformation WHERE ExecutionManagementNumber='K-001'"))),
              QDate(2024, 6, 30));

    // Registration writes exactly one report row for the new number, and the fields read below are
    // its defaults.
    ASSERT_EQ(rowsOf(t, QStringLiteral("T_ConstructionSitelog"), QStringLiteral("K-001")), 1);
    QSqlQuery q = runQuery(t.db(), QStringLiteral("SELECT WorkingDate,WorkingPlanDate,WorkingStart,WorkingEnd,"
                                                  "OverWorkingStart,OverWorkingEnd,Suryou,InputMan"
                                                  " FROM T_ConstructionSitelog WHERE ExecutionManagementNumber='K-001'"));
    ASSERT_TRUE(q.next());
    // The report is dated today (31 May) and planned for the next day (1 June). Work runs 08:00 to
    // 17:00, overtime starts and ends at 17:00, the quantity is 0 and the input person is empty.
    EXPECT_EQ(readDate(q.value(0)), QDate(2024, 5, 31));
    EXPECT_EQ(readDate(q.value(1)), QDate(2024, 6, 1));
    EXPECT_EQ(readTime(q.value(2)), QTime(8, 0));
    EXPECT_EQ(readTime(q.value(3)), QTime(17, 0));
    EXPECT_EQ(readTime(q.value(4)), QTime(17, 0));
    EXPECT_EQ(readTime(q.value(5)), QTime(17, 0));
    EXPECT_EQ(readDouble(q.value(6)), 0.0);
    EXPECT_EQ(readText(q.value(7)), QString());
}

TEST(ProjectForms, MandatoryFieldsAreCheckedInScreenOrder)
{
    const struct {
        QStringList empty;     // fields left empty
        QString message;       // expected message, empty when the form registers
        const char *focused;   // control that gets the focus
    } cases[] = {
        {{"e_ExecutionManagementNumber", "e_TargetEquipmentName", "cb_ClientName", "e_ConstructionSubject",
          "e_DeliveryDestination", "cb_FieldAgent"},
         QStringLiteral("工事番号を入力してください！！"), "e_ExecutionManagementNumber"},
        {{"e_TargetEquipmentName"}, QStringLiteral("工事種別を入力してください！！"), "e_TargetEquipmentName"},
        {{"cb_ClientName", "e_ConstructionSubject", "e_DeliveryDestination", "cb_FieldAgent"},
         QStringLiteral("客先名を入力してください！！"), "cb_ClientName"},
        {{"e_ConstructionSubject", "cb_FieldAgent"}, QStringLiteral("工事件名を入力してください！！"), "e_ConstructionSubject"},
        {{"e_DeliveryDestination"}, QStringLiteral("納入先を入力してください！！"), "e_DeliveryDestination"},
        {{"cb_FieldAgent", "cb_CompanyName"}, QStringLiteral("現場代理人を入力してください！！"), "cb_FieldAgent"},
        {{"cb_CompanyName"}, QString(), nullptr},  // the company name is not checked
    };
    // Only the first empty field in screen order is reported. In the first case, six fields are
    // empty, yet only the number message appears and focus goes to the number box.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Each case gets its own database, list and form, so nothing typed or written in one case
        // carries over to the next.
        TempDatabase t;
        ScriptedPrompter prompter;
        ProjectList list(t.db());
        Tf_KojiNew form(t.db(), prompter, list);
        showActive(&form);
        fillForm(&form, QStringLiteral("N-1"), c.empty);
        QTest::mouseClick(child<QPushButton>(&form, "bt_Registration"), Qt::LeftButton);
        // The passing case leaves only the company name empty. The form closes and the list it was
        // given already shows N-1.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.entries.isEmpty());
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(listedNumbers(list), QStringList{"N-1"});
            continue;
        }
        EXPECT_EQ(prompter.texts(), QStringList{c.message});
        EXPECT_TRUE(form.isVisible());
        // Focus may land on the control itself or on a child inside it, such as the line edit of
        // an editable combo, so either counts.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QWidget *expected = form.findChild<QWidget *>(QLatin1String(c.focused));
        EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus)) << focus->objectName().toStdString();
        // A failed check writes no project row.
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionInformation")).toInt(), 0);
    }
}

// The mandatory check rejects only an empty agent, not a blank one. The single space is stored
// exactly as typed, and the form does not need to be shown for registration to work.
TEST(ProjectForms, SiteAgentOfOneBlankPasses)
{
    TempDatabase t;
    ScriptedPrompter prompter;
    ProjectList list(t.db());
    Tf_KojiNew form(t.db(), prompter, list);
    fillForm(&form, QStringLiteral("N-2"));
    setCombo(&form, "cb_FieldAgent", QStringLiteral(" "));
    QTest::mouseClick(child<QPushButton>(&form, "bt_Registration"), Qt::LeftButton);
    EXPECT_TRUE(prompter.entries.isEmpty());
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT FieldAgent FROM T_ConstructionInformation")).toString(), QStringLiteral(" "));
}

TEST(ProjectForms, DuplicateNumberIsReportedOnLeavingTheBoxAsTheKeyComparesIt)
{
    TempDatabase t;
    // A-100 is set up with rows in several tables. The counts checked at the end show that the
    // refused registration left them untouched.
    addProjectWithReports(t, QStringLiteral("A-100"));
    ScriptedPrompter prompter;
    ProjectList list(t.db());
    Tf_KojiNew form(t.db(), prompter, list);
    showActive(&form);
    auto *number = child<QLineEdit>(&form, "e_ExecutionManagementNumber");
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("A-100"));
    // The duplicate check runs when focus leaves the box. The box is then cleared and keeps the
    // focus, so the user must type another number.
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("工事番号A-100は、すでに登録されています。")});
    EXPECT_TRUE(number->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), number);

    // Letter case and blanks around the number do not make another number.
    for (const QString &typed : {QStringLiteral("a-100"), QStringLiteral("  A-100　")}) {
        prompter.clear();
        number->setText(typed);
        QTest::keyClick(number, Qt::Key_Tab);
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("工事番号") + typed.trimmed().remove(QChar(0x3000))
                                                + QStringLiteral("は、すでに登録されています。")});
        EXPECT_TRUE(number->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), number);
    }

    // A free number keeps its place without the blanks around it.
    prompter.clear();
    // A number not yet registered raises no message. The box is rewritten without the leading
    // U+3000 and the trailing space, and focus moves on to the next field.
    number->setText(QStringLiteral("　B-200 "));
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_TRUE(prompter.entries.isEmpty());
    EXPECT_EQ(number->text(), QStringLiteral("B-200"));
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(&form, "e_TargetEquipmentName"));

    // Registered meanwhile in another letter case, the database refuses it: a clear message, the
    // form stays, nothing half-written.
    fillForm(&form, QStringLiteral("a-100"));
    QTest::mouseClick(child<QPushButton>(&form, "bt_Registration"), Qt::LeftButton);
    ASSERT_EQ(prompter.errors().size(), 1);
    // The error names both the typed number and the registered one that differs only in letter
    // case.
    EXPECT_EQ(prompter.errors().first(),
              QStringLiteral("工事番号a-100は、登録済みの工事番号A-100と英字の大文字・小文字だけが違うため、登録できません。"));
    EXPECT_TRUE(form.isVisible());
    // The per-table counts for A-100 are compared with fixed values. The only project row still
    // carries A-100's subject, so the refused registration wrote nothing anywhere.
    EXPECT_EQ(rowsInAllTables(t, QStringLiteral("A-100")), (QList<int>{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT ConstructionSubject FROM T_ConstructionInformation")).toString(),
              QStringLiteral("配管工事"));
}

TEST(ProjectForms, EnterMovesToTheNextFieldAndStartsANewLineInTheRemarks)
{
    TempDatabase t;
    ScriptedPrompter prompter;
    ProjectList list(t.db());
    Tf_KojiNew form(t.db(), prompter, list);
    showActive(&form);
    // This is the order Enter moves through the form, matching screen order: the number first and
    // the remarks last.
    const char *chain[] = {"e_ExecutionManagementNumber", "e_TargetEquipmentName", "cb_ClientName",
                           "e_ConstructionSubject", "e_DeliveryDestination", "dtp_kohkiStart",
                           "dtp_kohkiEnd", "cb_CompanyName", "cb_FieldAgent", "m_biko"};
    child<QWidget>(&form, chain[0])->setFocus();
    // The loop stops before the remarks, because Enter there inserts a line break instead of
    // moving on.
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        QWidget *from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, Qt::Key_Return);
        QWidget *to = child<QWidget>(&form, chain[i + 1]);
        QWidget *now = QApplication::focusWidget();
        // For combos and date edits, focus can sit on an inner child widget, so the ancestor check
        // is accepted as well.
        EXPECT_TRUE(now == to || to->isAncestorOf(now)) << chain[i] << " -> " << now->objectName().toStdString();
    }
    auto *biko = child<QPlainTextEdit>(&form, "m_biko");
    // Typing "a", Enter, "b" must give two lines, with focus still in the remarks.
    QTest::keyClicks(biko, QStringLiteral("a"));
    QTest::keyClick(biko, Qt::Key_Return);
    QTest::keyClicks(biko, QStringLiteral("b"));
    EXPECT_EQ(biko->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(QApplication::focusWidget(), biko);

    // Tab leaves the remarks for 登録, and Enter there registers.
    fillForm(&form, QStringLiteral("N-3"));
    biko->setFocus();
    // Tab, not Enter, leaves the remarks, and it goes straight to the registration button.
    QTest::keyClick(biko, Qt::Key_Tab);
    auto *registration = child<QPushButton>(&form, "bt_Registration");
    ASSERT_EQ(QApplication::focusWidget(), registration);
    // Enter on the focused registration button registers like a click, with no prompt, and the
    // form closes.
    QTest::keyClick(registration, Qt::Key_Return);
    EXPECT_TRUE(prompter.entries.isEmpty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(listedNumbers(list), QStringList{"N-3"});
}

TEST(ProjectForms, SuggestionsAreTheDistinctValuesInAscendingOrder)
{
    TempDatabase t;
    // Two projects share one client and one has another, so the suggestions must drop the
    // duplicate and sort: A社 before B社.
    addProject(t, QStringLiteral("1"), 0, QStringLiteral("B社"));
    addProject(t, QStringLiteral("2"), 1, QStringLiteral("A社"));
    addProject(t, QStringLiteral("3"), 0, QStringLiteral("B社"));
    ScriptedPrompter prompter;
    ProjectList list(t.db());
    Tf_KojiNew form(t.db(), prompter, list);
    showActive(&form);
    auto *client = child<QComboBox>(&form, "cb_ClientName");
    // Text typed before the popup opens must survive filling in the suggestions, as the last check
    // confirms.
    client->setEditText(QStringLiteral("入力中"));
    client->showPopup();
    QStringList items;
    // The suggestion items are read while the popup is open.
    for (int i = 0; i < client->count(); ++i)
        items << client->itemText(i);
    client->hidePopup();
    EXPECT_EQ(items, (QStringList{"A社", "B社"}));
    EXPECT_EQ(client->currentText(), QStringLiteral("入力中"));
}

TEST(ProjectForms, EditingFinishesAProjectAndTheMainWindowReturnsToTheEditedOne)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    addProject(t, QStringLiteral("B"));
    addProject(t, QStringLiteral("C"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // Row 2 is C, the third of A, B and C. The edit form opens on the current project.
    w.projectList().rows().setCurrentRow(2);

    // A correction keeps the main window on the project.
    whenModal([](QWidget *form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("現場修正登録"));
        // The correction form shows neither minimise/maximise nor a close button, unlike the
        // new-project form.
        EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
        auto *number = child<QLineEdit>(form, "e_ExecutionManagementNumber");
        EXPECT_EQ(number->text(), QStringLiteral("C"));
        // The number is the key of the project, so it is read-only and skipped by Tab. The initial
        // focus goes to the first editable field instead.
        EXPECT_TRUE(number->isReadOnly());
        EXPECT_EQ(number->focusPolicy() & Qt::TabFocus, 0);
        EXPECT_EQ(form->focusWidget(), child<QWidget>(form, "e_TargetEquipmentName"));  // first editable field
        EXPECT_EQ(child<QComboBox>(form, "cb_ClientName")->currentText(), QStringLiteral("東和建設"));
        EXPECT_EQ(child<QDateEdit>(form, "dtp_kohkiEnd")->date(), QDate(2024, 9, 30));
        EXPECT_EQ(child<QPlainTextEdit>(form, "m_biko")->toPlainText(), QStringLiteral("一行目\n二行目"));
        EXPECT_FALSE(child<QCheckBox>(form, "CheckBox1")->isChecked());
        setEdit(form, "e_ConstructionSubject", QStringLiteral("配管更新工事"));
        QTest::mouseClick(child<QPushButton>(form, "bt_Registration"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&w, "bt_KojiEdit"), Qt::LeftButton);
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("C"));
    EXPECT_EQ(w.currentProjectTitle(), QStringLiteral("配管更新工事"));
    // The stored remark kept its "\r\n" breaks. It was shown with "\n" in the editor and converted
    // back on save.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT Biko FROM T_ConstructionInformation WHERE ExecutionManagementNumber='C'")).toString(),
              QStringLiteral("一行目\r\n二行目"));

    // Ticking 工事終了 hides the project unless finished projects are shown.
    w.projectList().rows().setCurrentRow(1);
    whenModal([](QWidget *form) {
        QTest::mouseClick(child<QCheckBox>(form, "CheckBox1"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(form, "bt_Registration"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&w, "bt_KojiEdit"), Qt::LeftButton);
    EXPECT_EQ(listedNumbers(w.projectList()), (QStringList{"A", "C"}));
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("A"));
    // Ticking chk_ShowEnd re-reads the list with finished projects included, so B comes back
    // between A and C.
    QTest::mouseClick(child<QCheckBox>(&w, "chk_ShowEnd"), Qt::LeftButton);
    EXPECT_EQ(listedNumbers(w.projectList()), (QStringList{"A", "B", "C"}));

    // Opened on the finished project, the box is ticked; unticking brings it back.
    w.projectList().rows().setCurrentRow(1);
    whenModal([](QWidget *form) {
        auto *finished = child<QCheckBox>(form, "CheckBox1");
        EXPECT_TRUE(finished->isChecked());
        QTest::mouseClick(finished, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(form, "bt_Registration"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&w, "bt_KojiEdit"), Qt::LeftButton);
    EXPECT_EQ(w.currentProjectNumber(), QStringLiteral("B"));
    // Unticking the box stores KojiEnd as 0 again.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT KojiEnd FROM T_ConstructionInformation WHERE ExecutionManagementNumber='B'")).toInt(), 0);
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.last().toStdString();
}

TEST(ProjectForms, AnUnchangedCorrectionKeepsLongTextsWhole)
{
    TempDatabase t;
    // The subject is 400 characters long and the client 300 characters (one 客 followed by 299
    // 'c'). An unchanged save must not shorten either of them.
    const QString title = QString(400, QChar(0x5DE5));  // 400 × 工
    const QString client = QStringLiteral("客") + QString(299, QLatin1Char('c'));
    addProject(t, QStringLiteral("L-1"), 0, client, title);
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // The form is saved straight away with nothing changed.
    whenModal([](QWidget *form) {
        QTest::mouseClick(child<QPushButton>(form, "bt_Registration"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&w, "bt_KojiEdit"), Qt::LeftButton);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT ConstructionSubject FROM T_ConstructionInformation")).toString(), title);
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT ClientName FROM T_ConstructionInformation")).toString(), client);
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.last().toStdString();
}

TEST(ProjectForms, CorrectingOrDeletingAProjectAnotherCopyDeletedSaysSoAndRereadsTheList)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    addProject(t, QStringLiteral("B"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    // Row 1 is B, the project that will be deleted while its form is open.
    w.projectList().rows().setCurrentRow(1);

    // The correction is typed while another copy deletes the project.
    bool stayedOpen = false;
    whenModal([&](QWidget *form) {
        setEdit(form, "e_ConstructionSubject", QStringLiteral("直したい件名"));
        // The delete goes through the test's own connection between opening the form and saving,
        // acting as the other copy of the program.
        t.exec(QStringLiteral("DELETE FROM T_ConstructionInformation WHERE ExecutionManagementNumber = 'B'"));
        QTest::mouseClick(child<QPushButton>(form, "bt_Registration"), Qt::LeftButton);
        // The lambda captures w by reference, so it can check that the main list was re-read while
        // the form is still open.
        stayedOpen = form->isVisible();
        EXPECT_EQ(child<QLineEdit>(form, "e_ConstructionSubject")->text(), QStringLiteral("直したい件名"));
        EXPECT_EQ(listedNumbers(w.projectList()), QStringList{"A"}) << "the list is read again at once";
    });
    QTest::mouseClick(child<QPushButton>(&w, "bt_KojiEdit"), Qt::LeftButton);
    EXPECT_TRUE(stayedOpen) << "the typed correction must not vanish with the form";
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("工事番号Bの工事はもうありません")))
        << prompter.messages().first().toStdString();
    // Only A remains; the failed correction did not re-create B.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionInformation")).toInt(), 1);

    // Deleting a project that is gone already: told, and the list shows what is left.
    addProject(t, QStringLiteral("C"));
    // After HyoushiShow, the list holds A and C, as the check on the current project confirms.
    w.HyoushiShow();
    w.projectList().rows().setCurrentRow(1);
    ASSERT_EQ(w.currentProjectNumber(), QStringLiteral("C"));
    t.exec(QStringLiteral("DELETE FROM T_ConstructionInformation WHERE ExecutionManagementNumber = 'C'"));
    prompter.clear();
    // The queued true answers the delete confirmation, so the deletion goes ahead and finds the
    // project missing.
    prompter.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(&w, "bt_KojiDlete"), Qt::LeftButton);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("削除対象工事は存在しません。")});
    EXPECT_EQ(listedNumbers(w.projectList()), QStringList{"A"});
}

TEST(ProjectForms, CancellingEitherFormByButtonOrEscapeStillRereadsTheMainList)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    ScriptedPrompter prompter;
    TF_Main w(t.db(), prompter);
    for (const char *button : {"bt_KojiNew", "bt_KojiEdit"}) {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(std::string(button) + (escape ? " Escape" : " 取り消し"));
            // The added number is the button name, with "-esc" for the Escape run, e.g.
            // "bt_KojiEdit-esc". Each of the four runs therefore adds its own project.
            const QString added = QLatin1String(button) + (escape ? QStringLiteral("-esc") : QString());
            // Because this row is written behind the window's back, its appearance in the list
            // proves the list was re-read on close.
            addProject(t, added);  // written behind the window's back
            whenModal([escape](QWidget *form) {
                setEdit(form, "e_TargetEquipmentName", QStringLiteral("変更"));
                if (!escape) {
                    QTest::mouseClick(child<QPushButton>(form, "bt_Cancel"), Qt::LeftButton);
                } else {
                    // Escape while a date is being typed only puts the date back...
                    auto *start = child<QDateEdit>(form, "dtp_kohkiStart");
                    const QDate before = start->date();
                    // A partly typed date followed by Escape restores the previous date and keeps
                    // the form open.
                    QTest::keyClicks(start, QStringLiteral("2030/0"));
                    QTest::keyClick(start, Qt::Key_Escape);
                    EXPECT_TRUE(form->isVisible());
                    EXPECT_EQ(start->date(), before);
                    // ...in a field it is the cancel button, which is not a tab stop.
                    QTest::keyClick(child<QWidget>(form, "e_TargetEquipmentName"), Qt::Key_Escape);
                }
                EXPECT_FALSE(form->isVisible());
            });
            QTest::mouseClick(child<QPushButton>(&w, button), Qt::LeftButton);
            // The list is re-read even when the form is cancelled.
            EXPECT_TRUE(listedNumbers(w.projectList()).contains(added));
        }
    }
    // None of the four cancelled runs saved the typed 変更.
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT count(*) FROM T_ConstructionInformation WHERE TargetEquipmentName='変更'")).toInt(), 0);
}

TEST(ProjectForms, TwoPcsCorrectingOneProjectAreAskedBeforeOverwritingAndEnterKeepsBoth)
{
    TempDatabase t;
    addProject(t, QStringLiteral("A"));
    ScriptedPrompter prompter;
    // Two PCs read the project list and open the correction form on the same project.
    ProjectList listHere(t.db()), listThere(t.db());
    // Both lists are read before either form saves, so both forms start from the same stored
    // project.
    listHere.refresh();
    listThere.refresh();
    // Both forms open on A, the only project, and share one prompter, so every prompt from either
    // form lands in one place.
    TF_KojiEdit here(t.db(), prompter, listHere), there(t.db(), prompter, listThere);
    const auto subject = [&] {
        return t.scalar(QStringLiteral("SELECT ConstructionSubject FROM T_ConstructionInformation")).toString();
    };
    setEdit(&there, "e_ConstructionSubject", QStringLiteral("向こうの件名"));
    // The other PC saves first. The stored project has not changed since its form opened, so it
    // saves without a question.
    QTest::mouseClick(child<QPushButton>(&there, "bt_Registration"), Qt::LeftButton);
    ASSERT_EQ(subject(), QStringLiteral("向こうの件名"));
    EXPECT_TRUE(prompter.entries.isEmpty()) << "an unchanged project saves without a question";

    // This PC saves afterwards: asked, and the default (Enter, Escape) saves nothing and keeps the screen.
    setEdit(&here, "e_ConstructionSubject", QStringLiteral("こちらの件名"));
    // This PC now saves over a project changed since it opened. It is asked first, and the default
    // answer saves nothing, keeps the typed subject and leaves the dialog not accepted.
    QTest::mouseClick(child<QPushButton>(&here, "bt_Registration"), Qt::LeftButton);
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(prompter.entries.last().defaultCancel);
    EXPECT_TRUE(prompter.questions().first().startsWith(
        QStringLiteral("工事番号Aの工事は、開いた後に他の人が修正しました。")))
        << prompter.questions().first().toStdString();
    EXPECT_EQ(subject(), QStringLiteral("向こうの件名"));
    EXPECT_EQ(child<QLineEdit>(&here, "e_ConstructionSubject")->text(), QStringLiteral("こちらの件名"));
    EXPECT_NE(here.result(), QDialog::Accepted);

    // いいえ reads the stored project again; the next save then goes through unasked.
    prompter.clear();
    // Answering No reloads the stored project into the form, replacing the typed subject. Because
    // the form now matches what is stored, the following save goes through unasked.
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::No);
    QTest::mouseClick(child<QPushButton>(&here, "bt_Registration"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(&here, "e_ConstructionSubject")->text(), QStringLiteral("向こうの件名"));
    EXPECT_EQ(subject(), QStringLiteral("向こうの件名"));
    setEdit(&here, "e_DeliveryDestination", QStringLiteral("第二工場"));
    prompter.clear();
    QTest::mouseClick(child<QPushButton>(&here, "bt_Registration"), Qt::LeftButton);
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.last().toStdString();
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT DeliveryDestination FROM T_ConstructionInformation")).toString(),
              QStringLiteral("第二工場"));

    // はい overwrites the colleague's correction with what is on screen.
    ProjectList listAgain(t.db());
    listAgain.refresh();
    TF_KojiEdit again(t.db(), prompter, listAgain);
    // KojiEnd changes behind the back of the form just opened, so its save meets a changed project
    // and asks once.
    t.exec(QStringLiteral("UPDATE T_ConstructionInformation SET KojiEnd = 1"));
    setEdit(&again, "e_ConstructionSubject", QStringLiteral("上書きする件名"));
    // Answering Yes writes the screen as it stands. That includes the unticked finish box, which
    // puts KojiEnd back to 0.
    prompter.saveAnswers.enqueue(Prompter::SaveAnswer::Yes);
    QTest::mouseClick(child<QPushButton>(&again, "bt_Registration"), Qt::LeftButton);
    EXPECT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(subject(), QStringLiteral("上書きする件名"));
    EXPECT_EQ(t.scalar(QStringLiteral("SELECT KojiEnd FROM T_ConstructionInformation")).toInt(), 0);
}
