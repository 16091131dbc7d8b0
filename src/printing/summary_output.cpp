#include "printing/summary_output.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<void(const QString &)> &opener()
{
    static std::function<void(const QString &)> f = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return f;
}

}  // namespace

void openExportedFile(const QString &path)
{
    if (opener())
        opener()(path);
}

void setExportedFileOpener(std::function<void(const QString &)> f)
{
    opener() = std::move(f);
}

// Until the page layout engine is in the program, the exports say so.
ExportResult writeWorkTypePdf(const WorkTypeReport &, const QString &, const OutputProgress &)
{
    return {false, false, QStringLiteral("PDF output is not available yet.")};
}

ExportResult writeWorkTypeXlsx(const WorkTypeReport &, const QString &, const OutputProgress &)
{
    return {false, false, QStringLiteral("XLSX output is not available yet.")};
}
