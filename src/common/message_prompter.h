/*
 * Declares the prompter of the windowed program, which replaces the Prompter's messages, questions
 * and file dialogs with real boxes whose buttons, defaults and escape answers follow the rules set
 * out in prompter.h.
 */
#pragma once
#include "common/prompter.h"

class QWidget;

// The prompter of the running program: message boxes and file dialogs.
class MessagePrompter : public Prompter {
public:
    void information(const QString &text) override;
    bool question(const QString &text, const QString &caption = QString()) override;
    SaveAnswer saveQuestion(const QString &text, const QString &caption = QString()) override;
    SaveAnswer overwriteQuestion(const QString &text, const QString &caption = QString()) override;
    bool proceedQuestion(const QString &text, const QString &caption = QString()) override;
    // cautionQuestion is not overridden, and the base version calls this virtual, so caution
    // questions get this same box.
    bool deleteQuestion(const QString &text, const QString &caption, const QString &detail) override;
    void error(const QString &text) override;
    QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFile(const QString &caption, const QString &suggestedPath, const QString &filter) override;
    QStringList openFiles(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &dir) override;
    FileWrittenAnswer fileWritten(const QString &text, const QString &path) override;
};
