#include "db/data_module.h"

#include "db/db.h"
#include "db/dialect.h"
#include "db/program_paths.h"
#include "db/schema.h"
#include "db/second_connection.h"
#include "db/sqlcipher_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <sys/stat.h>

namespace {
// The password the site offices' database files were made with; a setting, not a secret of the code.
constexpr const char *DefaultPassword = "KTB7390";

QString openErrorText(const QSqlDatabase &db)
{
    const QSqlError e = db.lastError();
    return e.driverText().isEmpty() ? e.databaseText() : e.driverText();
}

DbFailure openErrorKind(const QSqlDatabase &db)
{
    bool ok = false;
    const int code = db.lastError().nativeErrorCode().toInt(&ok);
    return ok ? failureFromEngineCode(code) : DbFailure::Other;
}

// Whether a new file can be made in `folder` (the engine writes its journal there).
bool folderWritable(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".sitelog_write_check_XXXXXX")));
    return probe.open();
}

// A failure of the file itself, naming the file and, when there is one, the engine's text.
DbError fileError(DbFailure kind, const QString &path, const QString &detail = QString())
{
    QString text = failureExplanation(kind) + QStringLiteral("\nファイル: ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral("\n詳細: ") + detail;
    return DbError::ofKind(kind, text);
}
}  // namespace

QString passwordRuleText()
{
    return QStringLiteral("パスワードの渡し方: 暗号化したファイルのパスワードは SITELOG_DB_PASSWORD（なければ既定のもの）。"
                          "サーバーのパスワードは PGPASSWORD か ~/.pgpass（SITELOG_DB で指定したサーバーには "
                          "SITELOG_DB_PASSWORD も使えます）。どれにもないときは、コマンドは端末で尋ねます。");
}

QString serverApplicationName()
{
    // libpq takes the option unquoted here: keep to letters, digits and a few marks, and to the
    // server's limit of 63 bytes.
    QString host;
    for (const QChar c : QSysInfo::machineHostName())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            host += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            host += c;
    return (QStringLiteral("sitelog@") + (host.isEmpty() ? QStringLiteral("unknown") : host)).left(63);
}

static bool isServerAddress(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

DbSettings DbSettings::fromEnvironment(const QString &exeDir)
{
    const QString location = qEnvironmentVariable("SITELOG_DB");
    const bool passwordSet = qEnvironmentVariableIsSet("SITELOG_DB_PASSWORD");
    const QString password = qEnvironmentVariable("SITELOG_DB_PASSWORD");
    if (location.isEmpty()) {
        DbSettings s;
        s.path = ProgramPaths::defaultDatabasePath(exeDir);
        s.password = passwordSet ? password : QString::fromLatin1(DefaultPassword);
        return s;
    }
    if (isServerAddress(location))
        return fromLocation(location, password);
    return fromLocation(location, passwordSet ? password : QString::fromLatin1(DefaultPassword));
}

DbSettings DbSettings::fromLocation(const QString &location, const QString &password)
{
    DbSettings s;
    s.password = password;
    if (!isServerAddress(location)) {
        s.path = location;
        return s;
    }
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid())
        throw DbError(QStringLiteral("データベースの接続先を読めません（postgresql://ユーザー@ホスト:ポート/データベース名 の形で指定してください）。"));
    if (!url.password().isEmpty())
        throw DbError(QStringLiteral("接続先のアドレスにパスワードを書かないでください。\n") + passwordRuleText());
    s.engine = DbEngine::Postgres;
    s.user = url.userName(QUrl::FullyDecoded);
    s.host = url.host(QUrl::FullyDecoded);
    s.port = url.port(-1);
    s.databaseName = url.path(QUrl::FullyDecoded).mid(1);
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("host"))
            s.host = item.second;  // a socket folder, as libpq takes it
        else if (item.first == QLatin1String("port"))
            s.port = item.second.toInt();
        else if (item.first == QLatin1String("password"))
            throw DbError(QStringLiteral("接続先のアドレスにパスワードを書かないでください。\n") + passwordRuleText());
        else
            options << item.first + QLatin1Char('=') + item.second;  // sslmode, connect_timeout, ...
    }
    if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
        options << QStringLiteral("connect_timeout=10");
    // A server that stops answering (a dead network, a machine switched off) is noticed instead of
    // waited for without end: the system asks the server after 10 s of silence, every 5 s, and
    // gives up after 3 unanswered asks; data sent and not acknowledged for 30 s ends the connection.
    // The connection then counts as lost (reconnected, the save run again when nothing was stored).
    for (const auto &[name, value] :
         {std::pair{"keepalives", "1"}, std::pair{"keepalives_idle", "10"}, std::pair{"keepalives_interval", "5"},
          std::pair{"keepalives_count", "3"}, std::pair{"tcp_user_timeout", "30000"}})
        if (!query.hasQueryItem(QLatin1String(name)))
            options << QLatin1String(name) + QLatin1Char('=') + QLatin1String(value);
    // The server compiles a statement it prices high into machine code first (JIT), which costs
    // tens of milliseconds each time; the program's statements are index reads that take less than
    // that, and their prices run high exactly where the server misjudges how few rows a condition
    // leaves (the duplicate check's day totals over the limit). A statement that runs longer than
    // StatementTimeoutMs (one stuck behind a lock, a server short of everything) ends with an
    // error rather than hold the window; the long work of the commands lifts it
    // (liftStatementTimeout).
    if (!query.hasQueryItem(QStringLiteral("options")))
        options << QStringLiteral("options='-cjit=off -cstatement_timeout=%1'").arg(StatementTimeoutMs);
    // The server's list of connections (pg_stat_activity) then says which PC holds each one.
    if (!query.hasQueryItem(QStringLiteral("application_name")))
        options << QStringLiteral("application_name=") + serverApplicationName();
    s.connectOptions = options.join(QLatin1Char(';'));
    if (s.databaseName.isEmpty())
        throw DbError(QStringLiteral("接続先のアドレスにデータベース名がありません（postgresql://ユーザー@ホスト:ポート/データベース名）。"));
    return s;
}

QString DbSettings::displayName() const
{
    if (engine == DbEngine::SqlCipher)
        return path;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    if (!host.startsWith(QLatin1Char('/')))
        url.setHost(host);
    if (port > 0)
        url.setPort(port);
    url.setPath(QLatin1Char('/') + databaseName);
    QString text = url.toString();
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral("?host=") + host;
    return text;
}

QSqlDatabase addConnection(const DbSettings &settings, const QString &name)
{
    if (settings.engine == DbEngine::SqlCipher) {
        SqlCipherDriver::registerDriver();
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipherDriver::Name), name);
        db.setDatabaseName(settings.path);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    db.setUserName(settings.user);
    db.setDatabaseName(settings.databaseName);
    db.setConnectOptions(settings.connectOptions);
    return db;
}

namespace {
// Opens a server connection, with a message that says what went wrong in the user's words.
bool openServer(QSqlDatabase &db, const DbSettings &settings, QString &failure)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        failure = QStringLiteral("PostgreSQL に接続する部品（Qt の QPSQL ドライバー、パッケージ libqt6sql6-psql）がありません。");
        return false;
    }
    db.setPassword(settings.password);
    const bool ok = db.open();
    db.setPassword(QString());
    if (ok)
        return true;
    const QString engineText = db.lastError().databaseText().trimmed();
    QString what;
    if (engineText.contains(QLatin1String("password authentication failed"))
        || engineText.contains(QLatin1String("no password supplied")))
        what = QStringLiteral("データベースサーバーのユーザー名かパスワードが違います。");
    else if (engineText.contains(QLatin1String("does not exist")))
        what = QStringLiteral("データベースサーバーに指定のデータベースかユーザーがありません。");
    else
        what = QStringLiteral("データベースサーバーに接続できません。サーバーが動いているか、接続先が正しいか確かめてください。");
    failure = what + QStringLiteral("\n接続先: ") + settings.displayName() + QStringLiteral("\n詳細: ") + engineText;
    return false;
}
}  // namespace

namespace {
// The server's refusals while the tables are created, told in the office's words: the text type
// that ignores letter case comes from the citext extension, which not every role may add.
QString explainedSchemaFailure(const QString &engineText, const DbSettings &settings)
{
    const QString detail =
        QStringLiteral("\n接続先: ") + settings.displayName() + QStringLiteral("\n詳細: ") + engineText.trimmed();
    if (engineText.contains(QLatin1String("citext"), Qt::CaseInsensitive)
        && (engineText.contains(QLatin1String("permission denied"), Qt::CaseInsensitive)
            || engineText.contains(QLatin1String("must be"), Qt::CaseInsensitive)))
        return QStringLiteral(
                   "ユーザー「%1」には、データベース「%2」に citext "
                   "拡張機能（英字の大文字・小文字を区別しない文字列の型）を"
                   "追加する権限がありません。\n"
                   "必要な権限は、そのデータベースの CREATE 権限です（データベースの所有者は持っています）。"
                   "データベースの所有者かスーパーユーザーが一度 psql で「CREATE EXTENSION citext;」を実行するか、"
                   "「GRANT CREATE ON DATABASE %2 TO %1;」で権限を与えてから、もう一度 --init-db "
                   "を実行してください。"
                   "何も作成していません。")
                   .arg(settings.user, settings.databaseName)
               + detail;
    if (engineText.contains(QLatin1String("citext.control"), Qt::CaseInsensitive))
        return QStringLiteral(
                   "データベースサーバーに citext 拡張機能がインストールされていません（Debian ではパッケージ "
                   "postgresql-contrib、PostgreSQL 15 以降は postgresql "
                   "本体に含まれます）。サーバーに入れてから、もう一度 "
                   "--init-db を実行してください。何も作成していません。")
               + detail;
    if (engineText.contains(QLatin1String("permission denied"), Qt::CaseInsensitive))
        return QStringLiteral("ユーザー「%1」には、データベース「%"
                              "2」に表を作成する権限がありません。データベースの所有者のユーザーで "
                              "--init-db を実行してください。何も作成していません。")
                   .arg(settings.user, settings.databaseName)
               + detail;
    return engineText;
}
}  // namespace

DataModule::DataModule(DbSettings settings, QString connectionName)
    : settings_(std::move(settings)), connectionName_(std::move(connectionName))
{
    addConnection(settings_, connectionName_);
}

DataModule::~DataModule()
{
    SecondConnection::forgetServerPassword(connectionName_);
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

void DataModule::open()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (db.isOpen())
        return;
    if (settings_.engine == DbEngine::Postgres) {
        QString failure;
        if (!openServer(db, settings_, failure))
            throw DbError(failure);
        bool ready = false;
        try {
            ready = hasProgramTables(db);
        } catch (const DbError &) {
            db.close();
            throw;
        }
        if (!ready) {
            db.close();
            throw DbError(QStringLiteral("接続先のデータベースに工事日報管理の表がありません。sitelog --init-db で作成してください。\n接続先: ")
                          + settings_.displayName());
        }
        // Long searches log in a second time from a worker thread.
        SecondConnection::rememberServerPassword(connectionName_, settings_.password);
        try {
            upgrade_ ? upgrade_(db) : upgradeSchema(db);
        } catch (const DbError &) {
            // A user who may not create indexes still works, only the searches are slower.
        }
        return;
    }
    notice_.clear();
    const QFileInfo info(settings_.path);
    // An empty file would open as an empty database: say what it is instead.
    if (info.isFile() && info.size() == 0)
        throw fileError(DbFailure::EmptyFile, settings_.path);

    db.setDatabaseName(settings_.path);
    db.setPassword(settings_.password);
    db.setConnectOptions(QStringLiteral("%1=%2").arg(QString::fromLatin1(SqlCipherDriver::BusyTimeoutOption))
                             .arg(settings_.busyTimeoutMs));
    const bool ok = db.open();
    // Keep the password in memory only while the connection is opened.
    db.setPassword(QString());
    if (!ok)
        throw DbError::ofKind(openErrorKind(db), openErrorText(db));

    // A database of another program, or an empty one, is refused before anything reads or
    // writes the missing tables.
    QStringList tables;
    try {
        QSqlQuery q = runQuery(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            tables << q.value(0).toString();
    } catch (const DbError &e) {
        db.close();
        throw DbError::ofKind(e.kind(), e.text() + QStringLiteral("\nファイル: ") + settings_.path);
    }
    QStringList missing;
    for (const QString &table : programTables())
        if (!tables.contains(table, Qt::CaseInsensitive))
            missing << table;
    if (!missing.isEmpty()) {
        db.close();
        throw fileError(DbFailure::NotProgramDatabase, settings_.path,
                        QStringLiteral("no such table: ") + missing.join(QStringLiteral(", ")));
    }

    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    if ((driver && driver->isReadOnly()) || !folderWritable(info.absolutePath()))
        notice_ = failureExplanation(DbFailure::ReadOnly) + QStringLiteral("\n登録・修正・削除はできません。")
                   + QStringLiteral("\nファイル: ") + settings_.path;

    // Files made by an earlier version get the indexes the searches use now.
    if (notice_.isEmpty()) {
        try {
            upgrade_ ? upgrade_(db) : upgradeSchema(db);
        } catch (const DbError &) {
            // A busy file still works, only the searches are slower until the next start.
        }
    }
}

bool DataModule::isOpen() const
{
    return QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDatabase DataModule::db() const
{
    return QSqlDatabase::database(connectionName_, false);
}

void DataModule::createDatabase(const DbSettings &settings)
{
    if (settings.engine == DbEngine::Postgres) {
        const QString name = QStringLiteral("create_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString failure;
        {
            QSqlDatabase db = addConnection(settings, name);
            if (openServer(db, settings, failure)) {
                try {
                    if (hasProgramTables(db))
                        failure = QStringLiteral("接続先のデータベースにはすでに工事日報管理の表があります。作り直しません: ")
                            + settings.displayName();
                    else {
                        createSchema(db);  // one transaction: all tables or none
                        // The server gathers its statistics on its own only once enough rows
                        // have changed; a database filled right after (by hand or by an import)
                        // starts from these figures.
                        updateStatistics(db);
                    }
                } catch (const DbError &e) {
                    failure = explainedSchemaFailure(e.text(), settings);
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        if (!failure.isEmpty())
            throw DbError(failure);
        return;
    }
    SqlCipherDriver::registerDriver();
    const QFileInfo info(settings.path);
    if (info.exists())
        throw DbError(QStringLiteral("データベースファイルはすでにあります。上書きしません: %1").arg(settings.path));
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(QStringLiteral("フォルダを作成できません: %1").arg(info.absolutePath()));

    const QString name = QStringLiteral("create_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    // The file holds a company's records: readable and writable by its owner only, from the
    // moment it exists (the engine gives its journal the same permissions).
    const mode_t previousMask = ::umask(077);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipherDriver::Name), name);
        db.setDatabaseName(settings.path);
        db.setPassword(settings.password);
        db.setConnectOptions(QString::fromLatin1(SqlCipherDriver::CreateOption));
        if (!db.open()) {
            failure = openErrorText(db);
        } else {
            try {
                createSchema(db);
            } catch (const DbError &e) {
                failure = e.text();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    ::umask(previousMask);
    if (failure.isEmpty() && !QFile::setPermissions(settings.path, QFile::ReadOwner | QFile::WriteOwner))
        failure = QStringLiteral("データベースファイルの権限を設定できません: %1").arg(settings.path);
    if (!failure.isEmpty()) {
        // No half-made database file is left behind.
        QFile::remove(settings.path);
        throw DbError(failure);
    }
}

void liftStatementTimeout(const QSqlDatabase &db)
{
    if (engineOf(db) == DbEngine::Postgres)
        runQuery(db, QStringLiteral("SET LOCAL statement_timeout = 0"));
}

bool serverWantsPassword(const DbSettings &settings)
{
    if (settings.engine != DbEngine::Postgres || !settings.password.isEmpty())
        return false;
    const QString name = QStringLiteral("password_probe_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool wants = false;
    {
        QSqlDatabase db = addConnection(settings, name);
        if (db.open())
            db.close();
        else
            wants = db.lastError().databaseText().contains(QLatin1String("no password supplied"));
    }
    QSqlDatabase::removeDatabase(name);
    return wants;
}
