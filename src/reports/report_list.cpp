#include "common/clock.h"
#include "reports/report_list.h"

#include "db/db.h"
#include "common/prompter.h"

ReportList::ReportList(const QSqlDatabase &db, const QString &projectNumber, int sortOrder)
    : m_db(db),
      m_projectNumber(projectNumber),
      m_sortOrder(sortOrder),
      m_records(reportListColumns()),
      m_clock([] { return Clock::now(); })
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
    m_records.clear();
    m_records.setRows(listRows(selectReports(m_db, m_projectNumber, m_sortOrder)));
}

QString ReportList::readFailedMessage() const
{
    return dbInvalidMessage() + QStringLiteral("\n")
           + RecordSet::displayText(m_records.value(m_records.currentRow(), int(ReportColumn::WorkingDate)));
}

QString ReportList::NikkeiShow(const std::optional<QString> &editorNikkeiId)
{
    m_records.clear();
    QString message;
    try {
        QVector<Report> reports = selectReports(m_db, m_projectNumber, m_sortOrder);
        if (reports.isEmpty()) {
            // A report without its project could never be shown or deleted, and a project
            // registered later under the same number would inherit it.
            {
                Transaction tx(m_db);
                m_projectGone = !projectOfReportsExists(m_db, m_projectNumber);
                if (!m_projectGone) {
                    insertFirstReport(m_db, m_projectNumber, m_clock());
                    tx.commit();
                }
            }
            // Told only once the transaction has ended: no lock is held while the box is up.
            if (m_projectGone)
                return projectGoneMessage(m_projectNumber);
            reports = selectReports(m_db, m_projectNumber, m_sortOrder);
        }
        m_records.setRows(listRows(reports));
    } catch (const DbError &) {
        message = readFailedMessage();
    }
    // Back to the report the editor showed last (the editor is closing and the list reappears).
    if (editorNikkeiId)
        m_records.walkTo(reportColumnName(ReportColumn::NikkeiID), *editorNikkeiId);
    return message;
}

std::optional<bool> ReportList::NikkeiCount(const QString &ExecutionManagementNumber)
{
    m_projectNumber = ExecutionManagementNumber;
    try {
        refresh();
    } catch (const DbError &) {
        return std::nullopt;
    }
    return m_records.count() == 1;
}

QString ReportList::deleteReport(const QString &NikkeiID)
{
    m_records.clear();
    bool ok = false;
    const int id = NikkeiID.trimmed().toInt(&ok);
    QString failure;
    if (ok) {
        try {
            deleteReportWithDetails(m_db, id);
        } catch (const DbError &e) {
            failure = dbInvalidMessage() + QStringLiteral("\n") + e.text();
        }
    }
    refresh();
    return failure;
}

Report ReportList::report(int row) const
{
    if (row < 0 || row >= m_records.count())
        return Report();
    return reportFromRow(m_records.row(row));
}

QString ReportList::currentNikkeiId() const
{
    return RecordSet::displayText(m_records.value(m_records.currentRow(), int(ReportColumn::NikkeiID)));
}

QString ReportList::currentProjectNumber() const
{
    return RecordSet::displayText(
        m_records.value(m_records.currentRow(), int(ReportColumn::ExecutionManagementNumber)));
}
