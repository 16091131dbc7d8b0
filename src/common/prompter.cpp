/*
 * Gives the default behaviour of the Prompter's optional members, each built on the required
 * information, question and openFile, plus the text of failure messages. A prompter that overrides
 * only the required members still answers every call: the richer questions fall back to yes/no,
 * and the multi-file and folder pickers fall back to a single file.
 */
#include "common/prompter.h"

#include "db/db.h"

Prompter::~Prompter() = default;

QString failureMessage(const QString &context, const DbError &error)
{
    const QString reason = error.text().trimmed();
    if (reason.isEmpty())
        return context;
    // An empty context, or one ending in a line break, is joined to the reason directly; otherwise
    // a newline separates them. A reason that is empty after trimming leaves the context alone.
    if (context.isEmpty() || context.endsWith(QLatin1Char('\n')) || context.endsWith(QLatin1Char('\r')))
        return context + reason;
    return context + QLatin1Char('\n') + reason;
}

void Prompter::failure(const QString &context, const DbError &error)
{
    information(failureMessage(context, error));
}

bool Prompter::deleteQuestion(const QString &text, const QString &caption, const QString &detail)
{
    // A prompter without a box of its own asks the plain question, naming what is deleted.
    return question(detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail, caption);
}

Prompter::SaveAnswer Prompter::overwriteQuestion(const QString &text, const QString &caption)
{
    // By default キャンセル cannot be answered: the result comes from saveQuestion, whose default gives
    // only Yes or No.
    return saveQuestion(text, caption);
}

bool Prompter::cautionQuestion(const QString &text, const QString &caption, const QString &detail)
{
    // This is a virtual call, so a prompter that overrides deleteQuestion gives caution questions
    // the same box.
    return deleteQuestion(text, caption, detail);
}

bool Prompter::proceedQuestion(const QString &text, const QString &caption)
{
    return question(text, caption);
}

Prompter::SaveAnswer Prompter::saveQuestion(const QString &text, const QString &caption)
{
    return question(text, caption) ? SaveAnswer::Yes : SaveAnswer::No;
}

QStringList Prompter::openFiles(const QString &caption, const QString &dir, const QString &filter)
{
    const QString file = openFile(caption, dir, filter);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

Prompter::FileWrittenAnswer Prompter::fileWritten(const QString &text, const QString &)
{
    information(text);
    return FileWrittenAnswer::Close;
}

QString Prompter::chooseFolder(const QString &caption, const QString &dir)
{
    return openFile(caption, dir, QString());
}

QString Prompter::applicationTitle()
{
    return QStringLiteral("工事日報管理");
}
