#include "app/password_change.h"

#include "app/backup_command.h"

#include "common/clock.h"
#include "db/backup.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/rekey.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
// One line of standard input without its line end; false at the end of input.
bool readLine(QString *line)
{
    std::string text;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        text.push_back(char(c));
    if (c == EOF && text.empty())
        return false;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    *line = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return true;
}

void fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}
}  // namespace

bool askPasswordOnTerminal(const QString &prompt, QString *answer)
{
    // Echo goes off before the prompt is shown, so whatever is typed once the prompt is there stays
    // hidden; and the switch keeps what was typed already (no flush), so a fast typist loses nothing.
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::fprintf(stderr, "%s", qPrintable(prompt));
    std::fflush(stderr);
    const bool ok = readLine(answer);
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
    else
        std::fprintf(stderr, "\n");
    return ok;
}

int runPasswordChange(const QString &exeDir, const PasswordQuestion &ask)
{
    DbSettings settings;
    try {
        settings = fileSettings(exeDir);
    } catch (const DbError &e) {
        fail(e.text());
        return 1;
    }
    DataModule dataModule(settings, QStringLiteral("password_change"));
    try {
        dataModule.open();
        if (!dataModule.notice().isEmpty())
            throw DbError(dataModule.notice());
    } catch (const DbError &e) {
        fail(QStringLiteral("データベースを開けません。パスワードは変更していません。\n") + e.text());
        return 1;
    }

    // A copy under the old password first: whatever happens next, the data are safe.
    const QString backup = defaultBackupPath(settings.path, Clock::now());
    try {
        removeStaleBackupCopies(settings.path);
        backupDatabase(dataModule.db(), settings.password, backup);
    } catch (const DbError &e) {
        fail(QStringLiteral("バックアップを作成できないため、パスワードは変更していません。\n") + e.text());
        return 1;
    }
    std::printf("バックアップを作成しました（元のパスワードのままです）: %s\n",
                qPrintable(QDir::toNativeSeparators(backup)));
    std::fflush(stdout);

    // A copy still running elsewhere would read the file with the old password afterwards.
    std::printf("ほかのパソコンなどで工事日報管理を起動している場合は、先にすべて終了してください。\n");
    std::fflush(stdout);
    QString first;
    QString second;
    if (!ask(QStringLiteral("新しいパスワード: "), &first) || !ask(QStringLiteral("新しいパスワード（確認）: "), &second)) {
        fail(QStringLiteral("入力が終わりました。パスワードは変更していません。"));
        return 1;
    }
    if (first.isEmpty()) {
        fail(QStringLiteral("空のパスワードは使えません。パスワードは変更していません。"));
        return 1;
    }
    if (first != second) {
        fail(QStringLiteral("2回の入力が一致しません。パスワードは変更していません。"));
        return 1;
    }
    if (first == settings.password) {
        fail(QStringLiteral("今のパスワードと同じです。パスワードは変更していません。"));
        return 1;
    }

    try {
        rekeyDatabase(dataModule.db(), first);
        dataModule.db().close();
        verifyDatabaseFile(settings.path, first);
    } catch (const DbError &e) {
        fail(QStringLiteral("パスワードを変更できませんでした。\n") + e.text()
             + QStringLiteral("\nバックアップ: ") + QDir::toNativeSeparators(backup));
        return 1;
    }
    std::printf("パスワードを変更しました。これからは環境変数 SITELOG_DB_PASSWORD に新しいパスワードを設定して"
                "起動してください（docs/database.md を参照）。\n"
                "backup フォルダにある変更前のバックアップは元のパスワードのままです。新しいパスワードで使えることを"
                "確かめたら、不要な古いバックアップは削除してください。\n");
    return 0;
}

int changePasswordOption(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        fail(QStringLiteral("使い方: sitelog --change-password（パスワードはコマンドラインではなく、端末で尋ねます）"));
        return 2;
    }
    return runPasswordChange(QCoreApplication::applicationDirPath());
}
