#include "app/command_line.h"

#include "app/terminal_output.h"
#include "app/backup_command.h"
#include "app/database_upgrade.h"
#include "app/demo_command.h"
#include "app/password_change.h"
#include "app/print_test_command.h"
#include "app/web_commands.h"

#include "db/database_copy.h"
#include "db/schema.h"
#include "search/search_index_store.h"
#include "spreadsheet/attendance_template.h"
#include "db/db.h"
#include "db/program_paths.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <unistd.h>

#ifndef SITELOG_VERSION
#define SITELOG_VERSION "0"
#endif

namespace {

using terminal::err;
using terminal::out;

// A server that wants a password none of the settings gives: asked on the terminal without echo.
// False (after saying so) when it cannot be asked.
bool completeServerPassword(DbSettings &settings)
{
    if (!serverWantsPassword(settings))
        return true;
    if (!::isatty(STDIN_FILENO)) {
        err(QStringLiteral("データベースサーバーのパスワードがありません: %1\n%2\n").arg(settings.displayName(), passwordRuleText()));
        return false;
    }
    QString answer;
    if (!askPasswordOnTerminal(QStringLiteral("%1 のパスワード: ").arg(settings.displayName()), &answer) || answer.isEmpty())
        return false;
    settings.password = answer;
    return true;
}

int initDatabase(const QStringList &)
{
    DbSettings settings;
    try {
        settings = settingsInUse();
        if (!completeServerPassword(settings))
            return 1;
        DataModule::createDatabase(settings);
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    out(QStringLiteral("データベースを作成しました: %1\n")
            .arg(settings.engine == DbEngine::SqlCipher ? QDir::toNativeSeparators(settings.path)
                                                         : settings.displayName()));
    return 0;
}

// Writes the sample template of the attendance sheet, so 出面出力 can be tried at once.
int attendanceTemplateOption(const QStringList &arguments)
{
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1String("--"))) {
        err(QStringLiteral("使い方: sitelog --attendance-template ファイル.xlsx\n"));
        return 2;
    }
    QString path = arguments.first();
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QString error;
    if (!writeSampleAttendanceTemplate(path, &error)) {
        err(error + QLatin1Char('\n'));
        return 1;
    }
    out(QStringLiteral("出面表のひな形を作成しました: %1\n")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    return 0;
}

// Brings a database made by an earlier version up to date: the indexes and tables this version
// adds. On a server it is run by the tables' owner, since the office PCs' role may not create them.
int upgradeDatabase(const QStringList &)
{
    try {
        DbSettings settings = settingsInUse();
        if (!completeServerPassword(settings))
            return 1;
        DataModule module(settings, QStringLiteral("upgrade"));
        // The steps are told by the routine below, which also says why a database cannot take them.
        module.setSchemaUpgrade([](const QSqlDatabase &) {});
        module.open();
        const int written =
            upgradeOpenDatabase(module, [](const QString &line) { out(line + QLatin1Char('\n')); });
        out(QStringLiteral("データベースをこのバージョンの形にしました（日報検索の索引に %1 件を追加）: %2\n")
                .arg(written)
                .arg(settings.engine == DbEngine::SqlCipher ? QDir::toNativeSeparators(settings.path) : settings.displayName()));
        return 0;
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
}

// A file's password is SITELOG_DB_PASSWORD (or the default); a server's comes from libpq's own
// PGPASSWORD or ~/.pgpass, or is asked on the terminal, so the two ends of a copy can have
// different passwords.
DbSettings copyEnd(const QString &location)
{
    const DbSettings file = settingsInUse();
    const bool server = location.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive);
    return DbSettings::fromLocation(location, server ? QString()
                                                     : (file.engine == DbEngine::SqlCipher ? file.password : QString()));
}

int copyDb(const QStringList &arguments)
{
    if (arguments.size() != 2) {
        err(QStringLiteral("使い方: sitelog --copy-db コピー元 コピー先（ファイルのパスか postgresql://...）\n"));
        return 2;
    }
    try {
        DbSettings from = copyEnd(arguments.at(0));
        DbSettings to = copyEnd(arguments.at(1));
        if (!completeServerPassword(from) || !completeServerPassword(to))
            return 1;
        // One line per table with its count when it is done. Interim counts only on a terminal, as
        // one line that is written over; a log (a file, a pipe) gets the finished tables alone.
        const bool terminal = ::isatty(STDERR_FILENO);
        copyDatabase(from, to, [terminal](const QString &table, qint64 rows, bool done) {
            if (done)
                err(QStringLiteral("%1%2: %3 行\n").arg(terminal ? QStringLiteral("\r\033[K") : QString(), table).arg(rows));
            else if (terminal)
                err(QStringLiteral("\r\033[K%1: %2 行…").arg(table).arg(rows));
        });
        out(QStringLiteral("コピーしました: %1 → %2\n").arg(from.displayName(), to.displayName()));
        // The report search's index is not copied: the copy gets it (and, on a server database
        // that had older tables, the tables of this version) now, so its searches and the phone
        // page's saves work at once.
        DataModule target(to, QStringLiteral("copy_target"));
        target.setSchemaUpgrade([](const QSqlDatabase &) {});
        target.open();
        if (databaseUpgradeNeeded(target.db())) {
            try {
                upgradeOpenDatabase(target, [](const QString &line) { err(line + QLatin1Char('\n')); });
            } catch (const DbError &e) {
                err(QStringLiteral("コピー先の日報検索の索引を作成できませんでした（コピーした行はそのままです）。"
                                   "コピー先の表の所有者で sitelog --upgrade-db を実行してください。\n")
                    + e.text() + QLatin1Char('\n'));
                return 1;
            }
        }
        return 0;
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
}

// Columns a text takes in a terminal: Japanese characters take two.
int terminalWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
            || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
            || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

// --help and --version are answered before the table; they appear in the help all the same.
const char *const HelpName = "--help";
const char *const VersionName = "--version";

}  // namespace

const QList<CommandLineOption> &commandLineOptions()
{
    // One line per option.
    static const QList<CommandLineOption> options = {
        {"--init-db", "", "設定の場所に新しい空のデータベースを作成します（既にあるものは上書きしません）",
         initDatabase},
        {"--upgrade-db", "",
         "以前のバージョンのデータベースに、このバージョンの表と索引を加えます（サーバーでは表の所有者で実行）",
         upgradeDatabase},
        {"--copy-db", "コピー元 コピー先",
         "一つのデータベースの全行を、新しいか空のもう一つへコピーします（ファイルのパスか postgresql://...）",
         copyDb},
        {"--backup", "[ファイル]",
         "データベースファイルの確認済みのコピーを作成します（既定: データベースの横の backup フォルダ）",
         backupOption},
        {"--change-password", "",
         "データベースファイルを新しいパスワードで暗号化し直します（先にバックアップ。パスワードは端末で2回尋ねま"
         "す）",
         changePasswordOption},
        {"--demo-db", "[--years 年数] [--sites 現場数]",
         "サンプルデータ入りの新しいデータベースを設定の場所に作成します（既定: "
         "1年分、3現場。既にあるものは上書きしません）",
         demoDbOption},
        {"--attendance-template", "ファイル.xlsx",
         "出面出力で使える出面表のひな形を書き出します（既にあるものは上書きしません）", attendanceTemplateOption},
        {"--print-test", "ファイル.pdf",
         "印刷の書体で1ページの PDF を書き出します（画面なしで印刷とフォントを確かめるため）", printTestOption,
         true},
        {"--serve", "[--port 番号] [--host アドレス] [--cert 証明書 --key 秘密鍵]",
         "現場のスマートフォン用の日報ページを HTTPS で提供します（既定: ポート "
         "8443、初回に自己署名の証明書を作成）",
         serveOption},
        {"--add-user", "ユーザー名", "現場用ページのユーザーを作成します（パスワードは端末で2回尋ねます）",
         addUserOption},
        {"--remove-user", "ユーザー名", "現場用ページのユーザーを削除します", removeUserOption},
        {"--list-users", "", "現場用ページのユーザーを一覧表示します", listUsersOption},
    };
    return options;
}

QString versionText()
{
    return QStringLiteral("sitelog（工事日報管理） %1\n").arg(QLatin1String(SITELOG_VERSION));
}

DbSettings settingsInUse()
{
    return DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());
}

// The installed program makes its default database itself on the first start with windows.
bool firstStartCreates(const DbSettings &settings)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    return qEnvironmentVariableIsEmpty("SITELOG_DB") && ProgramPaths::runsInstalled(exeDir)
        && settings.path == ProgramPaths::defaultDatabasePath(exeDir);
}

QString helpText()
{
    QString text = QStringLiteral(
        "使い方: sitelog [オプション]\n"
        "\n"
        "工事日報管理。オプションなしで起動すると画面が開きます（デスクトップのセッションが必要です）。\n"
        "オプションを付けると画面を開かずにその処理だけを行い、終了します。\n"
        "\n"
        "オプション:\n");
    QList<QPair<QString, QString>> lines;
    for (const CommandLineOption &o : commandLineOptions()) {
        QString name = QLatin1String(o.name);
        if (*o.argument)
            name += QLatin1Char(' ') + QString::fromUtf8(o.argument);
        lines.append({name, QString::fromUtf8(o.help)});
    }
    lines.append({QStringLiteral("--help, -h"), QStringLiteral("この説明を表示します")});
    lines.append({QStringLiteral("--version, -v"), QStringLiteral("バージョンを表示します")});
    int width = 0;
    for (const auto &l : lines)
        width = qMax(width, terminalWidth(l.first));
    for (const auto &l : lines)
        text += QStringLiteral("  ") + l.first + QString(width + 2 - terminalWidth(l.first), QLatin1Char(' '))
            + l.second + QLatin1Char('\n');

    text += QStringLiteral(
        "\n"
        "設定（環境変数）:\n"
        "  SITELOG_DB           データベースファイルのパス、または postgresql://ユーザー@ホスト/データベース名\n"
        "                       （既定: インストールしたプログラムは ~/.local/share/sitelog/Sitelog_DB.db、\n"
        "                        ビルドしたフォルダから起動したときは実行ファイルのフォルダの DB/Sitelog_DB.db）\n"
        "  SITELOG_DB_PASSWORD  データベースのパスワード（既定のパスワードがあります。値は表示しません）\n"
        "\n");
    const bool pathSet = !qEnvironmentVariableIsEmpty("SITELOG_DB");
    const bool passwordSet = qEnvironmentVariableIsSet("SITELOG_DB_PASSWORD");
    try {
        const DbSettings settings = settingsInUse();
        QString where;
        if (settings.engine == DbEngine::SqlCipher)
            where = QStringLiteral("%1（%2、%3）")
                        .arg(QDir::toNativeSeparators(settings.path),
                             pathSet ? QStringLiteral("SITELOG_DB で指定") : QStringLiteral("既定の場所"),
                             QFileInfo::exists(settings.path) ? QStringLiteral("ファイルあり")
                             : firstStartCreates(settings) ? QStringLiteral("ファイルなし。最初の起動で作成します")
                                                           : QStringLiteral("ファイルなし。--init-db で作成します"));
        else
            where = QStringLiteral("%1（SITELOG_DB で指定したサーバー）").arg(settings.displayName());
        text += QStringLiteral("使用するデータベース: %1\n").arg(where);
    } catch (const DbError &e) {
        text += QStringLiteral("使用するデータベース: SITELOG_DB を読めません: %1\n").arg(e.text());
    }
    text += QStringLiteral("パスワード: %1\n")
                .arg(passwordSet ? QStringLiteral("SITELOG_DB_PASSWORD で指定") : QStringLiteral("既定"));
    return text;
}

std::optional<int> runCommandLine(int argc, char **argv)
{
    // Find the first option of ours; everything else (Qt's own -platform, -style ...) is left
    // to the window system when no option of ours is given.
    int at = -1;
    for (int i = 1; i < argc && at < 0; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--")) || arg == QLatin1String("-h") || arg == QLatin1String("-v"))
            at = i;
    }
    if (at < 0)
        return std::nullopt;

    const QString name = QString::fromLocal8Bit(argv[at]);
    const CommandLineOption *option = nullptr;
    for (const CommandLineOption &o : commandLineOptions())
        if (name == QLatin1String(o.name))
            option = &o;
    // Options need no display: a core application gives the executable's folder; one that draws
    // text gets a GUI application, on the offscreen platform when no display is named.
    std::unique_ptr<QCoreApplication> core;
    if (option && option->drawsText) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        core = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        core = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList rest;
    for (int i = at + 1; i < argc; ++i)
        rest << QString::fromLocal8Bit(argv[i]);

    if (name == QLatin1String(HelpName) || name == QLatin1String("-h")) {
        out(helpText());
        return 0;
    }
    if (name == QLatin1String(VersionName) || name == QLatin1String("-v")) {
        out(versionText());
        return 0;
    }
    if (option)
        return option->run(rest);
    err(QStringLiteral("知らないオプションです: %1\nsitelog --help で使えるオプションを表示します。\n").arg(name));
    return 2;
}

bool displayAvailable()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        err(QStringLiteral("画面を開けません。sitelog はデスクトップのセッションの中で起動してください。\n"
                           "（画面なしで使えるオプションは sitelog --help で表示します。）\n"));
        return false;
    }
#endif
    return true;
}
