#include "search/search_index_store.h"

#include "search/search_text.h"

#include "common/comma_text.h"
#include "db/db.h"
#include "db/dialect.h"

#include <QHash>
#include <QSqlQuery>
#include <QVector>
#include <algorithm>
#include <optional>

namespace {

const QString kInsertFile = QStringLiteral(
    "INSERT INTO T_ReportSearch (NikkeiID, ExecutionManagementNumber, WorkingDate, WorkText, PlanText, KindText,"
    " AuthorText, OwnText, VendorText) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kAddPairs = QStringLiteral("INSERT INTO T_ReportSearchPairs (docid, Pairs) VALUES (?, ?)");
const QString kAddPairsServer =
    QStringLiteral("INSERT INTO T_ReportSearchPairs (NikkeiID, ExecutionManagementNumber, WorkingDate, Pairs)"
                   " VALUES (?, ?, ?, array_to_tsvector(CAST(? AS TEXT[])))");

const QString kHeader = QStringLiteral("SELECT NikkeiID, ExecutionManagementNumber, WorkingDate, WorkDetail, "
                                       "NextWorkSchedule, Kousyu, Syubetu, Saibetu,"
                                       " InputMan FROM T_ConstructionSitelog");
const QString kOwn = QStringLiteral("SELECT NikkeiID, Laborer FROM T_MrkLaborer");
const QString kVendors = QStringLiteral("SELECT NikkeiID, VendorName, Laborer FROM T_OutsourcingLaborer");
const QString kStored = QStringLiteral("SELECT NikkeiID, WorkingDate, WorkText, PlanText, KindText, AuthorText, "
                                       "OwnText, VendorText FROM T_ReportSearch");

struct Pending {
    QVariant project;
    QVariant date;
    QString work, plan, kind, author;
    QStringList own, vendors;
};

// An index row's folded fields.
struct Folded {
    QDate date;
    QStringList texts;  // the six fields, in the order of the columns
    QString pairs() const { return searchPairsAsWords(searchPairs(texts.join(QLatin1Char('\n')))); }
};

QString vendorLine(const QVariant &vendor, const QVariant &worker)
{
    const QString v = readText(vendor).trimmed();
    const QString w = readText(worker).trimmed();
    if (v.isEmpty() || w.isEmpty())
        return v + w;
    return v + QStringLiteral("　") + w;
}

template <typename Query> void readHeader(Query &q, Pending &p)
{
    p.project = q.value(1);
    p.date = q.value(2);
    p.work = joinSearchLines(commaTextToLines(readText(q.value(3))));
    p.plan = joinSearchLines(commaTextToLines(readText(q.value(4))));
    p.kind = joinSearchLines({readText(q.value(5)), readText(q.value(6)), readText(q.value(7))});
    p.author = joinSearchLines({readText(q.value(8))});
}

Folded folded(const Pending &p)
{
    return {readDate(p.date),
            {foldForSearch(p.work), foldForSearch(p.plan), foldForSearch(p.kind), foldForSearch(p.author),
             foldForSearch(joinSearchLines(p.own)), foldForSearch(joinSearchLines(p.vendors))}};
}

QVariantList rowValues(int id, const Pending &p, const Folded &f)
{
    QVariantList values = {id, p.project, p.date};
    for (const QString &t : f.texts)
        values << t;
    return values;
}

QVariantList pairValues(int id, const Pending &p, const Folded &f)
{
    return {id, p.project, p.date, serverArrayValue(searchPairs(f.texts.join(QLatin1Char('\n'))))};
}

std::optional<Folded> storedRow(const QSqlDatabase &db, int nikkeiId)
{
    KeptQuery q(db, kStored + QStringLiteral(" WHERE NikkeiID = ?"), {nikkeiId});
    if (!q.next())
        return std::nullopt;
    Folded f{readDate(q.value(1)), {}};
    for (int i = 2; i < 8; ++i)
        f.texts << readText(q.value(i));
    return f;
}

// Takes a report's words out of the file's full-text index: it reads them from the buffer table.
void removePairs(const QSqlDatabase &db, int nikkeiId, const Folded &f)
{
    const qint64 doc = searchDocumentId(f.date, nikkeiId);
    {
        KeptQuery q(db, QStringLiteral("INSERT INTO T_ReportSearchPairsBuffer (rowid, Pairs) VALUES (?, ?)"),
                    {doc, f.pairs()});
    }
    {
        KeptQuery q(db, QStringLiteral("DELETE FROM T_ReportSearchPairs WHERE docid = ?"), {doc});
    }
    KeptQuery q(db, QStringLiteral("DELETE FROM T_ReportSearchPairsBuffer WHERE rowid = ?"), {doc});
}

qint64 count(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q =
        engineOf(db) == DbEngine::Postgres
            ? runQuery(db,
                       QStringLiteral("SELECT count(*) FROM information_schema.tables"
                                      " WHERE table_schema = current_schema() AND lower(table_name) = ?"),
                       {table.toLower()})
            : runQuery(
                db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"),
                {table.toLower()});
    return q.next() && q.value(0).toInt() > 0;
}

// Whether the index tables exist in the form this version writes and reads.
bool currentForm(const QSqlDatabase &db)
{
    for (const QString &table : searchIndexTables())
        if (!tableExists(db, table)
            && (engineOf(db) != DbEngine::Postgres || table != QLatin1String("T_ReportSearchPairsBuffer")))
            return false;
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT max(Version) FROM T_ReportSearchVersion"));
    return q.next() && q.value(0).toInt() == searchIndexVersion();
}

}  // namespace

qint64 searchDocumentId(const QDate &day, int nikkeiId)
{
    return ((day.isValid() ? day.toJulianDay() : 0) << 32) | qint64(quint32(nikkeiId));
}

QString searchPairsAsWords(const QStringList &pairs, bool prefix)
{
    // Words of the file's full-text index: its tokenizer keeps ASCII letters and digits together, so
    // each character is written as 4 hexadecimal digits (outside the basic plane: x and 6 digits).
    QStringList words;
    for (const QString &pair : pairs) {
        QString w;
        for (const uint c : pair.toUcs4())
            w += c > 0xFFFF ? QStringLiteral("x%1").arg(c, 6, 16, QLatin1Char('0'))
                            : QStringLiteral("%1").arg(c, 4, 16, QLatin1Char('0'));
        words << (prefix ? w + QLatin1Char('*') : w);
    }
    words.sort();
    return words.join(QLatin1Char(' '));
}

void indexReport(const QSqlDatabase &db, int nikkeiId)
{
    const bool server = engineOf(db) == DbEngine::Postgres;
    Transaction tx(db);
    // Every statement of this upkeep runs on each save: kept prepared for the connection.
    const std::optional<Folded> before = server ? std::nullopt : storedRow(db, nikkeiId);
    {
        KeptQuery deletion(db, QStringLiteral("DELETE FROM T_ReportSearch WHERE NikkeiID = ?"), {nikkeiId});
    }
    if (server) {
        KeptQuery deletion(db, QStringLiteral("DELETE FROM T_ReportSearchPairs WHERE NikkeiID = ?"), {nikkeiId});
    }
    std::optional<Folded> after;
    KeptQuery h(db, kHeader + QStringLiteral(" WHERE NikkeiID = ?"), {nikkeiId});
    if (h.next()) {
        Pending p;
        readHeader(h, p);
        {
            KeptQuery o(db, kOwn + QStringLiteral(" WHERE NikkeiID = ? ORDER BY RomuId"), {nikkeiId});
            while (o.next())
                p.own << readText(o.value(1));
        }
        {
            KeptQuery v(db, kVendors + QStringLiteral(" WHERE NikkeiID = ? ORDER BY RomuId"), {nikkeiId});
            while (v.next())
                p.vendors << vendorLine(v.value(1), v.value(2));
        }
        after = folded(p);
        {
            KeptQuery insert(db, kInsertFile, rowValues(nikkeiId, p, *after));
        }
        if (server) {
            KeptQuery pairs(db, kAddPairsServer, pairValues(nikkeiId, p, *after));
        }
    }
    if (!server) {
        // A save that leaves the text and the day as they were (most of them) changes no words.
        const QString wordsAfter = after ? after->pairs() : QString();
        const bool same = before && after && before->date == after->date && before->pairs() == wordsAfter;
        if (!same) {
            if (before)
                removePairs(db, nikkeiId, *before);
            if (after) {
                KeptQuery pairs(db, kAddPairs, {searchDocumentId(after->date, nikkeiId), wordsAfter});
            }
        }
    }
    tx.commit();
}

void unindexReport(const QSqlDatabase &db, int nikkeiId)
{
    if (engineOf(db) == DbEngine::Postgres)
        runQuery(db, QStringLiteral("DELETE FROM T_ReportSearchPairs WHERE NikkeiID = ?"), {nikkeiId});
    else if (const std::optional<Folded> before = storedRow(db, nikkeiId))
        removePairs(db, nikkeiId, *before);
    runQuery(db, QStringLiteral("DELETE FROM T_ReportSearch WHERE NikkeiID = ?"), {nikkeiId});
}

void unindexProject(const QSqlDatabase &db, const QString &projectNumber)
{
    // On the file the project's words stay in the full-text table: taking out each report's words
    // one by one would make a project's deletion take seconds, and words of a report that is gone
    // find nothing (the search reads its reports through T_ReportSearch; ids are never handed out
    // twice). They go when the index is next made anew.
    if (engineOf(db) == DbEngine::Postgres)
        runQuery(db, QStringLiteral("DELETE FROM T_ReportSearchPairs WHERE ExecutionManagementNumber = ?"),
                 {projectNumber});
    runQuery(db, QStringLiteral("DELETE FROM T_ReportSearch WHERE ExecutionManagementNumber = ?"),
             {projectNumber});
}

bool searchIndexComplete(const QSqlDatabase &db)
{
    if (!currentForm(db))
        return false;
    return count(db, QStringLiteral("T_ReportSearch")) == count(db, QStringLiteral("T_ConstructionSitelog"));
}

bool buildSearchIndex(const QSqlDatabase &db, const std::function<bool(int, int)> &progress, int *written)
{
    if (written)
        *written = 0;
    const bool server = engineOf(db) == DbEngine::Postgres;
    Transaction tx(db);
    if (!currentForm(db)) {
        // Missing, or written by an earlier version in another form: made anew from the reports.
        for (const QString &table : searchIndexTables())
            if (tableExists(db, table))
                runQuery(db, QStringLiteral("DROP TABLE %1").arg(table));
        for (const QString &statement : searchIndexStatementsFor(engineOf(db)))
            runQuery(db, statement);
    }
    {
        QVector<int> gone;
        QSqlQuery q = runForwardQuery(
            db, QStringLiteral("SELECT NikkeiID FROM T_ReportSearch"
                               " WHERE NikkeiID NOT IN (SELECT NikkeiID FROM T_ConstructionSitelog)"));
        while (nextRow(q))
            gone << q.value(0).toInt();
        for (const int id : gone)
            unindexReport(db, id);
        if (server)  // the pairs of a deleted project's reports
            runQuery(db, QStringLiteral("DELETE FROM T_ReportSearchPairs"
                                        " WHERE NikkeiID NOT IN (SELECT NikkeiID FROM T_ReportSearch)"));
    }

    QVector<int> missing;
    {
        QSqlQuery q = runForwardQuery(db, QStringLiteral("SELECT r.NikkeiID FROM T_ConstructionSitelog r"
                                                         " LEFT JOIN T_ReportSearch s ON s.NikkeiID = r.NikkeiID"
                                                         " WHERE s.NikkeiID IS NULL ORDER BY r.NikkeiID"));
        while (nextRow(q))
            missing << q.value(0).toInt();
    }
    const int total = int(missing.size());
    if (progress && !progress(0, total))
        return false;

    PreparedStatement insert(db, kInsertFile);
    PreparedStatement addPairs(db, server ? kAddPairsServer : kAddPairs);
    // In runs of ids, each run read with one query per table over its id range.
    constexpr int Chunk = 2000;
    for (int first = 0; first < total; first += Chunk) {
        const int last = std::min(total, first + Chunk) - 1;
        const QVariantList range = {missing.at(first), missing.at(last)};
        QHash<int, Pending> rows;
        {
            QSqlQuery h = runForwardQuery(db, kHeader + QStringLiteral(" WHERE NikkeiID BETWEEN ? AND ?"), range);
            while (nextRow(h))
                readHeader(h, rows[h.value(0).toInt()]);
        }
        {
            QSqlQuery o = runForwardQuery(
                db, kOwn + QStringLiteral(" WHERE NikkeiID BETWEEN ? AND ? ORDER BY NikkeiID, RomuId"), range);
            while (nextRow(o)) {
                const auto it = rows.find(o.value(0).toInt());
                if (it != rows.end())
                    it->own << readText(o.value(1));
            }
        }
        {
            QSqlQuery v = runForwardQuery(
                db, kVendors + QStringLiteral(" WHERE NikkeiID BETWEEN ? AND ? ORDER BY NikkeiID, RomuId"), range);
            while (nextRow(v)) {
                const auto it = rows.find(v.value(0).toInt());
                if (it != rows.end())
                    it->vendors << vendorLine(v.value(1), v.value(2));
            }
        }
        for (int i = first; i <= last; ++i) {
            const int id = missing.at(i);
            const auto it = rows.constFind(id);
            if (it == rows.constEnd())
                continue;
            const Folded f = folded(*it);
            insert.run(rowValues(id, *it, f));
            addPairs.run(server ? pairValues(id, *it, f) : QVariantList{searchDocumentId(f.date, id), f.pairs()});
            if (written)
                ++*written;
        }
        if (progress && !progress(last + 1, total))
            return false;
    }
    // Many new entries leave the full-text index in many small pieces: merged into one, a search
    // reads one list per word.
    if (!server && total > 1000)
        runQuery(db, QStringLiteral("INSERT INTO T_ReportSearchPairs (T_ReportSearchPairs) VALUES ('optimize')"));
    // The server plans a search by how common its pairs are: its figures of the new rows. (Only the
    // table's owner may gather them; for another role the server skips it with a warning.)
    if (server && total > 1000) {
        runQuery(db, QStringLiteral("ANALYZE T_ReportSearch"));
        runQuery(db, QStringLiteral("ANALYZE T_ReportSearchPairs"));
    }
    tx.commit();
    return true;
}
