#include "support/scripted_prompter.h"

void ScriptedPrompter::information(const QString &text)
{
    entries.append({Entry::Information, text, QString(), QString(), false});
}

Prompter::FileWrittenAnswer ScriptedPrompter::fileWritten(const QString &text, const QString &path)
{
    entries.append({Entry::Information, text, QString(), path, false});
    return fileAnswers.isEmpty() ? FileWrittenAnswer::Close : fileAnswers.dequeue();
}

bool ScriptedPrompter::question(const QString &text, const QString &caption)
{
    entries.append({Entry::Question, text, caption, QString(), false});
    if (whileAsking)
        whileAsking(entries.last());
    return answers.isEmpty() ? false : answers.dequeue();
}

Prompter::SaveAnswer ScriptedPrompter::saveQuestion(const QString &text, const QString &caption)
{
    if (saveAnswers.isEmpty())
        return question(text, caption) ? SaveAnswer::Yes : SaveAnswer::No;
    entries.append({Entry::Question, text, caption, QString(), false});
    if (whileAsking)
        whileAsking(entries.last());
    return saveAnswers.dequeue();
}

Prompter::SaveAnswer ScriptedPrompter::overwriteQuestion(const QString &text, const QString &caption)
{
    Entry entry{Entry::Question, text, caption, QString(), false};
    entry.defaultCancel = true;
    entries.append(entry);
    if (whileAsking)
        whileAsking(entries.last());
    return saveAnswers.isEmpty() ? SaveAnswer::Cancel : saveAnswers.dequeue();
}

bool ScriptedPrompter::deleteQuestion(const QString &text, const QString &caption, const QString &detail)
{
    entries.append({Entry::Question, text, caption, detail, true});
    if (whileAsking)
        whileAsking(entries.last());
    return answers.isEmpty() ? false : answers.dequeue();
}

void ScriptedPrompter::error(const QString &text)
{
    entries.append({Entry::Error, text, QString(), QString(), false});
}

QString ScriptedPrompter::openFile(const QString &caption, const QString &dir, const QString &)
{
    entries.append({Entry::OpenFile, caption, QString(), QString(), false});
    offeredPaths.append(dir);
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedPrompter::saveFile(const QString &caption, const QString &suggestedPath, const QString &)
{
    entries.append({Entry::SaveFile, caption, QString(), QString(), false});
    offeredPaths.append(suggestedPath);
    return files.isEmpty() ? QString() : files.dequeue();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Entry &e : entries)
        out << e.text;
    return out;
}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Entry &e : entries)
        if (e.kind == Entry::Information)
            out << e.text;
    return out;
}

QStringList ScriptedPrompter::errors() const
{
    QStringList out;
    for (const Entry &e : entries)
        if (e.kind == Entry::Error)
            out << e.text;
    return out;
}

QStringList ScriptedPrompter::questions() const
{
    QStringList out;
    for (const Entry &e : entries)
        if (e.kind == Entry::Question)
            out << e.text;
    return out;
}

QString ScriptedPrompter::last() const
{
    return entries.isEmpty() ? QString() : entries.last().text;
}
