#include "printing/daily_report_preview.h"

#include "common/prompter.h"
#include "printing/print_preview.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

void showDailyReportPreview(QWidget *parent, Prompter &prompter, const QSqlDatabase &db,
                            const DailyReportPrintInput &input)
{
    const DailyReportContent content = collectDailyReport(db, input);
    for (const QString &failure : content.failures)
        prompter.information(failure);
    const printing::PaginatedReport report = dailyReportPages(content);
    // A project number may hold characters that a file name cannot.
    QString project = input.projectNumber;
    project.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    const QString name = QStringLiteral("工事日報_%1_%2.pdf")
                             .arg(project, input.workingDate.toString(QStringLiteral("yyyyMMdd")));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    printing::showPrintPreview(parent, prompter, report, QStringLiteral("工事日報"), QDir(folder).filePath(name));
}
