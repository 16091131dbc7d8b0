#include "common/clock.h"
#include "reports/report_list.h"

#include "db/db.h"
#include "common/prompter.h"

ReportList::ReportList(const QSqlDatabase &db, const QString &projectNumber, int sortOrder)
    : db_(db),
      projectNumber_(projectNumber),
      sortOrder_(sortOrder),
      records_(reportListColumns()),
      clock_([] { return Clock::now(); })
{
}

namespace {

QVector<QVariantList> listRows(const QVector<Report> &reports)
{
    QVector<QVariantList> rows;
    rows.reserve(reports.size());
    for (const Report &r : reports)
        rows << reportToRow(r);
    return rows;
}

}  // namespace

void ReportList::refresh()
{
    records_.clear();
    records_.setRows(listRows(selectReports(db_, projectNumber_, sortOrder_)));
}

QString ReportList::readFailedMessage() const
{
    return dbInvalidMessage() + QStringLiteral("\n")
           + RecordSet::displayText(records_.value(records_.currentRow(), int(ReportColumn::WorkingDate)));
}

QString ReportList::NikkeiShow(const std::optional<QString> &editorNikkeiId)
{
    records_.clear();
    QString message;
    try {
        QVector<Report> reports = selectReports(db_, projectNumber_, sortOrder_);
        if (reports.isEmpty()) {
            // A report without its project could never be shown or deleted, and a project
            // registered later under the same number would inherit it.
            {
                Transaction tx(db_);
                projectGone_ = !projectOfReportsExists(db_, projectNumber_);
                if (!projectGone_) {
                    insertFirstReport(db_, projectNumber_, clock_());
                    tx.commit();
                }
            }
            // Told only once the transaction has ended: no lock is held while the box is up.
            if (projectGone_)
                return projectGoneMessage(projectNumber_);
            reports = selectReports(db_, projectNumber_, sortOrder_);
        }
        records_.setRows(listRows(reports));
    } catch (const DbError &) {
        message = readFailedMessage();
    }
    // Back to the report the editor showed last (the editor is closing and the list reappears).
    if (editorNikkeiId)
        records_.walkTo(reportColumnName(ReportColumn::NikkeiID), *editorNikkeiId);
    return message;
}

std::optional<bool> ReportList::NikkeiCount(const QString &ExecutionManagementNumber)
{
    projectNumber_ = ExecutionManagementNumber;
    try {
        refresh();
    } catch (const DbError &) {
        return std::nullopt;
    }
    return records_.count() == 1;
}

QString ReportList::deleteReport(const QString &NikkeiID)
{
    records_.clear();
    bool ok = false;
    const int id = NikkeiID.trimmed().toInt(&ok);
    QString failure;
    if (ok) {
        try {
            deleteReportWithDetails(db_, id);
        } catch (const DbError &e) {
            failure = dbInvalidMessage() + QStringLiteral("\n") + e.text();
        }
    }
    refresh();
    return failure;
}

Report ReportList::report(int row) const
{
    if (row < 0 || row >= records_.count())
        return Report();
    return reportFromRow(records_.row(row));
}

QString ReportList::currentNikkeiId() const
{
    return RecordSet::displayText(records_.value(records_.currentRow(), int(ReportColumn::NikkeiID)));
}

QString ReportList::currentProjectNumber() const
{
    return RecordSet::displayText(
        records_.value(records_.currentRow(), int(ReportColumn::ExecutionManagementNumber)));
}
