// The message boxes of the running program: a question that deletes defaults to No.
#include "common/message_prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `answer` on the message box once it is on screen.
void whenBoxShown(std::function<void(QMessageBox *)> answer)
{
    // A zero-delay single shot runs once control reaches an event loop. The prompter call below
    // opens the box's modal loop, so the lambda runs while the box is the active modal widget.
    QTimer::singleShot(0, [answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // When no box is present, the failing assertion returns from the lambda before answer is
        // called.
        ASSERT_NE(box, nullptr);
        answer(box);
    });
}

}  // namespace

// Enter and Escape both count as No, so only an explicit click on Yes returns true.
TEST(MessagePrompter, ADeletingQuestionDefaultsToNoAndNamesWhatGoes)
{
    const struct {
        const char *what;
        std::function<void(QMessageBox *)> act;
        bool expected;
    } cases[] = {
        {"Enter", [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"Yes", [](QMessageBox *b) { b->button(QMessageBox::Yes)->click(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MessagePrompter prompter;
        QString informative, title;
        bool noIsDefault = false;
        // The box's state is read before act, because the box closes once it is answered.
        whenBoxShown([&](QMessageBox *box) {
            informative = box->informativeText();
            title = box->windowTitle();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            c.act(box);
        });
        // The checks below show the argument order: the question, the window title, then the
        // informative text.
        const bool yes = prompter.deleteQuestion(QStringLiteral("日報データを削除しますか？"),
                                                 QStringLiteral("削除確認"), QStringLiteral("削除する日報：2024/05/02"));
        EXPECT_EQ(yes, c.expected);
        EXPECT_TRUE(noIsDefault);
        EXPECT_EQ(informative, QStringLiteral("削除する日報：2024/05/02"));
        EXPECT_EQ(title, QStringLiteral("削除確認"));
    }
}

// The answer has three values. Enter and Escape give Cancel, and each button gives its own answer.
TEST(MessagePrompter, TheOverwriteQuestionDefaultsToCancel)
{
    const struct {
        const char *what;
        std::function<void(QMessageBox *)> act;
        Prompter::SaveAnswer expected;
    } cases[] = {
        {"Enter", [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Return); }, Prompter::SaveAnswer::Cancel},
        {"Escape", [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, Prompter::SaveAnswer::Cancel},
        {"Yes", [](QMessageBox *b) { b->button(QMessageBox::Yes)->click(); }, Prompter::SaveAnswer::Yes},
        {"No", [](QMessageBox *b) { b->button(QMessageBox::No)->click(); }, Prompter::SaveAnswer::No},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MessagePrompter prompter;
        // The answer must be queued before the call, because overwriteQuestion does not return
        // until the box is closed.
        whenBoxShown(c.act);
        EXPECT_EQ(prompter.overwriteQuestion(QStringLiteral("この画面の内容で上書きしますか？")), c.expected);
    }
}
