/*
 * Implements the Prompter's messages, questions and file dialogs with modal QMessageBox and
 * QFileDialog calls, each parented to whichever window is active when it asks. Every box runs its
 * own event loop through exec(), and the method turns the clicked button into the Prompter's
 * answer type. Questions with an empty caption take the application title, and plain messages and
 * errors always carry it. The file dialogs always use Qt's own dialog, so their texts follow the
 * translations the program loads.
 */
#include "common/message_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Prefers an open modal dialog over the active main window, so a box raised from inside a dialog
// stacks above it. When neither exists, the parent is null and the box opens as a window of its
// own.
QWidget *parentWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}
}  // namespace

void MessagePrompter::information(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

bool MessagePrompter::question(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? applicationTitle() : caption, text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

namespace {
// はい / いいえ / キャンセル, with Escape and the close button answering キャンセル.
Prompter::SaveAnswer threeWayQuestion(const QString &title, const QString &text, QWidget *parent,
                                      QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    // The caller picks the default: Yes when saving before closing, Cancel when overwriting a
    // colleague's save. The escape button is Cancel in both cases.
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Prompter::SaveAnswer::Yes;
    case QMessageBox::No:
        return Prompter::SaveAnswer::No;
    // Cancel and any other result end here, including the box being closed through its title bar,
    // so nothing unplanned counts as Yes or No.
    default:
        return Prompter::SaveAnswer::Cancel;
    }
}
}  // namespace

Prompter::SaveAnswer MessagePrompter::saveQuestion(const QString &text, const QString &caption)
{
    return threeWayQuestion(caption.isEmpty() ? applicationTitle() : caption, text, parentWindow(),
                            QMessageBox::Yes);
}

Prompter::SaveAnswer MessagePrompter::overwriteQuestion(const QString &text, const QString &caption)
{
    // Cancel as the default keeps Enter from overwriting, unlike saveQuestion just above, where
    // Enter answers Yes.
    return threeWayQuestion(caption.isEmpty() ? applicationTitle() : caption, text, parentWindow(),
                            QMessageBox::Cancel);
}

bool MessagePrompter::proceedQuestion(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? applicationTitle() : caption, text,
                    QMessageBox::Yes | QMessageBox::Cancel, parentWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

bool MessagePrompter::deleteQuestion(const QString &text, const QString &caption, const QString &detail)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? applicationTitle() : caption, text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    // The detail goes under the main text. No is both the default and the escape button, so only a
    // click on Yes returns true.
    box.setInformativeText(detail);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MessagePrompter::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

namespace {
// Qt's own file dialog rather than the desktop's: it speaks the program's language (Japanese,
// with Qt's translations loaded) whatever the desktop's language is.
constexpr QFileDialog::Option QtOwnDialog = QFileDialog::DontUseNativeDialog;
}  // namespace

QString MessagePrompter::openFile(const QString &caption, const QString &dir, const QString &filter)
{
    // An empty string comes back when the user cancels. The null selected-filter pointer means the
    // filter the user chose is not reported.
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter, nullptr, QtOwnDialog);
}

QString MessagePrompter::saveFile(const QString &caption, const QString &suggestedPath, const QString &filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), caption, suggestedPath, filter, nullptr, QtOwnDialog);
}

QStringList MessagePrompter::openFiles(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parentWindow(), caption, dir, filter, nullptr, QtOwnDialog);
}

Prompter::FileWrittenAnswer MessagePrompter::fileWritten(const QString &text, const QString &)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parentWindow());
    // The two extra buttons use ActionRole. exec() gives no standard button for them, so the
    // answer is found by comparing clickedButton() with the pointers kept here.
    QPushButton *file = box.addButton(QStringLiteral("ファイルを開く"), QMessageBox::ActionRole);
    QPushButton *folder = box.addButton(QStringLiteral("フォルダーを開く"), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape counts as OK and so as Close, and any other way of dismissing the box also ends in
    // Close.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == file)
        return FileWrittenAnswer::OpenFile;
    if (box.clickedButton() == folder)
        return FileWrittenAnswer::OpenFolder;
    return FileWrittenAnswer::Close;
}

QString MessagePrompter::chooseFolder(const QString &caption, const QString &dir)
{
    // ShowDirsOnly hides files so that only folders can be picked; it is combined with the option
    // for Qt's own dialog.
    return QFileDialog::getExistingDirectory(parentWindow(), caption, dir,
                                             QFileDialog::ShowDirsOnly | QtOwnDialog);
}
