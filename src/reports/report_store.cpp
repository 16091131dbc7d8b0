#include "reports/report_store.h"

#include "db/db.h"
#include "common/prompter.h"
#include "reports/detail_row_store.h"

#include <QSqlQuery>
#include <QVariant>
#include <iterator>

namespace {

// Only hours and minutes of a time of day are kept.
QTime hoursAndMinutes(const QDateTime &t)
{
    const QTime tod = t.time();
    return QTime(tod.hour(), tod.minute());
}

// Blank texts are stored as empty strings, never as NULL (a null QString would bind as NULL).
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

}  // namespace

void NikkeiInsert(const QSqlDatabase &db, const QString &ExecutionManagementNumber,
                  const QDateTime &WorkingDate, const QString &InputMan, const QString &Weather,
                  int Suryou, const QString &Tani, const QString &WorkDetail,
                  const QDateTime &WorkingStart, const QDateTime &WorkingEnd,
                  const QDateTime &OverWorkingStart, const QDateTime &OverWorkingEnd,
                  const QDateTime &WorkingPlanDate, const QString &Kousyu, const QString &Syubetu,
                  const QString &Saibetu, const QString &NextWorkSchedule)
{
    Transaction tx(db);
    runQuery(db,
             QStringLiteral(
                 "INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate, InputMan, "
                 "Weather, Suryou, Tani, WorkDetail, WorkingStart, WorkingEnd, OverWorkingFlg, "
                 "OverWorkingStart, OverWorkingEnd, Kousyu, Syubetu, Saibetu, WorkingPlanDate, "
                 "NextWorkSchedule) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {text(ExecutionManagementNumber), WorkingDate.date(), text(InputMan), text(Weather),
              double(Suryou), text(Tani), text(WorkDetail), hoursAndMinutes(WorkingStart),
              hoursAndMinutes(WorkingEnd), 0, hoursAndMinutes(OverWorkingStart),
              hoursAndMinutes(OverWorkingEnd), text(Kousyu), text(Syubetu), text(Saibetu),
              WorkingPlanDate.date(), text(NextWorkSchedule)});
    tx.commit();
}

void insertFirstReport(const QSqlDatabase &db, const QString &projectNumber, const QDateTime &now)
{
    const QDate day = now.date();
    NikkeiInsert(db, projectNumber, now, QString(), QString(), 0, QString(), QString(),
                 QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(17, 0)),
                 QDateTime(day, QTime(17, 0)), QDateTime(day, QTime(17, 0)), now.addDays(1),
                 QString(), QString(), QString(), QString());
}

// ---- The report list and deleting reports ----

namespace {

enum class Kind { Int, Double, Date, Time, Text };

struct ListColumn {
    const char *name;
    Kind kind;
};

// The columns of a report-list row with the type each is read as.
const ListColumn kListColumns[] = {
    {"NikkeiID", Kind::Int},          {"ExecutionManagementNumber", Kind::Text},
    {"WorkingDate", Kind::Date},      {"InputMan", Kind::Text},
    {"Weather", Kind::Text},          {"Suryou", Kind::Double},
    {"Tani", Kind::Text},             {"WorkDetail", Kind::Text},
    {"WorkingStart", Kind::Time},     {"WorkingEnd", Kind::Time},
    {"OverWorkingFlg", Kind::Int},    {"OverWorkingStart", Kind::Time},
    {"OverWorkingEnd", Kind::Time},   {"Kousyu", Kind::Text},
    {"Syubetu", Kind::Text},          {"Saibetu", Kind::Text},
    {"NextWorkSchedule", Kind::Text}, {"WorkingPlanDate", Kind::Date},
};

QVariant readAs(Kind kind, const QVariant &v)
{
    switch (kind) {
    case Kind::Int:
        return readInt(v);
    case Kind::Double:
        return readDouble(v);
    case Kind::Date:
        return readDate(v);
    case Kind::Time:
        return readTime(v);
    case Kind::Text:
        break;
    }
    return readText(v);
}

}  // namespace

const QStringList &reportListColumns()
{
    static const QStringList names = [] {
        QStringList n;
        for (const ListColumn &c : kListColumns)
            n << QString::fromLatin1(c.name);
        return n;
    }();
    return names;
}

QVector<QVariantList> selectReports(const QSqlDatabase &db, const QString &projectNumber, int sortOrder)
{
    const QString order = sortOrder == SortByKousyu
                              ? QStringLiteral("Kousyu DESC, WorkingDate DESC, NikkeiID")
                              : QStringLiteral("WorkingDate DESC, Kousyu DESC, NikkeiID");
    QSqlQuery q = runForwardQuery(db,
                                  QStringLiteral("SELECT %1 FROM T_ConstructionSitelog "
                                                 "WHERE ExecutionManagementNumber = ? ORDER BY %2")
                                      .arg(reportListColumns().join(QStringLiteral(", ")), order),
                                  {text(projectNumber)});
    QVector<QVariantList> rows;
    while (nextRow(q)) {
        QVariantList row;
        row.reserve(int(std::size(kListColumns)));
        for (int i = 0; i < int(std::size(kListColumns)); ++i)
            row << readAs(kListColumns[i].kind, q.value(i));
        rows << row;
    }
    return rows;
}

bool reportExists(const QSqlDatabase &db, int nikkeiId)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT NikkeiID FROM T_ConstructionSitelog WHERE NikkeiID = ?"),
                           {nikkeiId});
    return q.next();
}

void deleteReportRow(const QSqlDatabase &db, int nikkeiId)
{
    Transaction tx(db);
    runQuery(db, QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {nikkeiId});
    tx.commit();
}

void deleteReportWithDetails(const QSqlDatabase &db, int nikkeiId)
{
    Transaction tx(db);
    QString step = QStringLiteral("T_ConstructionSitelog");
    try {
        runQuery(db, QStringLiteral("DELETE FROM T_ConstructionSitelog WHERE NikkeiID = ?"), {nikkeiId});
        for (const DetailTable &t : detailTables()) {
            step = t.table;
            deleteDetailRows(db, t.family, nikkeiId);
        }
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("%1: %2").arg(step, e.text()));
    }
    tx.commit();
}

RowPresence NikkeiDeleteCount(const QSqlDatabase &db, Prompter &prompter, const QString &NikkeiID)
{
    bool ok = false;
    const int id = NikkeiID.trimmed().toInt(&ok);
    if (!ok)
        return RowPresence::Absent;
    try {
        return reportExists(db, id) ? RowPresence::Present : RowPresence::Absent;
    } catch (const DbError &) {
        // The message names the NikkeiID of the query's current row; a failed query has none.
        prompter.information(dbInvalidMessage() + QStringLiteral("\n"));
        return RowPresence::Failed;
    }
}
