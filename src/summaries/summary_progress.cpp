#include "summaries/summary_progress.h"

#include "common/prompter.h"
#include "summaries/summary_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

void setUp(QProgressDialog &dialog, const QString &label)
{
    dialog.setWindowTitle(QStringLiteral("工事日報管理"));
    dialog.setLabelText(label);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
}

}  // namespace

ExportProgress::ExportProgress(QWidget *parent, const QString &label) : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("dlg_ExportProgress"));
    setUp(m_dialog, label);
    m_dialog.setCancelButton(nullptr);
    m_dialog.setRange(0, 0);  // busy
    m_dialog.setMinimumDuration(0);
    m_dialog.show();
    QCoreApplication::processEvents();
}

ExportProgress::~ExportProgress()
{
    m_dialog.hide();
}

RunProgress::RunProgress(QWidget *parent, const QString &label) : m_dialog(parent)
{
    m_dialog.setObjectName(QStringLiteral("dlg_RunProgress"));
    setUp(m_dialog, label);
    m_dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    m_dialog.setMinimumDuration(300);
}

RunProgress::~RunProgress()
{
    m_dialog.hide();
}

SummaryProgress RunProgress::callback()
{
    return [this](int step, int steps) {
        if (m_dialog.maximum() != steps)
            m_dialog.setMaximum(steps);
        m_dialog.setValue(step);
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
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
    if (path.isEmpty())
        return;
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
    // Where no application opens it, the user still learns where the file is.
    if (!openExportedFile(path))
        prompter.information(QStringLiteral("ファイルに出力しました。\n") + path
                             + QStringLiteral("\n（このファイルを開くアプリケーションが見つかりませんでした）"));
}
