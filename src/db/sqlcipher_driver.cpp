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
        if (at() < 0 || field < 0 || field >= m_columns.size())
            return QVariant();
        if (m_streaming) {
            if (!m_lastRow.isEmpty())
                return m_lastRow.at(field);
            return m_onRow ? columnValue(field) : QVariant();
        }
        if (at() >= m_rows.size())
            return QVariant();
        return m_rows.at(at()).at(field);
    }

    bool isNull(int field) override
    {
        if (m_streaming && m_onRow && m_lastRow.isEmpty() && field >= 0 && field < m_columns.size())
            return sqlite3_column_type(m_stmt, field) == SQLITE_NULL;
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
        const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, &tail);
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
        if (!m_stmt) {  // only blanks or a comment
            setLastError(QSqlError(QString(), QStringLiteral("empty statement"), QSqlError::StatementError));
            return false;
        }
        return true;
    }

    bool exec() override
    {
        sqlite3 *db = connection();
        if (!m_stmt || !db) {
            setLastError(QSqlError(QString(), QStringLiteral("statement not prepared"),
                                   QSqlError::StatementError));
            return false;
        }
        clearResults();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);

        const QVariantList values = boundValues();
        const int expected = sqlite3_bind_parameter_count(m_stmt);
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

        const int columnCount = sqlite3_column_count(m_stmt);
        m_columns.resize(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            m_columns[c].name = QString::fromUtf8(sqlite3_column_name(m_stmt, c));
            m_columns[c].table = QString::fromUtf8(sqlite3_column_table_name(m_stmt, c));
            m_columns[c].type = typeFromDeclaration(sqlite3_column_decltype(m_stmt, c));
        }

        if (columnCount > 0 && isForwardOnly())
            return execStreaming(db);

        for (;;) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW) {
                QVariantList row;
                row.reserve(columnCount);
                for (int c = 0; c < columnCount; ++c)
                    row.append(columnValue(c));
                m_rows.append(std::move(row));
                continue;
            }
            if (rc == SQLITE_DONE)
                break;
            const QString text = engineText(db);
            sqlite3_reset(m_stmt);
            clearResults();
            setLastError(QSqlError(QString(), text, QSqlError::StatementError, QString::number(rc)));
            return false;
        }
        // Releases the statement's read lock; the rows are held here.
        sqlite3_reset(m_stmt);

        // Columns without a declared type (expressions, aggregates) take the type of their values.
        for (int c = 0; c < columnCount; ++c) {
            if (m_columns[c].type.isValid())
                continue;
            for (const QVariantList &row : std::as_const(m_rows)) {
                if (!row.at(c).isNull()) {
                    m_columns[c].type = row.at(c).metaType();
                    break;
                }
            }
            if (!m_columns[c].type.isValid())
                m_columns[c].type = QMetaType::fromType<QString>();
        }

        m_changes = columnCount == 0 ? sqlite3_changes(db) : -1;
        m_lastInsertId = sqlite3_last_insert_rowid(db);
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
        m_streaming = true;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_onRow = true;
        } else if (rc != SQLITE_DONE) {
            const QString text = engineText(db);
            sqlite3_reset(m_stmt);
            clearResults();
            setLastError(QSqlError(QString(), text, QSqlError::StatementError, QString::number(rc)));
            return false;
        } else {
            sqlite3_reset(m_stmt);
        }
        // Columns without a declared type take the type of the first row's values.
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].type.isValid())
                continue;
            if (m_onRow) {
                switch (sqlite3_column_type(m_stmt, c)) {
                case SQLITE_INTEGER: m_columns[c].type = QMetaType::fromType<qlonglong>(); break;
                case SQLITE_FLOAT: m_columns[c].type = QMetaType::fromType<double>(); break;
                case SQLITE_BLOB: m_columns[c].type = QMetaType::fromType<QByteArray>(); break;
                default: break;
                }
            }
            if (!m_columns[c].type.isValid())
                m_columns[c].type = QMetaType::fromType<QString>();
        }
        m_changes = -1;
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
        if (!m_onRow)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        m_onRow = false;
        if (rc != SQLITE_DONE)
            setLastError(QSqlError(QString(), engineText(connection()), QSqlError::StatementError,
                                   QString::number(rc)));
        sqlite3_reset(m_stmt);
        return false;
    }

    bool fetchNext() override
    {
        if (!m_streaming)
            return fetch(at() + 1);
        if (at() == QSql::AfterLastRow || !m_lastRow.isEmpty())
            return false;
        // The first row was reached at execution.
        if (at() == QSql::BeforeFirstRow ? m_onRow : stepStreaming()) {
            setAt(at() == QSql::BeforeFirstRow ? 0 : at() + 1);
            return true;
        }
        setAt(QSql::AfterLastRow);
        return false;
    }

    bool fetch(int i) override
    {
        if (m_streaming) {
            if (i == at())
                return i >= 0;
            return i == (at() == QSql::BeforeFirstRow ? 0 : at() + 1) && fetchNext();
        }
        if (i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override
    {
        if (m_streaming)
            return at() == QSql::BeforeFirstRow ? fetchNext() : at() == 0;
        return fetch(0);
    }
    bool fetchLast() override
    {
        if (!m_streaming)
            return fetch(int(m_rows.size()) - 1);
        // Walks to the end, keeping only the values of the row it ends on.
        if (at() == QSql::AfterLastRow || !m_lastRow.isEmpty())
            return !m_lastRow.isEmpty();
        int row = at();
        if (row == QSql::BeforeFirstRow) {
            if (!m_onRow) {
                setAt(QSql::AfterLastRow);
                return false;
            }
            row = 0;
        }
        for (;;) {
            QVariantList values;
            values.reserve(m_columns.size());
            for (int c = 0; c < m_columns.size(); ++c)
                values.append(columnValue(c));
            if (!stepStreaming()) {
                if (lastError().isValid()) {
                    setAt(QSql::AfterLastRow);
                    return false;
                }
                m_lastRow = std::move(values);
                setAt(row);
                return true;
            }
            ++row;
        }
    }

    int size() override { return isSelect() && !m_streaming ? int(m_rows.size()) : -1; }
    int numRowsAffected() override { return m_changes; }

    QSqlRecord record() const override
    {
        QSqlRecord rec;
        for (const Column &c : m_columns)
            rec.append(QSqlField(c.name, c.type, c.table));
        return rec;
    }

    QVariant lastInsertId() const override
    {
        return m_lastInsertId > 0 ? QVariant(qlonglong(m_lastInsertId)) : QVariant();
    }

    QVariant handle() const override
    {
        return QVariant::fromValue(static_cast<void *>(m_stmt));
    }

    void detachFromResultSet() override
    {
        if (m_stmt)
            sqlite3_reset(m_stmt);
        m_onRow = false;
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
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }

    void clearResults()
    {
        m_streaming = false;
        m_onRow = false;
        m_lastRow.clear();
        m_rows.clear();
        m_columns.clear();
        m_changes = -1;
        setAt(QSql::BeforeFirstRow);
        setActive(false);
    }

    bool bindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // A null pointer would bind SQL NULL.
        return sqlite3_bind_text(m_stmt, index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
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
            return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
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
            return sqlite3_bind_int64(m_stmt, index, v.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(m_stmt, index, v.toDouble()) == SQLITE_OK;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (!d.isValid())
                return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
            return bindText(index, d.toString(QStringLiteral("yyyy-MM-dd")));
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            if (!t.isValid())
                return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
            return bindText(index, t.toString(QStringLiteral("HH:mm")));
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT)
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
        const QMetaType declared = m_columns.at(c).type;
        const int storage = sqlite3_column_type(m_stmt, c);
        if (storage == SQLITE_NULL)
            return QVariant(declared.isValid() ? declared : QMetaType::fromType<QString>());

        auto text = [&] {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c)),
                                     sqlite3_column_bytes(m_stmt, c));
        };
        // Dates ("yyyy-MM-dd") and times ("HH:mm", also "HH:mm:ss") are read digit by digit:
        // parsing with a format string costs more than the rest of reading a row.
        const bool isDate = declared == QMetaType::fromType<QDate>();
        if (isDate || declared == QMetaType::fromType<QTime>()) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
            const int n = sqlite3_column_bytes(m_stmt, c);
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
                return QVariant(double(sqlite3_column_int64(m_stmt, c)));
            return QVariant(qlonglong(sqlite3_column_int64(m_stmt, c)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, c));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, c)),
                                       sqlite3_column_bytes(m_stmt, c)));
        default:
            return QVariant(text());
        }
    }

    sqlite3_stmt *m_stmt = nullptr;
    QVector<Column> m_columns;
    QVector<QVariantList> m_rows;
    bool m_streaming = false;  // forward-only: rows come from the statement, nothing is buffered
    bool m_onRow = false;      // the statement stands on a row not yet passed
    QVariantList m_lastRow;    // a streaming query moved to its last row keeps that row's values
    int m_changes = -1;
    sqlite3_int64 m_lastInsertId = 0;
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
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    const QString text = message ? QString::fromUtf8(message) : engineText(m_db);
    sqlite3_free(message);
    setLastError(QSqlError(QString(), text, type, QString::number(sqlite3_extended_errcode(m_db))));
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
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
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
    const int rc = sqlite3_open_v2(db.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        return refuse(QStringLiteral("データベースファイルを開けません: %1\n%2").arg(db, engineText(m_db)), rc);
    // Extended codes tell, for instance, a failed write from a failed read.
    sqlite3_extended_result_codes(m_db, 1);

    // The plain SQLite library would accept the key silently and write an unencrypted file.
    sqlite3_stmt *stmt = nullptr;
    bool encrypted = false;
    if (sqlite3_prepare_v2(m_db, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK)
        encrypted = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (!encrypted)
        return refuse(QStringLiteral("暗号化に対応したデータベースエンジンが読み込まれていません。"));

    const QByteArray key = password.toUtf8();
    if (sqlite3_key(m_db, key.constData(), int(key.size())) != SQLITE_OK)
        return refuse(QStringLiteral("データベースファイルを開けません: %1").arg(db));

    // Another copy may be writing right now: wait for it already at the first read, so that a
    // busy file is neither taken for a wrong password nor left unopened.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);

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

    m_path = db;
    m_key = key;
    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::setCancelFlag(const std::atomic<bool> *flag)
{
    if (!m_db)
        return;
    if (!flag) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    // About every ten thousand engine steps: well under a millisecond apart.
    sqlite3_progress_handler(
        m_db, 10000,
        [](void *f) -> int { return static_cast<const std::atomic<bool> *>(f)->load() ? 1 : 0; },
        const_cast<std::atomic<bool> *>(flag));
}

bool SqlCipherDriver::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqlCipherDriver::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
    m_key.fill('\0');
    m_key.clear();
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
    return isOpen() && execSimple("BEGIN", QSqlError::TransactionError);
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
    if (sqlite3_get_autocommit(m_db))
        return true;
    return execSimple("ROLLBACK", QSqlError::TransactionError);
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList out;
    if (!m_db || !(type & QSql::Tables))
        return out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db,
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
    if (!m_db)
        return rec;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = "PRAGMA table_info(" + escapeIdentifier(tableName, TableName).toUtf8() + ")";
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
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
    return m_db ? sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

QVariant SqlCipherDriver::handle() const
{
    return QVariant::fromValue(static_cast<void *>(m_db));
}
