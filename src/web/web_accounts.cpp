/*
 * Manages the phone page's accounts in T_WebUser. Passwords are stored as libsodium Argon2id
 * strings, and new names and passwords are checked against length, character and strength rules.
 * ensureAccountTables creates the account tables only when they are missing. addUser and
 * removeUser each check the user's existence and make their change inside one transaction.
 */
#include "web/web_accounts.h"

#include "common/clock.h"
#include "db/db.h"
#include "db/dialect.h"

#include <sodium.h>
#include <zxcvbn.h>

#include <stdexcept>

namespace {
void initSodium()
{
    // sodium_init runs once, on the first call, through a function-local static; its result is
    // kept, so every later call sees the same outcome.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString hashPassword(const QString &password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES holds the whole string form, with salt and cost and a terminating
    // zero, which fromLatin1 reads up to.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("not enough memory to hash the password");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    initSodium();
    // The hash is read back as Latin-1, as hashPassword stored it; a wrong password or a malformed
    // hash gives false.
    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QString userNameFault(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("ユーザー名を入力してください。");
    // size counts UTF-16 units, so characters outside the basic plane count twice towards the 40.
    if (name.size() > 40)
        return QStringLiteral("ユーザー名は40文字以内にしてください。");
    if (name.trimmed() != name)
        return QStringLiteral("ユーザー名の前後に空白は使えません。");
    // Format characters, such as zero-width marks, are refused as well as control characters.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("ユーザー名に制御文字は使えません。");
    return QString();
}

QString passwordFault(const QString &password, const QString &userName)
{
    if (password.size() < 8)
        return QStringLiteral("パスワードは8文字以上にしてください。");
    // zxcvbn's estimate in bits (log2 of the guesses an attacker needs); 30 bits is about a
    // billion guesses, far beyond what the login brake lets anyone try.
    const QByteArray utf8 = password.toUtf8();
    const QByteArray user = userName.toUtf8();
    // The user's name and the word sitelog act as an extra dictionary, so passwords built from
    // them score lower; the array ends with nullptr.
    const char *own[] = {user.constData(), "sitelog", nullptr};
    if (ZxcvbnMatch(utf8.constData(), own, nullptr) < 30.0)
        return QStringLiteral("このパスワードは推測されやすいため使えません（よく使われる語や数字の並び、"
                              "キーボードの並び、繰り返し、日付、ユーザー名を含むもの）。"
                              "ほかの人が思いつかない語をいくつか組み合わせてください。");
    return QString();
}

void ensureAccountTables(const QSqlDatabase &db)
{
    // Only what is missing: the office's role on a server may not create tables.
    QSqlQuery q = engineOf(db) == DbEngine::Postgres
        ? runQuery(db, QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"
                                      " AND lower(table_name) IN ('t_reportsaverecord', 't_webuser')"))
        : runQuery(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                      " AND lower(name) IN ('t_reportsaverecord', 't_webuser')"));
    // A count of 2 means both tables exist and nothing is run; any other count runs the engine's
    // creation statements in one transaction.
    if (q.next() && q.value(0).toInt() == 2)
        return;
    Transaction tx(db);
    for (const QString &statement : accountTableStatements(engineOf(db)))
        runQuery(db, statement);
    tx.commit();
}

bool addUser(const QSqlDatabase &db, const QString &name, const QString &password)
{
    // The slow hash is computed before the transaction opens.
    const QString hash = hashPassword(password);
    Transaction tx(db);
    // A taken name returns false before any insert, and tx is not committed.
    if (passwordHashOf(db, name))
        return false;
    runQuery(db, QStringLiteral("INSERT INTO T_WebUser (UserName, PasswordHash, CreatedAt) VALUES (?,?,?)"),
             {name, hash, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    tx.commit();
    return true;
}

bool removeUser(const QSqlDatabase &db, const QString &name)
{
    Transaction tx(db);
    if (!passwordHashOf(db, name))
        return false;
    runQuery(db, QStringLiteral("DELETE FROM T_WebUser WHERE UserName = ?"), {name});
    tx.commit();
    return true;
}

QStringList listUsers(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT UserName FROM T_WebUser ORDER BY UserName"));
    while (q.next())
        out << readText(q.value(0));
    return out;
}

std::optional<QString> passwordHashOf(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q = runQuery(db, QStringLiteral("SELECT PasswordHash FROM T_WebUser WHERE UserName = ?"), {name});
    if (!q.next())
        return std::nullopt;
    return readText(q.value(0));
}
