#include "db/sqlcipher_driver.h"

#include "db/db_failure.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <QVector>
#include <utility>

namespace {

QString engineText(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
}

// The Qt type a column stands for, from its declared type in the schema. Dates and times are
// stored as text ("yyyy-MM-dd", "HH:mm") and handed to the program as QDate and QTime.
QMetaType typeFromDeclaration(const char *decl)
{
    if (!decl)
        return QMetaType();
    const QByteArray d = QByteArray(decl).toUpper();
    if (d == "DATE")
        return QMetaType::fromType<QDate>();
    if (d == "TIME")
        return QMetaType::fromType<QTime>();
    if (d.contains("INT"))
        return QMetaType::fromType<qlonglong>();
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB"))
        return QMetaType::fromType<double>();
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return QMetaType::fromType<QString>();
    if (d.contains("BLOB"))
        return QMetaType::fromType<QByteArray>();
    return QMetaType();
}

class SqlCipherResult : public QSqlResult {
public:
    explicit SqlCipherResult(const SqlCipherDriver *driver) : QSqlResult(driver) {}
    ~SqlCipherResult() override { finalize(); }

protected:
    QVariant data(int field) override
    {
        if (at() < 0 || field < 0 || field >= columns_.size())
            return QVariant();
        if (streaming_) {
            if (!lastRow_.isEmpty())
                return lastRow_.at(field);
            return onRow_ ? columnValue(field) : QVariant();
        }
        if (at() >= rows_.size())
            return QVariant();
        return rows_.at(at()).at(field);
    }

    bool isNull(int field) override
    {
        if (streaming_ && onRow_ && lastRow_.isEmpty() && field >= 0 && field < columns_.size())
            return sqlite3_column_type(stmt_, field) == SQLITE_NULL;
        const QVariant v = data(field);
        return !v.isValid() || v.isNull();
    }

    bool reset(const QString &query) override
    {
        if (!prepare(query))
            return false;
        return exec();
    }

    bool prepare(const QString &query) override
    {
        finalize();
        clearResults();
        sqlite3 *db = connection();
        if (!db) {
            setLastError(QSqlError(QString(), QStringLiteral("データベースが開かれていません。"),
                                   QSqlError::ConnectionError));
            return false;
        }
        const QByteArray sql = query.toUtf8();
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt_, &tail);
        if (rc != SQLITE_OK) {
            setLastError(QSqlError(QString(), engineText(db), QSqlError::StatementError,
                                   QString::number(rc)));
            finalize();
            return false;
        }
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            setLastError(QSqlError(QString(), QStringLiteral("one statement per execution"),
                                   QSqlError::StatementError));
            finalize();
            return false;
        }
        if (!stmt_) {  // only blanks or a comment
            setLastError(QSqlError(QString(), QStringLiteral("empty statement"), QSqlError::StatementError));
            return false;
        }
        return true;
    }

    bool exec() override
    {
        sqlite3 *db = connection();
        if (!stmt_ || !db) {
            setLastError(QSqlError(QString(), QStringLiteral("statement not prepared"),
                                   QSqlError::StatementError));
            return false;
        }
        clearResults();
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);

        const QVariantList values = boundValues();
        const int expected = sqlite3_bind_parameter_count(stmt_);
        if (values.size() != expected) {
            setLastError(QSqlError(QString(),
                                   QStringLiteral("parameter count mismatch: %1 given, %2 expected")
                                       .arg(values.size()).arg(expected),
                                   QSqlError::StatementError));
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            QString problem;
            if (!bind(i + 1, values.at(i), &problem)) {
                setLastError(QSqlError(QString(), problem.isEmpty() ? engineText(db) : problem,
                                       QSqlError::StatementError));
                return false;
            }
        }

        const int columnCount = sqlite3_column_count(stmt_);
        columns_.resize(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            columns_[c].name = QString::fromUtf8(sqlite3_column_name(stmt_, c));
            columns_[c].table = QString::fromUtf8(sqlite3_column_table_name(stmt_, c));
            columns_[c].type = typeFromDeclaration(sqlite3_column_decltype(stmt_, c));
        }

        if (columnCount > 0 && isForwardOnly())
            return execStreaming(db);

        for (;;) {
            const int rc = sqlite3_step(stmt_);
            if (rc == SQLITE_ROW) {
                QVariantList row;
                row.reserve(columnCount);
                for (int c = 0; c < columnCount; ++c)
                    row.append(columnValue(c));
                rows_.append(std::move(row));
                continue;
            }
            if (rc == SQLITE_DONE)
                break;
            const QString text = engineText(db);
            sqlite3_reset(stmt_);
            clearResults();
            setLastError(QSqlError(QString(), text, QSqlError::StatementError, QString::number(rc)));
            return false;
        }
        // Releases the statement's read lock; the rows are held here.
        sqlite3_reset(stmt_);

        // Columns without a declared type (expressions, aggregates) take the type of their values.
        for (int c = 0; c < columnCount; ++c) {
            if (columns_[c].type.isValid())
                continue;
            for (const QVariantList &row : std::as_const(rows_)) {
                if (!row.at(c).isNull()) {
                    columns_[c].type = row.at(c).metaType();
                    break;
                }
            }
            if (!columns_[c].type.isValid())
                columns_[c].type = QMetaType::fromType<QString>();
        }

        changes_ = columnCount == 0 ? sqlite3_changes(db) : -1;
        lastInsertId_ = sqlite3_last_insert_rowid(db);
        setSelect(columnCount > 0);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        setLastError(QSqlError());
        return true;
    }

    // A forward-only query is not read ahead: the first row is stepped to here (so that a failing
    // statement fails at execution), every further one when the caller moves on. The statement
    // stays open, holding its read lock, until the last row has been passed or the query is
    // finished or destroyed.
    bool execStreaming(sqlite3 *db)
    {
        streaming_ = true;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            onRow_ = true;
        } else if (rc != SQLITE_DONE) {
            const QString text = engineText(db);
            sqlite3_reset(stmt_);
            clearResults();
            setLastError(QSqlError(QString(), text, QSqlError::StatementError, QString::number(rc)));
            return false;
        } else {
            sqlite3_reset(stmt_);
        }
        // Columns without a declared type take the type of the first row's values.
        for (int c = 0; c < columns_.size(); ++c) {
            if (columns_[c].type.isValid())
                continue;
            if (onRow_) {
                switch (sqlite3_column_type(stmt_, c)) {
                case SQLITE_INTEGER: columns_[c].type = QMetaType::fromType<qlonglong>(); break;
                case SQLITE_FLOAT: columns_[c].type = QMetaType::fromType<double>(); break;
                case SQLITE_BLOB: columns_[c].type = QMetaType::fromType<QByteArray>(); break;
                default: break;
                }
            }
            if (!columns_[c].type.isValid())
                columns_[c].type = QMetaType::fromType<QString>();
        }
        changes_ = -1;
        setSelect(true);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        setLastError(QSqlError());
        return true;
    }

    // Steps a streaming statement to its next row; false at the end or on an engine error (kept
    // as the last error, so the caller can tell the two apart).
    bool stepStreaming()
    {
        if (!onRow_)
            return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        onRow_ = false;
        if (rc != SQLITE_DONE)
            setLastError(QSqlError(QString(), engineText(connection()), QSqlError::StatementError,
                                   QString::number(rc)));
        sqlite3_reset(stmt_);
        return false;
    }

    bool fetchNext() override
    {
        if (!streaming_)
            return fetch(at() + 1);
        if (at() == QSql::AfterLastRow || !lastRow_.isEmpty())
            return false;
        // The first row was reached at execution.
        if (at() == QSql::BeforeFirstRow ? onRow_ : stepStreaming()) {
            setAt(at() == QSql::BeforeFirstRow ? 0 : at() + 1);
            return true;
        }
        setAt(QSql::AfterLastRow);
        return false;
    }

    bool fetch(int i) override
    {
        if (streaming_) {
            if (i == at())
                return i >= 0;
            return i == (at() == QSql::BeforeFirstRow ? 0 : at() + 1) && fetchNext();
        }
        if (i < 0 || i >= rows_.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override
    {
        if (streaming_)
            return at() == QSql::BeforeFirstRow ? fetchNext() : at() == 0;
        return fetch(0);
    }
    bool fetchLast() override
    {
        if (!streaming_)
            return fetch(int(rows_.size()) - 1);
        // Walks to the end, keeping only the values of the row it ends on.
        if (at() == QSql::AfterLastRow || !lastRow_.isEmpty())
            return !lastRow_.isEmpty();
        int row = at();
        if (row == QSql::BeforeFirstRow) {
            if (!onRow_) {
                setAt(QSql::AfterLastRow);
                return false;
            }
            row = 0;
        }
        for (;;) {
            QVariantList values;
            values.reserve(columns_.size());
            for (int c = 0; c < columns_.size(); ++c)
                values.append(columnValue(c));
            if (!stepStreaming()) {
                if (lastError().isValid()) {
                    setAt(QSql::AfterLastRow);
                    return false;
                }
                lastRow_ = std::move(values);
                setAt(row);
                return true;
            }
            ++row;
        }
    }

    int size() override { return isSelect() && !streaming_ ? int(rows_.size()) : -1; }
    int numRowsAffected() override { return changes_; }

    QSqlRecord record() const override
    {
        QSqlRecord rec;
        for (const Column &c : columns_)
            rec.append(QSqlField(c.name, c.type, c.table));
        return rec;
    }

    QVariant lastInsertId() const override
    {
        return lastInsertId_ > 0 ? QVariant(qlonglong(lastInsertId_)) : QVariant();
    }

    QVariant handle() const override
    {
        return QVariant::fromValue(static_cast<void *>(stmt_));
    }

    void detachFromResultSet() override
    {
        if (stmt_)
            sqlite3_reset(stmt_);
        onRow_ = false;
    }

private:
    struct Column {
        QString name;
        QString table;
        QMetaType type;
    };

    sqlite3 *connection() const
    {
        auto *d = static_cast<const SqlCipherDriver *>(driver());
        return d ? d->connection() : nullptr;
    }

    void finalize()
    {
        if (stmt_) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }

    void clearResults()
    {
        streaming_ = false;
        onRow_ = false;
        lastRow_.clear();
        rows_.clear();
        columns_.clear();
        changes_ = -1;
        setAt(QSql::BeforeFirstRow);
        setActive(false);
    }

    bool bindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // A null pointer would bind SQL NULL.
        return sqlite3_bind_text(stmt_, index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                                 SQLITE_TRANSIENT)
            == SQLITE_OK;
    }

    // How the program's values are stored, decided here and nowhere else, so stores pass their
    // values as they are:
    // - a QString, blank or null, is stored as text: a blank value is the empty text, never NULL;
    // - a date is "yyyy-MM-dd" and a time of day "HH:mm"; an invalid (null) date or time is NULL;
    // - an invalid QVariant or a typed null (QVariant(QMetaType)) is NULL.
    bool bind(int index, const QVariant &v, QString *problem)
    {
        if (!v.isValid() || v.isNull())
            return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
        switch (v.metaType().id()) {
        case QMetaType::QString:
            return bindText(index, v.toString());
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return sqlite3_bind_int64(stmt_, index, v.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(stmt_, index, v.toDouble()) == SQLITE_OK;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (!d.isValid())
                return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
            return bindText(index, d.toString(QStringLiteral("yyyy-MM-dd")));
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            if (!t.isValid())
                return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
            return bindText(index, t.toString(QStringLiteral("HH:mm")));
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob(stmt_, index, b.constData(), int(b.size()), SQLITE_TRANSIENT)
                == SQLITE_OK;
        }
        default:
            // A date-time is ambiguous here: the program stores dates and times of day apart.
            *problem = QStringLiteral("unsupported parameter type %1 at position %2")
                           .arg(QString::fromLatin1(v.typeName()))
                           .arg(index);
            return false;
        }
    }

    QVariant columnValue(int c) const
    {
        const QMetaType declared = columns_.at(c).type;
        const int storage = sqlite3_column_type(stmt_, c);
        if (storage == SQLITE_NULL)
            return QVariant(declared.isValid() ? declared : QMetaType::fromType<QString>());

        auto text = [&] {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, c)),
                                     sqlite3_column_bytes(stmt_, c));
        };
        // Dates ("yyyy-MM-dd") and times ("HH:mm", also "HH:mm:ss") are read digit by digit:
        // parsing with a format string costs more than the rest of reading a row.
        const bool isDate = declared == QMetaType::fromType<QDate>();
        if (isDate || declared == QMetaType::fromType<QTime>()) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, c));
            const int n = sqlite3_column_bytes(stmt_, c);
            auto digits = [t](int from, int count) {
                int v = 0;
                for (int i = from; i < from + count; ++i) {
                    if (t[i] < '0' || t[i] > '9')
                        return -1;
                    v = v * 10 + (t[i] - '0');
                }
                return v;
            };
            if (isDate && n >= 10 && t[4] == '-' && t[7] == '-') {
                const QDate d(digits(0, 4), digits(5, 2), digits(8, 2));
                if (d.isValid())
                    return QVariant(d);
            }
            if (!isDate && (n == 5 || (n == 8 && t[5] == ':')) && t[2] == ':') {
                const QTime time(digits(0, 2), digits(3, 2), n == 8 ? digits(6, 2) : 0);
                if (time.isValid())
                    return QVariant(time);
            }
            return QVariant(text());
        }
        switch (storage) {
        case SQLITE_INTEGER:
            if (declared == QMetaType::fromType<double>())
                return QVariant(double(sqlite3_column_int64(stmt_, c)));
            return QVariant(qlonglong(sqlite3_column_int64(stmt_, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, c));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt_, c)),
                                       sqlite3_column_bytes(stmt_, c)));
        default:
            return QVariant(text());
        }
    }

    sqlite3_stmt *stmt_ = nullptr;
    QVector<Column> columns_;
    QVector<QVariantList> rows_;
    bool streaming_ = false;  // forward-only: rows come from the statement, nothing is buffered
    bool onRow_ = false;      // the statement stands on a row not yet passed
    QVariantList lastRow_;    // a streaming query moved to its last row keeps that row's values
    int changes_ = -1;
    sqlite3_int64 lastInsertId_ = 0;
};

}  // namespace

SqlCipherDriver::SqlCipherDriver(QObject *parent) : QSqlDriver(parent) {}

SqlCipherDriver::~SqlCipherDriver()
{
    close();
}

void SqlCipherDriver::registerDriver()
{
    static const bool registered = [] {
        QSqlDatabase::registerSqlDriver(QString::fromLatin1(Name),
                                        new QSqlDriverCreator<SqlCipherDriver>());
        return true;
    }();
    (void)registered;
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case QuerySize:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case FinishQuery:
        return true;
    default:
        return false;
    }
}

void SqlCipherDriver::fail(const QString &text, QSqlError::ErrorType type)
{
    setLastError(QSqlError(text, QString(), type));
}

bool SqlCipherDriver::execSimple(const char *sql, QSqlError::ErrorType type)
{
    char *message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    const QString text = message ? QString::fromUtf8(message) : engineText(db_);
    sqlite3_free(message);
    setLastError(QSqlError(QString(), text, type, QString::number(sqlite3_extended_errcode(db_))));
    return false;
}

bool SqlCipherDriver::open(const QString &db, const QString &, const QString &password, const QString &,
                           int, const QString &connOpts)
{
    if (isOpen())
        close();
    const QStringList options = connOpts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool create = options.contains(QString::fromLatin1(CreateOption));
    int busyTimeoutMs = DefaultBusyTimeoutMs;
    for (const QString &o : options) {
        const QString prefix = QString::fromLatin1(BusyTimeoutOption) + QLatin1Char('=');
        if (o.startsWith(prefix))
            busyTimeoutMs = o.mid(prefix.size()).toInt();
    }
    const QFileInfo info(db);

    // `code` is the engine's result code when the engine refused; it tells the caller what kind
    // of failure this was.
    auto refuse = [&](const QString &text, int code = 0) {
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
        setLastError(QSqlError(text, QString(), QSqlError::ConnectionError,
                               code ? QString::number(code) : QString()));
        setOpenError(true);
        return false;
    };
    const QString where = QStringLiteral("\nファイル: ") + db;

    if (create && info.exists())
        return refuse(QStringLiteral("データベースファイルはすでにあります。上書きしません: %1").arg(db));
    if (!create && !info.exists())
        return refuse(QStringLiteral("データベースファイルが見つかりません: %1").arg(db));
    if (!create && !info.isFile())
        return refuse(QStringLiteral("データベースファイルを開けません（ファイルではありません）: %1").arg(db));
    // An empty key would leave the file unencrypted.
    if (password.isEmpty())
        return refuse(QStringLiteral("データベースのパスワードが設定されていません。"));
    if (!create && !info.isReadable())
        return refuse(QStringLiteral("データベースファイルを読み込めません: %1").arg(db));

    // Never create a file on open: a missing database is an error, not an empty new one.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(db.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK)
        return refuse(QStringLiteral("データベースファイルを開けません: %1\n%2").arg(db, engineText(db_)), rc);
    // Extended codes tell, for instance, a failed write from a failed read.
    sqlite3_extended_result_codes(db_, 1);

    // The plain SQLite library would accept the key silently and write an unencrypted file.
    sqlite3_stmt *stmt = nullptr;
    bool encrypted = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK)
        encrypted = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (!encrypted)
        return refuse(QStringLiteral("暗号化に対応したデータベースエンジンが読み込まれていません。"));

    const QByteArray key = password.toUtf8();
    if (sqlite3_key(db_, key.constData(), int(key.size())) != SQLITE_OK)
        return refuse(QStringLiteral("データベースファイルを開けません: %1").arg(db));

    // Another copy may be writing right now: wait for it already at the first read, so that a
    // busy file is neither taken for a wrong password nor left unopened.
    sqlite3_busy_timeout(db_, busyTimeoutMs);

    // A wrong key shows only when the first page is read: probe at once.
    if (!execSimple("PRAGMA cipher_page_size = 4096", QSqlError::ConnectionError)
        || !execSimple("SELECT count(*) FROM sqlite_master", QSqlError::ConnectionError)) {
        const int code = lastError().nativeErrorCode().toInt();
        DbFailure kind = failureFromEngineCode(code);
        // A file cut off inside a page cannot be decrypted either; it is damaged, not locked
        // with another password. Whole files always hold whole pages.
        if (kind == DbFailure::WrongKeyOrNotDb && info.size() % 4096 != 0)
            kind = DbFailure::Damaged;
        if (kind == DbFailure::Other)
            kind = DbFailure::WrongKeyOrNotDb;
        return refuse(failureExplanation(kind) + where + QStringLiteral("\n詳細: ")
                          + lastError().databaseText(),
                      code);
    }

    if (!execSimple("PRAGMA journal_mode = DELETE", QSqlError::ConnectionError)
        || !execSimple("PRAGMA synchronous = FULL", QSqlError::ConnectionError)) {
        const int code = lastError().nativeErrorCode().toInt();
        return refuse(explainedText(failureFromEngineCode(code), lastError().databaseText()) + where, code);
    }

    path_ = db;
    key_ = key;
    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::setCancelFlag(const std::atomic<bool> *flag)
{
    if (!db_)
        return;
    if (!flag) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    // About every ten thousand engine steps: well under a millisecond apart.
    sqlite3_progress_handler(
        db_, 10000,
        [](void *f) -> int { return static_cast<const std::atomic<bool> *>(f)->load() ? 1 : 0; },
        const_cast<std::atomic<bool> *>(flag));
}

bool SqlCipherDriver::isReadOnly() const
{
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void SqlCipherDriver::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_.clear();
    key_.fill('\0');
    key_.clear();
    if (isOpen()) {
        setOpen(false);
        setOpenError(false);
    }
}

QSqlResult *SqlCipherDriver::createResult() const
{
    return new SqlCipherResult(this);
}

bool SqlCipherDriver::beginTransaction()
{
    // Every transaction of the program writes: it takes the write lock at once. A transaction
    // begun as a reader that wants the lock later, while another connection holds it, is refused
    // by the engine at once (waiting could deadlock); one that asks first waits its busy timeout.
    return isOpen() && execSimple("BEGIN IMMEDIATE", QSqlError::TransactionError);
}

bool SqlCipherDriver::commitTransaction()
{
    return isOpen() && execSimple("COMMIT", QSqlError::TransactionError);
}

bool SqlCipherDriver::rollbackTransaction()
{
    if (!isOpen())
        return false;
    // An error may already have ended the transaction inside the engine.
    if (sqlite3_get_autocommit(db_))
        return true;
    return execSimple("ROLLBACK", QSqlError::TransactionError);
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList out;
    if (!db_ || !(type & QSql::Tables))
        return out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name",
                           -1, &stmt, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

QSqlRecord SqlCipherDriver::record(const QString &tableName) const
{
    QSqlRecord rec;
    if (!db_)
        return rec;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = "PRAGMA table_info(" + escapeIdentifier(tableName, TableName).toUtf8() + ")";
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            const char *decl = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
            QMetaType t = typeFromDeclaration(decl);
            rec.append(QSqlField(name, t.isValid() ? t : QMetaType::fromType<QString>(), tableName));
        }
    }
    sqlite3_finalize(stmt);
    return rec;
}

QString SqlCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    if (identifier.startsWith(QLatin1Char('"')) && identifier.endsWith(QLatin1Char('"')))
        return identifier;
    QString id = identifier;
    id.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

int SqlCipherDriver::variableLimit() const
{
    return db_ ? sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

QVariant SqlCipherDriver::handle() const
{
    return QVariant::fromValue(static_cast<void *>(db_));
}
