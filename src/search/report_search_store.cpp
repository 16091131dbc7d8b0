#include "search/report_search_store.h"

#include "common/comma_text.h"
#include "db/db.h"
#include "db/dialect.h"
#include "search/search_index_store.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <exception>

namespace {

// contains(text, piece): 1 when the UTF-8 text holds the piece. A byte search is a character
// search in UTF-8, and glibc's memmem reads the text several times faster than the engine's
// instr(), which compares at every character.
void containsFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const void *text = sqlite3_value_text(argv[0]);
    const int textBytes = sqlite3_value_bytes(argv[0]);
    const void *piece = sqlite3_value_text(argv[1]);
    const int pieceBytes = sqlite3_value_bytes(argv[1]);
    sqlite3_result_int(context,
                       text && piece && memmem(text, size_t(textBytes), piece, size_t(pieceBytes)) ? 1 : 0);
}

// Registers contains() on the file connection (again after a reconnect; registering is cheap).
void registerContains(const QSqlDatabase &db)
{
    auto *handle = static_cast<sqlite3 *>(db.driver()->handle().value<void *>());
    if (!handle
        || sqlite3_create_function_v2(handle, "sitelog_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      containsFunction, nullptr, nullptr, nullptr)
               != SQLITE_OK)
        throw DbError(QStringLiteral("検索の準備ができませんでした。"));
}

// The server's query of the pairs: every pair, or for one character every lexeme it starts.
QString pairsQuery(const QStringList &pairs, bool prefix)
{
    QStringList terms;
    for (QString p : pairs)
        terms << QLatin1Char('\'')
                     + p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                           .replace(QLatin1Char('\''), QStringLiteral("''"))
                     + QLatin1Char('\'') + (prefix ? QStringLiteral(":*") : QString());
    return terms.join(QStringLiteral(" & "));
}

// Runs `select`, whose %1 stands for a condition that each of `columns` (the same id in each
// table of a join) is one of `ids`, and hands each row to `row`. On the server the ids go as one
// array, one statement kept prepared (a round trip each), the condition on every table's key so
// that each is read by key; on the file, where a statement costs no trip, in batches of bound
// values.
template <class Row>
void forEachOfIds(const QSqlDatabase &db, const QString &select, const QStringList &columns,
                  const QVector<int> &ids, Row &&row)
{
    if (ids.isEmpty())
        return;
    if (engineOf(db) == DbEngine::Postgres) {
        QStringList items;
        for (const int id : ids)
            items << QString::number(id);
        const QString array = serverArrayValue(items);
        QStringList conditions;
        QVariantList values;
        for (const QString &column : columns) {
            conditions << column + QStringLiteral(" = ANY(CAST(? AS INTEGER[]))");
            values << array;
        }
        KeptQuery q(db, select.arg(conditions.join(QStringLiteral(" AND "))), values);
        while (q.next())
            row(q);
        return;
    }
    constexpr int Batch = 200;  // well under the file engine's limit on bound values
    for (int first = 0; first < ids.size(); first += Batch) {
        QVariantList values;
        for (int i = first; i < std::min<int>(int(ids.size()), first + Batch); ++i)
            values << ids.at(i);
        QSqlQuery q = runQuery(
            db,
            select.arg(columns.first() + QStringLiteral(" IN (") + placeholders(values.size()) + QLatin1Char(')')),
            values);
        while (q.next())
            row(q);
    }
}

// While it lives, the server plans each run of a kept statement for that run's values. A statement
// kept prepared is otherwise planned once for any values after a few runs; the search's period
// statement has no such plan: a rare text is best found through the pairs' index, a common one by
// walking the newest days (a plan for all read a whole table for a text found nowhere).
class PlanForEachRun {
public:
    explicit PlanForEachRun(const QSqlDatabase &db) : db_(db), failing_(std::uncaught_exceptions())
    {
        runQuery(db_, QStringLiteral("SET plan_cache_mode = force_custom_plan"));
    }
    ~PlanForEachRun()
    {
        // A search that failed (a lost connection, most likely) leaves the setting: the session is
        // gone or it only plans each run, and trying to reach a lost server again here would
        // keep the user waiting twice.
        if (std::uncaught_exceptions() > failing_)
            return;
        try {
            runQuery(db_, QStringLiteral("RESET plan_cache_mode"));
        } catch (const DbError &) {
            // A connection lost meanwhile: a new session has the server's default anyway.
        }
    }
    PlanForEachRun(const PlanForEachRun &) = delete;
    PlanForEachRun &operator=(const PlanForEachRun &) = delete;

private:
    QSqlDatabase db_;
    int failing_;
};

struct FieldColumn {
    SearchField field;
    const char *column;
};
// The index column of each field, in the order of searchFields().
const FieldColumn kColumns[] = {
    {FieldWorkDetail, "WorkText"}, {FieldNextWork, "PlanText"},  {FieldWorkType, "KindText"},
    {FieldInputMan, "AuthorText"}, {FieldOwnWorkers, "OwnText"}, {FieldVendors, "VendorText"},
};

// Lines of the labour lists as entered, for the hits that matched there.
QHash<int, QStringList> detailLines(const QSqlDatabase &db, const QString &select, const QVector<int> &ids,
                                    bool vendor)
{
    QHash<int, QStringList> lines;
    forEachOfIds(db, select, {QStringLiteral("NikkeiID")}, ids, [&](const auto &q) {
        const QString a = readText(q.value(1)).trimmed();
        if (!vendor) {
            lines[q.value(0).toInt()] << a;
            return;
        }
        const QString b = readText(q.value(2)).trimmed();
        lines[q.value(0).toInt()] << (a.isEmpty() || b.isEmpty() ? a + b : a + QStringLiteral("　") + b);
    });
    return lines;
}

}  // namespace

QString projectCompanyName(const QSqlDatabase &db, const QString &projectNumber)
{
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT CompanyName FROM T_ConstructionInformation"
                                          " WHERE ExecutionManagementNumber = ?"),
                           {projectNumber});
    return q.next() ? readText(q.value(0)) : QString();
}

ReportSearchResult searchReports(const QSqlDatabase &db, const ReportSearchQuery &query)
{
    ReportSearchResult result;
    const QString needle = foldForSearch(query.text).trimmed();
    if (needle.isEmpty() || (query.fields & AllSearchFields) == 0)
        return result;

    const bool server = engineOf(db) == DbEngine::Postgres;
    if (!server)
        registerContains(db);
    const QStringList pairs = pairsOfNeedle(needle);
    const bool prefix = needle.toUcs4().size() == 1;
    QStringList tests;
    QVariantList testValues;
    for (const FieldColumn &c : kColumns) {
        if (!(query.fields & c.field))
            continue;
        // A plain substring test on text that is folded already: no pattern characters to escape.
        tests << (server ? QStringLiteral("strpos(s.%1, ?) > 0") : QStringLiteral("sitelog_contains(s.%1, ?) = 1"))
                     .arg(QLatin1String(c.column));
        testValues << needle;
    }
    const QString test = QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // First only the ids, newest first: the index of character pairs gives the reports that hold
    // every pair of the text, and of those the newest that hold the text itself are kept. The
    // reports themselves are read for the hits that are shown.
    QString sql;
    QVariantList values;
    QVector<int> ids;
    if (server) {
        // A period at a time, from the newest, each period twice as long as the one before: the
        // reports that hold every pair of the text (the pairs' index) and the text itself, newest
        // first, as many as are still wanted. A day's rows lie together, so a search with many
        // hits reads the pages of the last weeks only, one with few reads few pages anyway. One
        // statement per period, kept prepared: over an office network each is a round trip.
        QDate low = query.from;
        QDate high = query.to;
        if (!low.isValid() || !high.isValid()) {
            KeptQuery q(db, QStringLiteral("SELECT min(WorkingDate), max(WorkingDate) FROM T_ReportSearchPairs"));
            if (!q.next() || q.value(0).isNull())
                return result;
            if (!low.isValid())
                low = readDate(q.value(0));
            if (!high.isValid())
                high = readDate(q.value(1));
        }
        QString where = QStringLiteral(" WHERE p.Pairs @@ CAST(? AS TSQUERY) AND p.WorkingDate BETWEEN ? AND ?");
        QVariantList narrowing;
        if (!query.projectNumber.isEmpty()) {
            where += QStringLiteral(" AND p.ExecutionManagementNumber = ?");
            narrowing << query.projectNumber;
        }
        if (!query.includeFinished) {
            // The projects in progress named in the statement: the server then meets the pairs'
            // index with the projects' index and reads only their rows. Through a subquery it
            // reads every candidate's row, of finished projects too, to test its project.
            QStringList open;
            KeptQuery q(db, QStringLiteral("SELECT ExecutionManagementNumber FROM T_ConstructionInformation"
                                           " WHERE KojiEnd = 0"));
            while (q.next())
                open << readText(q.value(0));
            if (open.isEmpty())
                return result;
            where += QStringLiteral(" AND p.ExecutionManagementNumber = ANY(CAST(? AS CITEXT[]))");
            narrowing << serverArrayValue(open);
        }
        // The text is looked for in each candidate's row, read by key: a lateral subquery, which
        // the server may not turn into a pass over the whole text table.
        sql = QStringLiteral("SELECT p.NikkeiID FROM T_ReportSearchPairs p CROSS JOIN LATERAL"
                             " (SELECT s.NikkeiID FROM T_ReportSearch s WHERE s.NikkeiID = p.NikkeiID AND ")
              + test + QStringLiteral(" OFFSET 0) s") + where
              + QStringLiteral(" ORDER BY p.WorkingDate DESC, p.NikkeiID DESC LIMIT ?");
        const QString words = pairsQuery(pairs, prefix);
        const PlanForEachRun plans(db);
        qint64 span = 31;
        for (QDate end = high; end >= low && ids.size() <= query.limit;) {
            const QDate start = std::max(low, end.addDays(1 - span));
            values = testValues + QVariantList{words, start, end} + narrowing;
            values << query.limit + 1 - int(ids.size());
            const qint64 before = ids.size();
            {
                KeptQuery q(db, sql, values);
                while (q.next())
                    ids << q.value(0).toInt();
            }
            end = start.addDays(-1);
            // The next period from what this one found: long enough to hold the hits still
            // wanted at this one's rate, with half as much again to spare; the whole rest when it
            // found none (a rare text, which the pairs' index finds anywhere at once: every
            // further statement would read its pairs' lists again).
            const qint64 found = ids.size() - before;
            const qint64 wanted = query.limit + 1 - ids.size();
            const qint64 rest = low.daysTo(end) + 1;
            span = found == 0 ? rest : std::min(rest, span * wanted * 3 / (2 * found) + 1);
        }
        if (ids.size() > query.limit) {
            ids.resize(query.limit);
            result.truncated = true;
        }
    } else {
        // The full-text index lists the reports by document id, day first (searchDocumentId):
        // read from the newest down, the first `limit` that hold the text end the reading. The
        // id sets of a project, or of the projects in progress, are read from the project index.
        sql = QStringLiteral("SELECT s.NikkeiID FROM T_ReportSearchPairs g JOIN T_ReportSearch s"
                             " ON s.NikkeiID = (g.docid & 4294967295) WHERE T_ReportSearchPairs MATCH ? AND ")
              + test;
        values << searchPairsAsWords(pairs, prefix) << testValues;
        if (query.from.isValid()) {
            sql += QStringLiteral(" AND g.docid >= ?");
            values << searchDocumentId(query.from, 0);
        }
        if (query.to.isValid()) {
            sql += QStringLiteral(" AND g.docid < ?");
            values << searchDocumentId(query.to.addDays(1), 0);
        }
        if (!query.projectNumber.isEmpty()) {
            sql += QStringLiteral(" AND (g.docid & 4294967295) IN (SELECT NikkeiID FROM T_ReportSearch"
                                  " WHERE ExecutionManagementNumber = ?)");
            values << query.projectNumber;
        }
        if (!query.includeFinished)
            sql += QStringLiteral(
                " AND (g.docid & 4294967295) IN (SELECT NikkeiID FROM T_ReportSearch WHERE "
                "ExecutionManagementNumber"
                " IN (SELECT ExecutionManagementNumber FROM T_ConstructionInformation WHERE KojiEnd = 0))");
        sql += QStringLiteral(" ORDER BY g.docid DESC LIMIT ?");
        values << query.limit + 1;
        QSqlQuery q = runForwardQuery(db, sql, values);
        while (nextRow(q)) {
            if (ids.size() == query.limit) {
                result.truncated = true;
                break;
            }
            ids << q.value(0).toInt();
        }
    }
    QHash<int, int> position;
    for (int i = 0; i < ids.size(); ++i)
        position.insert(ids.at(i), i);
    result.hits.resize(ids.size());
    QVector<bool> found(ids.size(), false);
    QVector<int> ownIds, vendorIds;
    const QString hitsSelect = QStringLiteral(
        "SELECT s.NikkeiID, s.ExecutionManagementNumber, s.WorkingDate, p.ConstructionSubject, r.InputMan,"
        " r.WorkDetail, r.NextWorkSchedule, r.Kousyu, r.Syubetu, r.Saibetu,"
        " s.WorkText, s.PlanText, s.KindText, s.AuthorText, s.OwnText, s.VendorText"
        " FROM T_ReportSearch s"
        " JOIN T_ConstructionSitelog r ON r.NikkeiID = s.NikkeiID"
        " LEFT JOIN T_ConstructionInformation p ON p.ExecutionManagementNumber = s.ExecutionManagementNumber"
        " WHERE %1");
    forEachOfIds(
        db, hitsSelect, {QStringLiteral("s.NikkeiID"), QStringLiteral("r.NikkeiID")}, ids, [&](const auto &q) {
            ReportSearchHit hit;
            hit.NikkeiID = q.value(0).toInt();
            hit.ExecutionManagementNumber = readText(q.value(1));
            hit.WorkingDate = readDate(q.value(2));
            hit.ConstructionSubject = readText(q.value(3));
            hit.InputMan = readText(q.value(4));
            for (int i = 0; i < int(std::size(kColumns)); ++i) {
                const SearchField f = kColumns[i].field;
                if (!(query.fields & f) || !readText(q.value(10 + i)).contains(needle))
                    continue;
                hit.field = f;
                switch (f) {
                case FieldWorkDetail:
                    hit.match = findMatchingLine(joinSearchLines(commaTextToLines(readText(q.value(5)))), needle);
                    break;
                case FieldNextWork:
                    hit.match = findMatchingLine(joinSearchLines(commaTextToLines(readText(q.value(6)))), needle);
                    break;
                case FieldWorkType:
                    hit.match = findMatchingLine(
                        joinSearchLines({readText(q.value(7)), readText(q.value(8)), readText(q.value(9))}),
                        needle);
                    break;
                case FieldInputMan:
                    hit.match = findMatchingLine(joinSearchLines({hit.InputMan}), needle);
                    break;
                case FieldOwnWorkers:
                    ownIds << hit.NikkeiID;
                    break;
                case FieldVendors:
                    vendorIds << hit.NikkeiID;
                    break;
                case AllSearchFields:
                    break;
                }
                break;
            }
            const int at = position.value(hit.NikkeiID, -1);
            if (at >= 0) {
                result.hits[at] = hit;
                found[at] = true;
            }
        });
    // A report deleted between the two reads is left out.
    QVector<ReportSearchHit> kept;
    for (int i = 0; i < result.hits.size(); ++i)
        if (found.at(i))
            kept << result.hits.at(i);
    result.hits = kept;

    if (!ownIds.isEmpty() || !vendorIds.isEmpty()) {
        const QHash<int, QStringList> own = detailLines(
            db, QStringLiteral("SELECT NikkeiID, Laborer FROM T_MrkLaborer WHERE %1 ORDER BY NikkeiID, RomuId"),
            ownIds, false);
        const QHash<int, QStringList> vendors =
            detailLines(db,
                        QStringLiteral("SELECT NikkeiID, VendorName, Laborer FROM T_OutsourcingLaborer WHERE %1"
                                       " ORDER BY NikkeiID, RomuId"),
                        vendorIds, true);
        for (ReportSearchHit &hit : result.hits) {
            if (hit.field == FieldOwnWorkers)
                hit.match = findMatchingLine(joinSearchLines(own.value(hit.NikkeiID)), needle);
            else if (hit.field == FieldVendors)
                hit.match = findMatchingLine(joinSearchLines(vendors.value(hit.NikkeiID)), needle);
        }
    }
    return result;
}
