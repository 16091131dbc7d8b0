#pragma once
// A project's report list: the one result set that the report list window and the report editor
// share. It remembers its project and sort order, so it can be re-run (refresh()); its RecordSet
// carries the current row and the start/end markers that the editor's day navigation tests.
// Reading the list never leaves a project without a report: NikkeiShow creates the first one.

#include "common/record_set.h"
#include "reports/report_store.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

// Nothing here shows a message: the routines give the user's message back and the window shows it.
class ReportList {
public:
    ReportList(const QSqlDatabase &db, const QString &projectNumber, int sortOrder = SortByDate);
    ReportList(const ReportList &) = delete;
    ReportList &operator=(const ReportList &) = delete;

    RecordSet &records() { return records_; }
    const RecordSet &records() const { return records_; }

    const QString &projectNumber() const { return projectNumber_; }
    int sortOrder() const { return sortOrder_; }
    // Takes effect at the next read.
    void setSortOrder(int sortOrder) { sortOrder_ = sortOrder; }

    // Re-runs the last query (same project, same order); the first row is current and the start
    // marker set. The list is empty when the query fails. Throws DbError.
    void refresh();

    // Re-reads the project's reports; when there are none, inserts the first report (dated today)
    // and reads again. The first report is made only for a registered project, checked in the
    // same transaction: when the project is gone (another copy deleted it), nothing is written, the
    // list stays empty, projectGone() becomes true and projectGoneMessage is given. A database
    // error leaves the list as read so far and gives readFailedMessage(). Then, when the editor is
    // open (`editorNikkeiId` given), walks forward from the current row to the report with that
    // id, or to the last row when none has it. Gives the message for the user, empty when none.
    QString NikkeiShow(const std::optional<QString> &editorNikkeiId = std::nullopt);

    // Re-reads the reports of `ExecutionManagementNumber` in the current order without creating
    // one; the list stays open on its first row and becomes that project's list. True when the
    // project has exactly one report, false for none or several; nothing after a database error
    // (readFailedMessage() tells it).
    std::optional<bool> NikkeiCount(const QString &ExecutionManagementNumber);

    // "無効な状態　データベース接続が無効です。" + "\n" + the current row's WorkingDate (none after a
    // failed read).
    QString readFailedMessage() const;

    // Deletes the report and all its detail rows in one transaction, then re-reads the list with
    // its first row current. A database error deletes nothing and gives
    // "無効な状態　データベース接続が無効です。" + "\n" + what failed; empty when it was deleted.
    QString deleteReport(const QString &NikkeiID);

    // The report of a row of the list (a report with NikkeiID 0 for a row outside the list) and of
    // the current row.
    Report report(int row) const;
    Report currentReport() const { return report(records_.currentRow()); }

    // The current row's id and project number as text; empty when there is no current row.
    QString currentNikkeiId() const;
    QString currentProjectNumber() const;

    // True after NikkeiShow found that the project is no longer registered.
    bool projectGone() const { return projectGone_; }

    // The clock that dates a first report (tests set a fixed one).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    QSqlDatabase db_;
    QString projectNumber_;
    int sortOrder_;
    RecordSet records_;
    std::function<QDateTime()> clock_;
    bool projectGone_ = false;
};
