#include "db/db.h"

#include "db/dialect.h"
#include "db/sqlcipher_driver.h"

#include "db/data_module.h"
#include "db/reconnect.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>

DbError::DbError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}

DbError::DbError(DbFailure kind, const QString &engineText)
    : DbError(explainedText(kind, engineText))
{
    kind_ = kind;
}

DbError DbError::ofKind(DbFailure kind, const QString &text)
{
    DbError e(text);
    e.kind_ = kind;
    return e;
}

namespace {
// The error of a failed statement or transaction step, explained by the engine's result code.
DbError engineError(DbEngine engine, const QSqlError &e)
{
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (engine == DbEngine::Postgres)
        return DbError(serverConnectionLost(e) ? DbFailure::ConnectionLost : DbFailure::Other, text);
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    DbFailure kind = ok ? failureFromEngineCode(code) : DbFailure::Other;
    // The password was accepted when the connection opened: a page that cannot be decrypted now
    // is a damaged page.
    if (kind == DbFailure::WrongKeyOrNotDb)
        kind = DbFailure::Damaged;
    return DbError(kind, text);
}

DbError engineError(const QSqlDatabase &db, const QSqlError &e)
{
    DbError error = engineError(engineOf(db), e);
    const QString detail = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    if (error.kind() == DbFailure::FileGone) {
        // Whether something else lies under the name now decides what the user can do.
        const QString path = db.databaseName();
        const QString state =
            QFileInfo::exists(path)
                ? QStringLiteral(
                    "ファイル「%"
                    "1」は、開いたときとは別のファイルに置き換わっています。そのファイルには書き込みません。"
                    "工事日報管理を終了して、起動し直してください。")
                : QStringLiteral(
                    "ファイル「%1」がありません。移動しただけなら元の場所に戻すと、続けて登録できます。");
        return DbError::ofKind(DbFailure::FileGone, failureExplanation(DbFailure::FileGone) + QLatin1Char('\n')
                                                        + state.arg(QDir::toNativeSeparators(path))
                                                        + QStringLiteral("\n詳細: ") + detail);
    }
    if (error.kind() == DbFailure::ConnectionLost)
        return connectionLostError(db, detail);
    return error;
}
}  // namespace

bool serverConnectionLost(const QSqlError &e)
{
    // SQLSTATE class 08 (connection exception) and the server's own shutdown codes; libpq's texts
    // for a connection that broke without a word from the server.
    const QString state = e.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03") || e.type() == QSqlError::ConnectionError)
        return true;
    const QString text = e.databaseText() + QLatin1Char(' ') + e.driverText();
    for (const char *sign :
         {"server closed the connection", "terminating connection", "no connection to the server",
          "could not receive data from server", "could not send data to server", "connection to server",
          "SSL SYSCALL error", "SSL connection has been closed", "the database system is shutting down",
          "the database system is starting up"})
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

DbError connectionLostError(const QSqlDatabase &db, const QString &detail, const QString &advice)
{
    DbSettings address;
    address.engine = DbEngine::Postgres;
    address.host = db.hostName();
    address.port = db.port();
    address.user = db.userName();
    address.databaseName = db.databaseName();
    QString text = failureExplanation(DbFailure::ConnectionLost)
                   + (advice.isEmpty() ? QStringLiteral(
                          "工事日報管理は接続をつなぎ直します。入力した内容は画面に残っているので、"
                          "もう一度お試しください。")
                                       : advice)
                   + QStringLiteral("\n接続先: ") + address.displayName();
    if (!detail.trimmed().isEmpty())
        text += QStringLiteral("\n詳細: ") + detail.trimmed();
    return DbError::ofKind(DbFailure::ConnectionLost, text);
}

namespace {
// The counts per connection name; connections live on several threads.
std::mutex &countsLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, StatementCounts> &countsTable()
{
    static QHash<QString, StatementCounts> table;
    return table;
}

void countStatement(const QSqlDatabase &db, int StatementCounts::*what, int n = 1)
{
    const std::lock_guard locker(countsLock());
    countsTable()[db.connectionName()].*what += n;
}

// A statement prepared, run once and released: three round trips to a server.
void countOneOff(const QSqlDatabase &db)
{
    const std::lock_guard locker(countsLock());
    StatementCounts &c = countsTable()[db.connectionName()];
    ++c.prepared;
    ++c.run;
    if (engineOf(db) == DbEngine::Postgres)
        ++c.released;
}
}  // namespace

StatementCounts statementCounts(const QSqlDatabase &db)
{
    const std::lock_guard locker(countsLock());
    return countsTable().value(db.connectionName());
}

namespace {
void bindValues(QSqlQuery &q, const QVariantList &values, bool server)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // A blank text is stored as the empty text, never NULL, on both engines: Qt's server driver
        // would send a null QString as NULL.
        if (server && v.metaType().id() == QMetaType::QString && !v.isNull() && v.toString().isNull())
            q.bindValue(i, QString(QLatin1String("")));
        else
            q.bindValue(i, v);
    }
}

StatementWatcher &statementWatcher()
{
    static StatementWatcher watcher;
    return watcher;
}

QSqlQuery executeOnce(const QSqlDatabase &db, const QString &sql, const QVariantList &values, bool forwardOnly)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    if (statementWatcher())
        statementWatcher()(sql, values);
    QSqlQuery q(db);
    // Streaming is what the file's driver does for a forward-only query; the server's driver
    // reads its results whole, as before.
    q.setForwardOnly(forwardOnly && engineOf(db) == DbEngine::SqlCipher);
    // A server cannot prepare statements that define tables or databases; without values to bind
    // there is nothing to prepare, so such a statement runs directly.
    if (values.isEmpty() && engineOf(db) == DbEngine::Postgres) {
        countStatement(db, &StatementCounts::run);
        if (!q.exec(sql))
            throw engineError(db, q.lastError());
        return q;
    }
    countOneOff(db);
    if (!q.prepare(sql))
        throw engineError(db, q.lastError());
    bindValues(q, values, engineOf(db) == DbEngine::Postgres);
    if (!q.exec())
        throw engineError(db, q.lastError());
    return q;
}

// Whether a statement only reads, so running it again cannot store anything twice.
bool readsOnly(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("PRAGMA"));
}

// Runs `once` (one attempt at the statement `sql`); on a server connection that broke outside a
// transaction the connection is opened again and a read is tried once more.
template <typename Attempt>
auto withReconnect(const QSqlDatabase &db, const QString &sql, const Attempt &once) -> decltype(once())
{
    if (engineOf(db) != DbEngine::Postgres || inTransaction(db))
        return once();
    // Outside a transaction a server connection that broke meanwhile is opened again here: a read
    // is simply run again, a write (whose fate is unknown) is reported, and the next one works.
    if (!db.isOpen()) {
        QString failure;
        if (!reopenServerConnection(db, &failure, reconnectPolicy()))
            throw DbError::ofKind(DbFailure::ConnectionLost, failure);
    }
    try {
        return once();
    } catch (const DbError &e) {
        if (e.kind() != DbFailure::ConnectionLost)
            throw;
        QString failure;
        if (!reopenServerConnection(db, &failure, reconnectPolicy()))
            throw DbError::ofKind(DbFailure::ConnectionLost, failure);
        if (!readsOnly(sql))
            throw;
        return once();
    }
}

QSqlQuery execute(const QSqlDatabase &db, const QString &sql, const QVariantList &values, bool forwardOnly)
{
    return withReconnect(db, sql, [&] { return executeOnce(db, sql, values, forwardOnly); });
}
}  // namespace

QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

MultiRowInsert::MultiRowInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns, Kept kept,
                               qint64 maxBytes)
    : db_(db),
      head_(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")))),
      row_(QStringLiteral("(%1)").arg(placeholders(columns.size()))),
      perStatement_(std::max(1, maxBoundValues(db) / int(std::max<qsizetype>(1, columns.size())))),
      kept_(kept),
      maxBytes_(maxBytes)
{
}

void MultiRowInsert::add(const QVariantList &row, qint64 bytes)
{
    if (pending_ == perStatement_ || (maxBytes_ > 0 && pending_ > 0 && pendingBytes_ + bytes > maxBytes_))
        write();
    values_ << row;
    ++pending_;
    pendingBytes_ += bytes;
}

void MultiRowInsert::finish()
{
    write();
}

void MultiRowInsert::write()
{
    if (pending_ == 0)
        return;
    QStringList rows;
    for (int i = 0; i < pending_; ++i)
        rows << row_;
    const QString sql = head_ + rows.join(QStringLiteral(", "));
    if (kept_ == Kept::Yes)
        KeptQuery insert(db_, sql, values_);
    else
        runQuery(db_, sql, values_);
    values_.clear();
    pending_ = 0;
    pendingBytes_ = 0;
}

PreparedStatement::PreparedStatement(const QSqlDatabase &db, const QString &sql)
    : db_(db), query_(db), server_(engineOf(db) == DbEngine::Postgres)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    countStatement(db, &StatementCounts::prepared);
    if (server_)
        countStatement(db, &StatementCounts::released);
    if (!query_.prepare(sql))
        throw engineError(db_, query_.lastError());
}

void PreparedStatement::run(const QVariantList &values)
{
    if (statementWatcher())
        statementWatcher()(query_.lastQuery(), values);
    countStatement(db_, &StatementCounts::run);
    bindValues(query_, values, server_);
    if (!query_.exec())
        throw engineError(db_, query_.lastError());
}

QSqlQuery runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return execute(db, sql, values, false);
}

QSqlQuery runForwardQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return execute(db, sql, values, true);
}

bool nextRow(QSqlQuery &q)
{
    if (q.next())
        return true;
    if (q.lastError().isValid())
        throw engineError(qobject_cast<const SqlCipherDriver *>(q.driver()) ? DbEngine::SqlCipher : DbEngine::Postgres,
                          q.lastError());
    return false;
}

namespace {

// The open guards of each connection (its driver object: a connection removed and added again
// under the same name starts afresh). The server's request threads each work on a connection of
// their own, all at once, so the table is shared between threads and kept under a lock.
std::mutex &guardsLock()
{
    static std::mutex lock;
    return lock;
}

// Never destroyed: a driver may go after the program's statics at exit.
QHash<const QSqlDriver *, int> &openGuards()
{
    static auto *depth = new QHash<const QSqlDriver *, int>;
    return *depth;
}

// The nesting depth of the connection's guards before this one entered; call with the lock held.
int &guardDepth(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    auto it = openGuards().find(driver);
    if (it != openGuards().end())
        return *it;
    // The entry goes with its connection.
    QObject::connect(driver, &QObject::destroyed, [driver] {
        const std::lock_guard locker(guardsLock());
        openGuards().remove(driver);
    });
    return openGuards()[driver];
}

}  // namespace

bool inTransaction(const QSqlDatabase &db)
{
    if (!db.driver())
        return false;
    const std::lock_guard locker(guardsLock());
    return openGuards().value(db.driver()) > 0;
}

Transaction::Transaction(const QSqlDatabase &db) : db_(db)
{
    // A server connection found broken before anything is written is opened again first.
    if (engineOf(db_) == DbEngine::Postgres && !db_.isOpen() && !inTransaction(db_)) {
        QString failure;
        if (!reopenServerConnection(db_, &failure, reconnectPolicy()))
            throw DbError::ofKind(DbFailure::ConnectionLost, failure);
    }
    if (!db_.isOpen())
        throw DbError(QStringLiteral("データベースに接続されていません。"));
    int depth = 0;
    {
        const std::lock_guard locker(guardsLock());
        depth = guardDepth(db_);
    }
    if (depth > 0) {
        // Savepoint names come from code only: one per nesting level.
        savepoint_ = QStringLiteral("sitelog_step_%1").arg(depth);
        KeptQuery savepoint(db_, QStringLiteral("SAVEPOINT %1").arg(savepoint_));
    } else if (countStatement(db_, &StatementCounts::transactions), !db_.transaction()) {
        throw engineError(db_, db_.lastError());
    }
    const std::lock_guard locker(guardsLock());
    ++guardDepth(db_);
}

Transaction::~Transaction()
{
    if (done_)
        return;
    if (savepoint_.isEmpty()) {
        countStatement(db_, &StatementCounts::transactions);
        db_.rollback();
    } else {
        // ROLLBACK TO keeps the savepoint open; RELEASE then removes it. Either may fail when the
        // engine has already ended the whole transaction; the outer guard then finds nothing to
        // commit and reports it.
        try {
            KeptQuery back(db_, QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(savepoint_));
            KeptQuery release(db_, QStringLiteral("RELEASE SAVEPOINT %1").arg(savepoint_));
        } catch (const DbError &) {
        }
    }
    leave();
}

void Transaction::commit()
{
    if (done_)
        return;
    if (!savepoint_.isEmpty())
        KeptQuery release(db_, QStringLiteral("RELEASE SAVEPOINT %1").arg(savepoint_));
    else if (countStatement(db_, &StatementCounts::transactions), !db_.commit()) {
        const QSqlError failed = db_.lastError();
        DbError e = engineError(db_, failed);
        if (e.kind() == DbFailure::ConnectionLost) {
            // One message that says what is known: not "try again", not "nothing was stored".
            e = connectionLostError(
                db_, failed.databaseText().isEmpty() ? failed.text() : failed.databaseText(),
                QStringLiteral("登録の最後に接続が切れたため、登録されたかどうか確かめられません。"
                               "入力した内容は画面に残っています。"
                               "登録されたかどうか、画面を開き直して確かめてください。"));
            e.setCommitUnknown();
        }
        throw e;
    }
    done_ = true;
    leave();
}

void Transaction::leave()
{
    const std::lock_guard locker(guardsLock());
    auto it = openGuards().find(db_.driver());
    if (it != openGuards().end() && *it > 0)
        --*it;
}

QDate readDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDate();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QTime readTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QTime();
    if (v.metaType().id() == QMetaType::QTime)
        return v.toTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().time();
    const QString s = v.toString();
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm"));
    return t.isValid() ? t : QTime::fromString(s, QStringLiteral("HH:mm:ss"));
}

QString readText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString(QLatin1String(""));
    return v.toString();
}

int readInt(const QVariant &v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : 0;
}

double readDouble(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

QString dateToStored(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString timeToStored(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

void watchStatements(StatementWatcher watcher)
{
    statementWatcher() = std::move(watcher);
}

// ---- statements kept prepared per connection

struct KeptStatement {
    explicit KeptStatement(const QSqlDatabase &db) : query(db) {}
    QSqlQuery query;
    bool prepared = false;
    bool busy = false;
};

namespace {
// The kept statements of one connection (its driver object) for the session they were prepared in.
struct KeptCache {
    const void *session = nullptr;
    QHash<QString, std::shared_ptr<KeptStatement>> statements;
    QStringList recent;  // their texts, the least recently run first
    // A server's statements of a session that ended. Released they would send DEALLOCATE for names
    // the new session does not know (an error that ends a transaction), so they are kept until the
    // driver goes, which frees them without a word to the server.
    std::vector<std::shared_ptr<KeptStatement>> ended;
    // Tables found in this session (names in lower case): a table is never dropped while the
    // program works on a database, so asking again needs no statement.
    QSet<QString> tables;
};

// Enough for every statement of opening and saving a report, with room for the multi-row inserts
// of lists of different lengths.
constexpr int MaxKeptStatements = 96;

std::mutex &keptLock()
{
    static std::mutex lock;
    return lock;
}

// Never destroyed: at exit the statements must not outlive the drivers' order of destruction.
QHash<const QSqlDriver *, KeptCache> &keptCaches()
{
    static auto *caches = new QHash<const QSqlDriver *, KeptCache>;
    return *caches;
}

// What identifies the connection's current session: the engine's handle.
const void *sessionOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || !handle.constData())
        return nullptr;
    return *static_cast<const void *const *>(handle.constData());
}

// Moves the statements of the session that ended out of use; call with the lock held. The file's
// are handed back to be finalised (the engine's closed handle waits for them), a server's wait
// for their driver.
void endSession(KeptCache &cache, bool server, std::vector<std::shared_ptr<KeptStatement>> &release)
{
    for (const std::shared_ptr<KeptStatement> &s : std::as_const(cache.statements)) {
        if (server)
            cache.ended.push_back(s);
        else
            release.push_back(s);
    }
    cache.statements.clear();
    cache.recent.clear();
    cache.tables.clear();
    cache.session = nullptr;
}

KeptCache &cacheOf(const QSqlDriver *driver)
{
    auto it = keptCaches().find(driver);
    if (it != keptCaches().end())
        return *it;
    // A driver goes with its connection: its statements go too, after it closed its session.
    QObject::connect(driver, &QObject::destroyed, [driver] {
        KeptCache gone;
        {
            const std::lock_guard locker(keptLock());
            gone = keptCaches().take(driver);
        }
    });
    return keptCaches()[driver];
}
}  // namespace

void forgetKeptStatements(const QSqlDatabase &db)
{
    if (!db.driver())
        return;
    std::vector<std::shared_ptr<KeptStatement>> release;
    const std::lock_guard locker(keptLock());
    auto it = keptCaches().find(db.driver());
    if (it != keptCaches().end())
        endSession(*it, engineOf(db) == DbEngine::Postgres, release);
}

bool hasTable(const QSqlDatabase &db, const QString &name)
{
    const QString lower = name.toLower();
    if (db.driver()) {
        const std::lock_guard locker(keptLock());
        const auto it = keptCaches().constFind(db.driver());
        if (it != keptCaches().constEnd() && it->session == sessionOf(db) && it->tables.contains(lower))
            return true;
    }
    bool found = false;
    {
        KeptQuery q(db,
                    engineOf(db) == DbEngine::Postgres
                        ? QStringLiteral("SELECT count(*) FROM information_schema.tables"
                                         " WHERE table_schema = current_schema() AND lower(table_name) = ?")
                        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                         " AND lower(name) = ?"),
                    {lower});
        found = q.next() && q.value(0).toInt() > 0;
    }
    // A table made inside a transaction that may still be rolled back is not remembered; the
    // statement above has tied the cache to the connection's current session.
    if (found && !inTransaction(db)) {
        const std::lock_guard locker(keptLock());
        KeptCache &cache = cacheOf(db.driver());
        if (cache.session == sessionOf(db))
            cache.tables.insert(lower);
    }
    return found;
}

KeptQuery::KeptQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    withReconnect(db, sql, [&] {
        if (!db.isOpen())
            throw DbError(QStringLiteral("データベースに接続されていません。"));
        if (statementWatcher())
            statementWatcher()(sql, values);
        const bool server = engineOf(db) == DbEngine::Postgres;
        if (server && values.isEmpty()) {
            // Nothing to bind: sent as it is, one round trip, as a prepared one would take (and
            // statements such as SAVEPOINT cannot be prepared on a server).
            auto own = std::make_shared<KeptStatement>(db);
            countStatement(db, &StatementCounts::run);
            if (!own->query.exec(sql))
                throw engineError(db, own->query.lastError());
            own->busy = true;
            slot_ = own;
            query_ = &own->query;
            return 0;
        }
        std::shared_ptr<KeptStatement> slot;
        std::vector<std::shared_ptr<KeptStatement>> release;  // finalised outside the lock
        {
            const std::lock_guard locker(keptLock());
            KeptCache &cache = cacheOf(db.driver());
            const void *session = sessionOf(db);
            if (cache.session != session) {
                endSession(cache, server, release);
                cache.session = session;
            }
            const auto found = cache.statements.constFind(sql);
            if (found == cache.statements.constEnd()) {
                slot = std::make_shared<KeptStatement>(db);
                cache.statements.insert(sql, slot);
                cache.recent.append(sql);
                for (int i = 0; cache.recent.size() > MaxKeptStatements && i < cache.recent.size();) {
                    const std::shared_ptr<KeptStatement> old = cache.statements.value(cache.recent.at(i));
                    if (old->busy) {
                        ++i;
                        continue;
                    }
                    if (old->prepared && server)
                        countStatement(db, &StatementCounts::released);  // DEALLOCATE as it goes
                    release.push_back(old);
                    cache.statements.remove(cache.recent.at(i));
                    cache.recent.removeAt(i);
                }
            } else if ((*found)->busy) {
                // Still being walked by an earlier run: this run gets a statement of its own.
                slot = std::make_shared<KeptStatement>(db);
                if (server)
                    countStatement(db, &StatementCounts::released);
            } else {
                slot = *found;
                cache.recent.removeOne(sql);
                cache.recent.append(sql);
            }
            slot->busy = true;
        }
        release.clear();
        struct Unbusy {
            KeptStatement *s;
            bool keep = false;
            ~Unbusy()
            {
                if (!keep)
                    s->busy = false;
            }
        } unbusy{slot.get()};
        if (!slot->prepared) {
            countStatement(db, &StatementCounts::prepared);
            if (!slot->query.prepare(sql))
                throw engineError(db, slot->query.lastError());
            slot->prepared = true;
        }
        countStatement(db, &StatementCounts::run);
        bindValues(slot->query, values, server);
        if (!slot->query.exec()) {
            const QSqlError error = slot->query.lastError();
            // A statement the server does not know (its session was replaced behind our back):
            // the next run prepares afresh.
            if (server && error.nativeErrorCode() == QLatin1String("26000"))
                forgetKeptStatements(db);
            throw engineError(db, error);
        }
        unbusy.keep = true;
        slot_ = slot;
        query_ = &slot->query;
        return 0;
    });
}

KeptQuery::~KeptQuery()
{
    if (!slot_)
        return;
    query_->finish();
    slot_->busy = false;
}

int maxBoundValues(const QSqlDatabase &db)
{
    if (const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver()))
        return driver->variableLimit();
    // The server's protocol counts a statement's parameters in 16 bits.
    return 65535;
}
