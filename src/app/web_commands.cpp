#include "app/web_commands.h"

#include "app/terminal_output.h"
#include "app/command_line.h"
#include "app/database_upgrade.h"
#include "app/password_change.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/program_paths.h"
#include "reports/weather.h"
#include "web/web_accounts.h"
#include "web/web_certificate.h"
#include "web/web_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdexcept>
#include <thread>

namespace {

using terminal::err;
using terminal::out;

// Opens the configured database for an account command; writes need a writable one.
bool openDatabase(DataModule &module, bool writing)
{
    try {
        module.open();
        if (writing && !module.notice().isEmpty())
            throw DbError(module.notice());
        if (writing)
            ensureAccountTables(module.db());
        return true;
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return false;
    }
}

// The machine's IPv4 addresses other than loopback: where phones on the office network reach it.
QStringList localAddresses()
{
    QStringList out;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(a->ifa_addr)->sin_addr, text, sizeof text);
        const QString address = QString::fromLatin1(text);
        if (!address.startsWith(QLatin1String("127.")) && !out.contains(address))
            out << address;
    }
    freeifaddrs(list);
    return out;
}

}  // namespace

int serveOption(const QStringList &arguments)
{
    WebServerOptions options;
    const QString exeDir = QCoreApplication::applicationDirPath();
    QString cert, key;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--port") && hasValue) {
            bool ok = false;
            options.port = arguments.at(++i).toInt(&ok);
            if (!ok || options.port < 1 || options.port > 65535) {
                err(QStringLiteral("ポート番号は 1〜65535 の数字で指定してください。\n"));
                return 2;
            }
        } else if (a == QLatin1String("--host") && hasValue) {
            options.host = arguments.at(++i);
        } else if (a == QLatin1String("--cert") && hasValue) {
            cert = arguments.at(++i);
        } else if (a == QLatin1String("--key") && hasValue) {
            key = arguments.at(++i);
        } else {
            err(QStringLiteral(
                "使い方: sitelog --serve [--port 番号] [--host アドレス] [--cert 証明書 --key 秘密鍵]\n"));
            return 2;
        }
    }
    if (cert.isEmpty() != key.isEmpty()) {
        err(QStringLiteral("--cert と --key は両方指定してください。\n"));
        return 2;
    }

    DbSettings settings;
    try {
        settings = settingsInUse();
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    // A database of an earlier version lacks the report search's tables, which every save of a
    // report writes: it is brought up to date first, or the server does not start.
    QString refusal;
    if (!prepareDatabaseForServing(
            settings, [](const QString &line) { out(line + QLatin1Char('\n')); }, &refusal)) {
        err(refusal + QLatin1Char('\n'));
        return 1;
    }
    DataModule module(settings, QStringLiteral("web_check"));
    if (!openDatabase(module, true))
        return 1;
    try {
        if (listUsers(module.db()).isEmpty())
            err(QStringLiteral("ユーザーがまだいません。sitelog --add-user 名前 で作成してください。\n"));
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    module.db().close();
    options.database = module.settings();

    // The server's own files: the office's certificate authority, the server's certificate signed
    // by it and the login record, kept beside the database (the database file's folder; for a
    // server database, beside the program, or in the user's data folder for the installed program).
    const QString folder =
        options.database.engine == DbEngine::SqlCipher
            ? QDir(QFileInfo(options.database.path).absolutePath()).filePath(QStringLiteral("web"))
        : ProgramPaths::runsInstalled(exeDir)
            ? QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                  .filePath(QStringLiteral("sitelog/web"))
            : QDir(exeDir).filePath(QStringLiteral("web"));
    QDir().mkpath(folder);
    options.loginLogPath = QDir(folder).filePath(QStringLiteral("sitelog-web-logins.log"));
    QString caFingerprint;
    if (cert.isEmpty()) {
        // The authority is made once; the server's certificate anew when the PC has a new name or
        // address.
        const OfficeCertificates files = officeCertificatesIn(folder);
        QStringList names{QSysInfo::machineHostName(), QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
        names << localAddresses();
        names.removeAll(QString());
        names.removeDuplicates();
        try {
            for (const QString &made : ensureOfficeCertificates(files, names))
                out(made == files.caCert
                        ? QStringLiteral("事務所の認証局を作成しました: %1\n").arg(QDir::toNativeSeparators(made))
                        : QStringLiteral("サーバーの証明書を作成しました: %1\n")
                              .arg(QDir::toNativeSeparators(made)));
            caFingerprint = certificateFingerprint(files.caCert);
        } catch (const std::exception &e) {
            err(QString::fromUtf8(e.what()) + QLatin1Char('\n'));
            return 1;
        }
        cert = files.serverCert;
        key = files.serverKey;
        options.caCertPath = files.caCert;
    } else if (!QFileInfo::exists(cert) || !QFileInfo::exists(key)) {
        err(QStringLiteral("証明書または秘密鍵のファイルがありません: %1 / %2\n").arg(cert, key));
        return 1;
    }
    options.certPath = cert;
    options.keyPath = key;
    options.weatherFolder = defaultWeatherIconFolder();

    QString fingerprint;
    try {
        fingerprint = certificateFingerprint(cert);
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        return 1;
    }

    // Ctrl+C or a stop from the system ends the server; the signals are taken by one thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    WebServer server(options);
    QString error;
    if (!server.bind(&error)) {
        err(error + QLatin1Char('\n'));
        return 1;
    }
    out(QStringLiteral("工事日報管理の現場用ページを開始しました（終了は Ctrl+C）。\n"));
    out(QStringLiteral("データベース: %1\n").arg(options.database.displayName()));
    QStringList hosts{QSysInfo::machineHostName()};
    hosts << localAddresses();
    for (const QString &h : hosts)
        if (!h.isEmpty())
            out(QStringLiteral("  https://%1:%2/\n").arg(h).arg(server.port()));
    out(QStringLiteral("証明書の指紋 (SHA-256): %1\n").arg(fingerprint));
    out(QStringLiteral("ログインの記録: %1\n").arg(QDir::toNativeSeparators(options.loginLogPath)));
    if (caFingerprint.isEmpty()) {
        out(QStringLiteral(
            "初めて接続する端末では、ブラウザーが示す証明書の指紋がこれと同じことを確かめてください。\n"));
    } else {
        out(QStringLiteral("事務所の認証局の指紋 (SHA-256): %1\n").arg(caFingerprint));
        out(QStringLiteral("端末ごとに一度、ログイン画面の「この端末に事務所の証明書を入れる」から認証局の証明書を"
                           "入れてください。入れるときに端末が示す指紋がこれと同じことを確かめてください。\n"));
    }

    std::thread waiter([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.run();
    // The server also ends when it fails; the waiter then still waits for a signal.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    out(QStringLiteral("終了しました。\n"));
    return 0;
}

int addUserOption(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        err(QStringLiteral("使い方: sitelog --add-user ユーザー名（パスワードは端末で2回尋ねます）\n"));
        return 2;
    }
    const QString name = arguments.first();
    if (const QString fault = userNameFault(name); !fault.isEmpty()) {
        err(fault + QLatin1Char('\n'));
        return 2;
    }
    DataModule module(settingsInUse(), QStringLiteral("web_accounts"));
    if (!openDatabase(module, true))
        return 1;
    try {
        if (passwordHashOf(module.db(), name)) {
            err(QStringLiteral("ユーザー「%1」は既にあります。\n").arg(name));
            return 1;
        }
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    QString first, second;
    if (!askPasswordOnTerminal(QStringLiteral("パスワード: "), &first)
        || !askPasswordOnTerminal(QStringLiteral("パスワード（確認）: "), &second)) {
        err(QStringLiteral("入力が終わりました。ユーザーは作成していません。\n"));
        return 1;
    }
    if (first != second) {
        err(QStringLiteral("2回の入力が一致しません。ユーザーは作成していません。\n"));
        return 1;
    }
    if (const QString fault = passwordFault(first, name); !fault.isEmpty()) {
        err(fault + QStringLiteral("ユーザーは作成していません。\n"));
        return 1;
    }
    try {
        if (!addUser(module.db(), name, first)) {
            err(QStringLiteral("ユーザー「%1」は既にあります。\n").arg(name));
            return 1;
        }
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    } catch (const std::runtime_error &e) {
        err(QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        return 1;
    }
    out(QStringLiteral("ユーザー「%1」を作成しました。\n").arg(name));
    return 0;
}

int removeUserOption(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        err(QStringLiteral("使い方: sitelog --remove-user ユーザー名\n"));
        return 2;
    }
    DataModule module(settingsInUse(), QStringLiteral("web_accounts"));
    if (!openDatabase(module, true))
        return 1;
    try {
        if (!removeUser(module.db(), arguments.first())) {
            err(QStringLiteral("ユーザー「%1」はいません。\n").arg(arguments.first()));
            return 1;
        }
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    out(QStringLiteral(
            "ユーザー「%1」を削除しました（ログイン中の端末は、次の操作でログイン画面に戻ります）。\n")
            .arg(arguments.first()));
    return 0;
}

int listUsersOption(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        err(QStringLiteral("使い方: sitelog --list-users\n"));
        return 2;
    }
    DataModule module(settingsInUse(), QStringLiteral("web_accounts"));
    if (!openDatabase(module, false))
        return 1;
    try {
        ensureAccountTables(module.db());
        const QStringList users = listUsers(module.db());
        if (users.isEmpty())
            out(QStringLiteral("ユーザーはいません。\n"));
        for (const QString &u : users)
            out(u + QLatin1Char('\n'));
    } catch (const DbError &e) {
        err(e.text() + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}
