#include "printing/print_preview.h"

#include "common/prompter.h"
#include "common/window_helpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace printing {

void printPages(QPrinter &printer, const PaginatedReport &report)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // Pages the user chose in the print dialog (1-based; 0 means all).
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    renderPages(painter, printer, report, from, to);
    painter.end();
}

void tellFileWritten(Prompter &prompter, const QString &text, const QString &path,
                     const std::function<bool(const QString &)> &open)
{
    const Prompter::FileWrittenAnswer answer = prompter.fileWritten(text, path);
    if (answer == Prompter::FileWrittenAnswer::Close)
        return;
    const QString target = answer == Prompter::FileWrittenAnswer::OpenFile ? path : QFileInfo(path).absolutePath();
    const bool opened = open ? open(target) : QDesktopServices::openUrl(QUrl::fromLocalFile(target));
    if (!opened)
        prompter.information(QStringLiteral("開くアプリケーションが見つかりませんでした。\r%1")
                                 .arg(QDir::toNativeSeparators(target)));
}

bool exportPdf(Prompter &prompter, const PaginatedReport &report, const QString &title,
               const QString &suggestedPdfPath)
{
    QString path = prompter.saveFile(QStringLiteral("PDF保存"), suggestedPdfPath, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".pdf");
        // The dialog asked about the name as typed, not about the completed one.
        if (QFileInfo::exists(path)
            && !prompter.deleteQuestion(QStringLiteral("同じ名前のファイルがあります。上書きしますか？"), QString(), path))
            return false;
    }
    QString error;
    if (!writePdf(report, path, title, &error)) {
        prompter.information(QStringLiteral("PDFを保存できませんでした。\r%1\r%2").arg(path, error));
        return false;
    }
    // The preview stays open and shows no change: the user is told where the file went.
    tellFileWritten(prompter, QStringLiteral("PDFを保存しました。\r%1").arg(QDir::toNativeSeparators(path)), path);
    return true;
}

void showPrintPreview(QWidget *parent, Prompter &prompter, const PaginatedReport &report, const QString &title,
                      const QString &suggestedPdfPath)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(report.pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    printer.setDocName(title);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlg_PrintPreview"));
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *device) { printPages(*device, report); });
    QToolBar *toolbar = dialog.findChild<QToolBar *>();
    // The preview's own print button answers to the program's print key too.
    if (toolbar) {
        const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        for (QAction *action : toolbar->actions())
            if (action->text() == print && action->shortcut().isEmpty()) {
                action->setShortcut(keys::print());
                action->setToolTip(print + QStringLiteral("（") + keys::print().toString(QKeySequence::NativeText)
                                   + QStringLiteral("）"));
            }
    }
    if (toolbar && !suggestedPdfPath.isEmpty()) {
        toolbar->addSeparator();
        QAction *pdf = toolbar->addAction(QStringLiteral("PDF保存"));
        pdf->setObjectName(QStringLiteral("act_SavePdf"));
        pdf->setShortcut(keys::exportPdf());
        pdf->setToolTip(QStringLiteral("PDFファイルに保存します（%1）")
                            .arg(keys::exportPdf().toString(QKeySequence::NativeText)));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&]() {
            exportPdf(prompter, report, title, suggestedPdfPath);
        });
    }
    if (toolbar) {
        toolbar->addSeparator();
        QAction *close = toolbar->addAction(QStringLiteral("閉じる"));
        close->setObjectName(QStringLiteral("act_Close"));
        close->setShortcut(keys::close());
        close->setToolTip(
            QStringLiteral("プレビューを閉じます（%1）").arg(keys::close().toString(QKeySequence::NativeText)));
        QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);
    } else {
        closeKeyClosesWindows();
    }
    maximizeFillingScreen(&dialog, parent);
    dialog.exec();
}

}  // namespace printing
