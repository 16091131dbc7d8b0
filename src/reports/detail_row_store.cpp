#include "reports/detail_row_store.h"

#include "db/db.h"
#include "common/prompter.h"

#include <QSqlQuery>
#include <optional>

bool detailRowsExist(const QSqlDatabase &db, DetailFamily family, int nikkeiId)
{
    // Selecting the row's columns (not just a count) also fails loudly when the table lacks one;
    // one row tells.
    const DetailTable &t = detailTable(family);
    KeptQuery q(db,
                QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ? LIMIT 1")
                    .arg(t.columns.join(QStringLiteral(", ")), t.table),
                {nikkeiId});
    return q.next();
}

void deleteDetailRows(const QSqlDatabase &db, DetailFamily family, int nikkeiId)
{
    KeptQuery deletion(db, QStringLiteral("DELETE FROM %1 WHERE NikkeiID = ?").arg(detailTable(family).table),
                       {nikkeiId});
}

namespace {

std::optional<int> reportId(const QString &text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

}  // namespace

RowPresence detailDeleteCount(const QSqlDatabase &db, Prompter &prompter, DetailFamily family,
                              const QString &NikkeiID)
{
    const std::optional<int> id = reportId(NikkeiID);
    if (!id)
        return RowPresence::Absent;
    try {
        return detailRowsExist(db, family, *id) ? RowPresence::Present : RowPresence::Absent;
    } catch (const DbError &) {
        // The message names the NikkeiID of the query's current row; a failed query has none.
        prompter.information(dbInvalidMessage() + QStringLiteral("\n"));
        return RowPresence::Failed;
    }
}

bool detailDelete(const QSqlDatabase &db, Prompter &prompter, DetailFamily family, const QString &NikkeiID)
{
    const std::optional<int> id = reportId(NikkeiID);
    if (!id)
        return true;
    try {
        deleteDetailRows(db, family, *id);
        return true;
    } catch (const DbError &) {
        prompter.information(dbInvalidMessage());
        return false;
    }
}

RowPresence MRKDeleteCount(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID)
{
    return detailDeleteCount(db, prompter, DetailFamily::Mrk, NikkeiID);
}

bool MRKDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID)
{
    return detailDelete(db, prompter, DetailFamily::Mrk, NikkeiID);
}

RowPresence OutsourcingDeleteCount(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID)
{
    return detailDeleteCount(db, prompter, DetailFamily::Outsourcing, NikkeiID);
}

bool OutsourcingDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID)
{
    return detailDelete(db, prompter, DetailFamily::Outsourcing, NikkeiID);
}

RowPresence ExistsQualificationDeleteCount(const QSqlDatabase &db, Prompter &prompter,
                                           const QString &NikkeiID)
{
    return detailDeleteCount(db, prompter, DetailFamily::ExistsQualification, NikkeiID);
}

bool ExistsQualificationDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID)
{
    return detailDelete(db, prompter, DetailFamily::ExistsQualification, NikkeiID);
}

RowPresence UsingHeavyMachineDeleteCount(const QSqlDatabase &db, Prompter &prompter,
                                         const QString &NikkeiID)
{
    return detailDeleteCount(db, prompter, DetailFamily::UsingHeavyMachine, NikkeiID);
}

bool UsingHeavyMachineDelete(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID)
{
    return detailDelete(db, prompter, DetailFamily::UsingHeavyMachine, NikkeiID);
}
