#pragma once
// The one way the program runs SQL: every statement goes through runQuery with bound values,
// every failure becomes a DbError carrying the engine's text, and writes of several rows run
// inside a Transaction scope guard.
//
// The error rule of the whole program: a failure is thrown, and only as DbError (the engine's
// or the file's trouble, told in Japanese). What is no failure but an answer the caller must act
// on (someone else changed or deleted the report, a value cannot be stored, the user cancelled)
// is returned as a value, an enum or a small result type, never thrown. Stores and other core
// code never show a message; windows alone turn errors and outcomes into words for the user.

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "db/db_failure.h"

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text);
    // A failure of the engine: text() explains it in Japanese, the engine's text is a detail line.
    DbError(DbFailure kind, const QString &engineText);
    // A failure of a known kind with a text of the caller's own.
    static DbError ofKind(DbFailure kind, const QString &text);
    QString text() const { return text_; }
    DbFailure kind() const { return kind_; }
    // The connection broke while a commit was under way: whether it was stored is not known, so
    // the operation is not run again by itself.
    bool commitUnknown() const { return commitUnknown_; }
    void setCommitUnknown() { commitUnknown_ = true; }

private:
    QString text_;
    DbFailure kind_ = DbFailure::Other;
    bool commitUnknown_ = false;
};

// Whether a failed statement's error says the connection to the server broke.
bool serverConnectionLost(const QSqlError &e);
// The error of a lost server connection: what happened, what the user can do (`advice`; by
// default that the connection is opened again and what was typed is still on screen) and the
// server's address, in Japanese, with `detail` (the client library's text) as the detail line.
DbError connectionLostError(const QSqlDatabase &db, const QString &detail, const QString &advice = QString());

// Prepares `sql`, binds `values` positionally (`?`) and executes it. Throws DbError on failure,
// explained when the engine's result code says what happened (locked, read-only, disk full, damaged).
// The returned query is positioned before its first row.
QSqlQuery runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// The same for a result that is walked once, front to back: the rows are handed over as the
// engine steps to them, never held all at once. Walk it with nextRow(); the statement keeps its
// read lock until the last row has been passed or the query is destroyed.
QSqlQuery runForwardQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Hands every statement runQuery, runForwardQuery and PreparedStatement are about to run, with its values, to
// `watcher` (on the calling thread), until it is set to null: how a check sees what the stores ask
// of the engine. Set it while no other thread runs statements; never for logging (values may be
// private).
using StatementWatcher = std::function<void(const QString &sql, const QVariantList &values)>;
void watchStatements(StatementWatcher watcher);

// The statements a connection has sent to its engine, counted since it was added. On a server each
// of them is one round trip over the network: a statement run, a statement prepared before it ran,
// a prepared statement released again, a transaction begun, committed or rolled back. On the file
// a prepare is the engine's parsing and planning, and nothing is released remotely.
struct StatementCounts {
    int run = 0;
    int prepared = 0;
    int released = 0;
    int transactions = 0;
    int roundTrips() const { return run + prepared + released + transactions; }
    StatementCounts operator-(const StatementCounts &before) const
    {
        return {run - before.run, prepared - before.prepared, released - before.released,
                transactions - before.transactions};
    }
    bool operator==(const StatementCounts &) const = default;
};
StatementCounts statementCounts(const QSqlDatabase &db);

// A statement kept prepared on its connection: the first run prepares it, every later run of the
// same text on the same connection only binds and executes it (one round trip to a server instead
// of three). Its rows are read whole at execution; walk them with next() while this object lives,
// then it goes back to the connection for the next run. Runs, binds and reports failures as
// runQuery does (DbError, a read run again on a server connection that broke outside a
// transaction). The same text run again while an earlier run is still being walked gets a
// statement of its own for the time being. Use it for the statements that run on every opening
// and saving of a report (a text that depends on a list's length is kept too: the least recently
// run go once a connection keeps 96); a statement run once in a while belongs to runQuery.
class KeptQuery {
public:
    KeptQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
    ~KeptQuery();
    KeptQuery(const KeptQuery &) = delete;
    KeptQuery &operator=(const KeptQuery &) = delete;
    bool next() { return query_->next(); }
    QVariant value(int i) const { return query_->value(i); }
    int numRowsAffected() const { return query_->numRowsAffected(); }

private:
    std::shared_ptr<struct KeptStatement> slot_;  // the connection's kept statement, or one of its own
    QSqlQuery *query_ = nullptr;
};

// Whether the connection's database has the table `name` (any case; on a server, in the current
// schema). A table found is remembered for the connection's session, so that asking again sends
// nothing; a table not found is looked for again at every call (the database's owner, or a save
// on the file, may make it meanwhile). Throws DbError.
bool hasTable(const QSqlDatabase &db, const QString &name);

// Releases the statements kept for this connection: before it is closed and opened again, whose
// prepared statements a new session would not know. Reconnecting does this itself, and a session
// found replaced is noticed by its handle; a connection removed takes its statements with it.
void forgetKeptStatements(const QSqlDatabase &db);

// The most values one statement may bind on this connection's engine (the file's compiled limit,
// the server's protocol limit): multi-row statements split their rows by it.
int maxBoundValues(const QSqlDatabase &db);

// "?, ?, ?": `count` marks of bound values, for an IN list or a row of VALUES.
QString placeholders(qsizetype count);

// Rows added one at a time and written with multi-row `INSERT … VALUES (…), (…)`: as many rows a
// statement as the engine binds values (maxBoundValues), and with `maxBytes` no more bytes of
// values than that (a larger row goes alone). A statement is run as a row makes it full, the rest
// by finish(); without finish() the rest is not written (the caller's transaction is rolled back).
// Kept statements are prepared once per connection and shape; `Kept::No` runs each once and
// releases it, for values a kept statement should not hold on to (photos). Throws DbError.
class MultiRowInsert {
public:
    enum class Kept { Yes, No };
    MultiRowInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns, Kept kept = Kept::Yes,
                   qint64 maxBytes = 0);
    // `row` has one value per column; `bytes` is what it counts against `maxBytes`.
    void add(const QVariantList &row, qint64 bytes = 0);
    void finish();

private:
    void write();

    QSqlDatabase db_;
    QString head_;
    QString row_;
    int perStatement_;
    Kept kept_;
    qint64 maxBytes_;
    QVariantList values_;
    int pending_ = 0;
    qint64 pendingBytes_ = 0;
};

// One statement prepared once and run many times with different values, for rows written in a loop.
// Binds as runQuery does; throws DbError.
class PreparedStatement {
public:
    PreparedStatement(const QSqlDatabase &db, const QString &sql);
    void run(const QVariantList &values);

private:
    QSqlDatabase db_;
    QSqlQuery query_;
    bool server_;
};
// Moves to the next row: false after the last. Throws DbError when the engine fails on the way.
bool nextRow(QSqlQuery &q);

// Begins a unit of work on construction; rolls it back on destruction unless commit() was called.
// The operation the user started owns the transaction. A guard created while another guard of the
// same connection is open nests: it becomes a savepoint of the open transaction (SAVEPOINT,
// RELEASE on commit, ROLLBACK TO on destruction), so a store routine that guards its own steps can
// always become part of a bigger unit of work, and its committed steps still go when the outer
// transaction is rolled back.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    // Whether this guard is a savepoint inside a transaction opened before it.
    bool isNested() const { return !savepoint_.isEmpty(); }

private:
    void leave();

    QSqlDatabase db_;
    QString savepoint_;  // empty for the outermost guard
    bool done_ = false;
};

// Whether a Transaction guard is open on this connection.
bool inTransaction(const QSqlDatabase &db);

// Readers of stored values. Dates are stored as "yyyy-MM-dd" and times of day as "HH:mm";
// the driver hands them over as QDate/QTime, aggregates may hand them over as text.
QDate readDate(const QVariant &v);
QTime readTime(const QVariant &v);
QString readText(const QVariant &v);   // null gives the empty text
int readInt(const QVariant &v);        // null or unreadable gives 0
double readDouble(const QVariant &v);  // null or unreadable gives 0

// The stored text forms, for the few places that need them outside the driver's binding.
QString dateToStored(const QDate &d);
QString timeToStored(const QTime &t);
