#include "app/command_line.h"

#include "db/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#ifndef SITELOG_VERSION
#define SITELOG_VERSION "0"
#endif

namespace {

void out(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

int initDatabase(const DbSettings &settings, const QStringList &)
{
    try {
        DataModule::createDatabase(settings);
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    out(QStringLiteral("データベースを作成しました: %1\n").arg(QDir::toNativeSeparators(settings.path)));
    return 0;
}

// --help and --version are answered before the table; they appear in the help all the same.
const char *const HelpName = "--help";
const char *const VersionName = "--version";

}  // namespace

const QList<CommandLineOption> &commandLineOptions()
{
    // One line per option.
    static const QList<CommandLineOption> options = {
        {"--init-db", "", "設定のパスに新しい空のデータベースを作成します（既にあるファイルは上書きしません）", initDatabase},
    };
    return options;
}

QString versionText()
{
    return QStringLiteral("sitelog（工事日報管理） %1\n").arg(QLatin1String(SITELOG_VERSION));
}

QString helpText(const DbSettings &settings)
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
        width = qMax(width, int(l.first.size()));
    for (const auto &l : lines)
        text += QStringLiteral("  ") + l.first.leftJustified(width + 2) + l.second + QLatin1Char('\n');

    const QString path = QDir::toNativeSeparators(settings.path);
    const bool pathSet = !qEnvironmentVariableIsEmpty("SITELOG_DB");
    const bool passwordSet = qEnvironmentVariableIsSet("SITELOG_DB_PASSWORD");
    text += QStringLiteral(
        "\n"
        "設定（環境変数）:\n"
        "  SITELOG_DB           データベースファイルのパス（既定: 実行ファイルのフォルダの DB/Sitelog_DB.db）\n"
        "  SITELOG_DB_PASSWORD  データベースのパスワード（既定のパスワードがあります。値は表示しません）\n"
        "\n"
        "使用するデータベース: %1（%2、%3）\n"
        "パスワード: %4\n")
                .arg(path,
                     pathSet ? QStringLiteral("SITELOG_DB で指定") : QStringLiteral("既定の場所"),
                     QFileInfo::exists(settings.path) ? QStringLiteral("ファイルあり")
                                                      : QStringLiteral("ファイルなし。--init-db で作成します"),
                     passwordSet ? QStringLiteral("SITELOG_DB_PASSWORD で指定") : QStringLiteral("既定"));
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

    // Options need no display: a core application gives the executable's folder.
    QCoreApplication core(argc, argv);
    const DbSettings settings = DbSettings::fromEnvironment(QCoreApplication::applicationDirPath());
    const QString name = QString::fromLocal8Bit(argv[at]);
    QStringList rest;
    for (int i = at + 1; i < argc; ++i)
        rest << QString::fromLocal8Bit(argv[i]);

    if (name == QLatin1String(HelpName) || name == QLatin1String("-h")) {
        out(helpText(settings));
        return 0;
    }
    if (name == QLatin1String(VersionName) || name == QLatin1String("-v")) {
        out(versionText());
        return 0;
    }
    for (const CommandLineOption &o : commandLineOptions())
        if (name == QLatin1String(o.name))
            return o.run(settings, rest);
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
