#pragma once
// Every message, question and file dialog of the program goes through a Prompter, so that the
// windows can be driven by tests with scripted answers.

#include <QString>
#include <QStringList>

class DbError;

// The text that begins every message about a failed database operation.
inline QString dbInvalidMessage()
{
    return QStringLiteral("無効な状態　データベース接続が無効です。");
}

// The message when the project being worked on has been deleted meanwhile (by another copy of the
// program, on another PC) and the project list is read again.
inline QString projectGoneMessage(const QString &number)
{
    return QStringLiteral("工事番号%1の工事はもうありません。別のパソコンなどで削除された可能性があります。"
                          "工事の一覧を読み直します。")
        .arg(number);
}

// The one form of a failure shown to the user: `context` says what failed in the user's words
// (日報, 写真, 工事, never a table) or begins as the program's messages about a failed database
// operation do ("無効な状態:" and a value); then, on lines of their own, why: the failure's reason
// and its kind's advice (a locked file, a lost connection …), as DbError tells them.
QString failureMessage(const QString &context, const DbError &error);

class Prompter {
public:
    virtual ~Prompter();

    // Plain message: OK button, no icon, titled with the application title.
    virtual void information(const QString &text) = 0;
    // Question with a question icon and Yes/No; true for Yes. An empty caption means the
    // application title.
    virtual bool question(const QString &text, const QString &caption = QString()) = 0;
    // Question whose Yes deletes something: いいえ is the default button, so Enter alone never
    // deletes, and Escape answers No. `detail` names what would be deleted (the box's
    // informative text, under the question). True for Yes.
    virtual bool deleteQuestion(const QString &text, const QString &caption, const QString &detail);
    // Question whose Yes goes ahead with something the user is warned about (a save that books a
    // worker beyond a day's hours): the same box as deleteQuestion, いいえ the default and Escape
    // No, so Enter alone goes back; `detail` says what the warning is about. True for Yes.
    virtual bool cautionQuestion(const QString &text, const QString &caption, const QString &detail);
    // Question whose No throws the user's edits away (save before closing?): はい, いいえ and
    // キャンセル. Escape and the box's close button answer キャンセル, so that a key pressed by
    // habit never discards anything; the caller then keeps its window open.
    enum class SaveAnswer { Yes, No, Cancel };
    virtual SaveAnswer saveQuestion(const QString &text, const QString &caption = QString());
    // Question when a colleague saved the same record after it was read here: はい overwrites the
    // colleague's save, いいえ reads the stored record again, キャンセル keeps the screen and saves
    // nothing. キャンセル is the default and Escape answers it, so a habitual Enter throws away
    // neither the colleague's save nor what was typed here.
    virtual SaveAnswer overwriteQuestion(const QString &text, const QString &caption = QString());
    // Question whose only other answer goes back (save first, then go on?): はい and キャンセル,
    // Escape answering キャンセル. True for はい. By default the plain question.
    virtual bool proceedQuestion(const QString &text, const QString &caption = QString());
    // A plain message about a failure, in the one form of failureMessage.
    void failure(const QString &context, const DbError &error);
    // Error box for failures the program did not expect; the program keeps running.
    virtual void error(const QString &text) = 0;
    // File dialogs; an empty result means the user cancelled.
    virtual QString openFile(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFile(const QString &caption, const QString &suggestedPath, const QString &filter) = 0;
    // Several files at once (empty when cancelled); by default the one file openFile gives.
    virtual QStringList openFiles(const QString &caption, const QString &dir, const QString &filter);
    // A folder (empty when cancelled); by default what openFile gives.
    virtual QString chooseFolder(const QString &caption, const QString &dir);
    // A file was written: `text` says where (`path`); the box offers to open the file or its
    // folder besides OK. By default a plain message, answered Close.
    enum class FileWrittenAnswer { Close, OpenFile, OpenFolder };
    virtual FileWrittenAnswer fileWritten(const QString &text, const QString &path);

    static QString applicationTitle();  // "工事日報管理"
};
