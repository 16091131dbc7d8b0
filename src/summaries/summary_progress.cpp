/*
 * Progress windows for summary work, and the flow that writes a shown list to a file.
 * ExportProgress puts up a busy window at once that cannot be cancelled. It pumps events a single
 * time so the window is painted before the writer blocks the event loop. RunProgress appears only
 * if the work lasts a moment, and it hands the reader a callback that moves the bar and reports
 * cancellation. exportListFile asks for a path and runs the writer while an ExportProgress lives
 * in an inner scope. The window is therefore hidden before any result message appears.
 */
#include "summaries/summary_progress.h"

#include "common/prompter.h"
#include "printing/print_preview.h"
#include "summaries/summary_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// Auto-close and auto-reset are off, so reaching the maximum neither hides nor resets a window;
// only the destructors hide it.
void setUp(QProgressDialog &dialog, const QString &label)
{
    dialog.setWindowTitle(QStringLiteral("工事日報管理"));
    dialog.setLabelText(label);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
}

}  // namespace

ExportProgress::ExportProgress(QWidget *parent, const QString &label) : dialog_(parent)
{
    dialog_.setObjectName(QStringLiteral("dlg_ExportProgress"));
    setUp(dialog_, label);
    dialog_.setCancelButton(nullptr);
    dialog_.setRange(0, 0);  // busy
    // Showing at once and processing events one time gets the window drawn; the caller's write
    // then runs without further event processing.
    dialog_.setMinimumDuration(0);
    dialog_.show();
    QCoreApplication::processEvents();
}

ExportProgress::~ExportProgress()
{
    dialog_.hide();
}

RunProgress::RunProgress(QWidget *parent, const QString &label) : dialog_(parent)
{
    dialog_.setObjectName(QStringLiteral("dlg_RunProgress"));
    setUp(dialog_, label);
    dialog_.setCancelButtonText(QStringLiteral("キャンセル"));
    // A read that finishes within 300 ms never shows the window.
    dialog_.setMinimumDuration(300);
}

RunProgress::~RunProgress()
{
    dialog_.hide();
}

SummaryProgress RunProgress::callback()
{
    // Captures this, so the callback must not be called after its RunProgress is destroyed. The
    // maximum is set only when `steps` changes. For example, reports of (0,3), (1,3), (2,3) set it
    // to 3 once and then just move the value. Events are processed on every step so the cancel
    // button can be pressed.
    return [this](int step, int steps) {
        if (dialog_.maximum() != steps)
            dialog_.setMaximum(steps);
        dialog_.setValue(step);
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    };
}

void exportListFile(QWidget *parent, Prompter &prompter, ExportFormat format, const QString &baseName,
                    const std::function<bool(const QString &path, QString *error)> &write)
{
    const bool pdf = format == ExportFormat::Pdf;
    const QString suffix = pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString path =
        prompter.saveFile(pdf ? QStringLiteral("PDFへ出力") : QStringLiteral("エクセルへ出力"),
                          QDir(desktop).filePath(baseName + suffix),
                          pdf ? QStringLiteral("PDF ファイル (*.pdf)") : QStringLiteral("Excel ブック (*.xlsx)"));
    // An empty path means the user dismissed the save dialog: nothing is written and nothing is
    // reported.
    if (path.isEmpty())
        return;
    // The comparison ignores case, so "list" becomes "list.pdf" while "LIST.PDF" is kept as typed.
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    QString error;
    bool written = false;
    {
        ExportProgress progress(parent, pdf ? QStringLiteral("PDFへ出力しています…")
                                            : QStringLiteral("エクセルへ出力しています…"));
        written = write(path, &error);
    }
    if (!written) {
        prompter.information(QStringLiteral("ファイルに出力できませんでした。\n") + path + QLatin1Char('\n')
                             + error);
        return;
    }
    // The user learns where the file is and opens it, or its folder, from the message.
    printing::tellFileWritten(prompter,
                              QStringLiteral("ファイルに出力しました。\n") + QDir::toNativeSeparators(path), path,
                              openExportedFile);
}
