#include "common/clock.h"
#include "reports/report_list.h"

#include "db/db.h"
#include "common/prompter.h"

ReportList::ReportList(const QSqlDatabase &db, Prompter &prompter, const QString &projectNumber,
                       int sortOrder)
    : m_db(db),
      m_prompter(prompter),
      m_projectNumber(projectNumber),
      m_sortOrder(sortOrder),
      m_records(reportListColumns()),
      m_clock([] { return Clock::now(); })
{
}

void ReportList::refresh()
{
    m_records.clear();
    m_records.setRows(selectReports(m_db, m_projectNumber, m_sortOrder));
}

void ReportList::showReadError()
{
    m_prompter.information(dbInvalidMessage() + QStringLiteral("\n") +
                           RecordSet::displayText(m_records.current(QStringLiteral("WorkingDate"))));
}

void ReportList::NikkeiShow(const std::optional<QString> &editorNikkeiId)
{
    m_records.clear();
    try {
        QVector<QVariantList> rows = selectReports(m_db, m_projectNumber, m_sortOrder);
        if (rows.isEmpty()) {
            insertFirstReport(m_db, m_projectNumber, m_clock());
            rows = selectReports(m_db, m_projectNumber, m_sortOrder);
        }
        m_records.setRows(std::move(rows));
    } catch (const DbError &) {
        showReadError();
    }
    // Back to the report the editor showed last (the editor is closing and the list reappears).
    if (editorNikkeiId)
        m_records.walkTo(QStringLiteral("NikkeiID"), *editorNikkeiId);
}

bool ReportList::NikkeiCount(const QString &ExecutionManagementNumber)
{
    m_projectNumber = ExecutionManagementNumber;
    try {
        refresh();
    } catch (const DbError &) {
        showReadError();
        return false;
    }
    return m_records.count() == 1;
}

void ReportList::NikkeiDelete(const QString &NikkeiID)
{
    m_records.clear();
    bool ok = false;
    const int id = NikkeiID.trimmed().toInt(&ok);
    if (ok) {
        try {
            deleteReportRow(m_db, id);
        } catch (const DbError &) {
            m_prompter.information(dbInvalidMessage());
        }
    }
    refresh();
}

bool ReportList::deleteReport(const QString &NikkeiID)
{
    m_records.clear();
    bool ok = false;
    const int id = NikkeiID.trimmed().toInt(&ok);
    bool done = true;
    if (ok) {
        try {
            deleteReportWithDetails(m_db, id);
        } catch (const DbError &e) {
            m_prompter.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
            done = false;
        }
    }
    refresh();
    return done;
}

QString ReportList::currentNikkeiId() const
{
    return RecordSet::displayText(m_records.current(QStringLiteral("NikkeiID")));
}

QString ReportList::currentProjectNumber() const
{
    return RecordSet::displayText(m_records.current(QStringLiteral("ExecutionManagementNumber")));
}
