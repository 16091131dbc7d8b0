#pragma once
// A prompter for tests: records every message and question and gives the answers the test chose.

#include "common/prompter.h"

#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

class ScriptedPrompter : public Prompter {
public:
    struct Entry {
        enum Kind { Information, Question, Error, OpenFile, SaveFile } kind;
        QString text;
        QString caption;
        QString detail;          // informative text of a deleting question
        bool defaultNo = false;  // a deleting question: いいえ is the default, Escape answers No
        bool defaultCancel = false;  // an overwriting question: キャンセル is the default
    };

    void information(const QString &text) override;
    bool question(const QString &text, const QString &caption = QString()) override;
    bool deleteQuestion(const QString &text, const QString &caption, const QString &detail) override;
    // Answered from saveAnswers while it holds any, else Yes/No from answers.
    SaveAnswer saveQuestion(const QString &text, const QString &caption = QString()) override;
    // Answered from saveAnswers, else キャンセル (its default).
    SaveAnswer overwriteQuestion(const QString &text, const QString &caption = QString()) override;
    void error(const QString &text) override;
    QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFile(const QString &caption, const QString &suggestedPath, const QString &filter) override;
    // Recorded as a message (its path as the entry's detail); answered from fileAnswers, else Close.
    FileWrittenAnswer fileWritten(const QString &text, const QString &path) override;

    // Answers given in order; a question without a scripted answer is answered No.
    QQueue<bool> answers;
    QQueue<SaveAnswer> saveAnswers;
    QQueue<FileWrittenAnswer> fileAnswers;
    // Paths returned by the file dialogs in order; none left means "cancelled".
    QQueue<QString> files;
    QList<Entry> entries;
    // Called while a question is "on screen", before it is answered: a test looks at the windows
    // as the user sees them when deciding.
    std::function<void(const Entry &)> whileAsking;
    // The folder or file each file dialog offered, in order.
    QStringList offeredPaths;

    QStringList texts() const;           // every recorded text, in order
    QStringList messages() const;        // information texts only
    QStringList errors() const;          // error texts only
    QStringList questions() const;       // question texts only
    QString last() const;                // the last recorded text, or empty
    void clear() { entries.clear(); }
};
