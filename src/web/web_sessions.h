#pragma once
// Logged-in phones and the brake on guessed passwords. Both live in the server's memory only: a
// restart logs everybody out, which is what an office expects of a restart.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// A random token of `bytes` bytes as lower-case hex, from the system's secure random source.
std::string randomToken(int bytes = 32);
// Compares two secrets in constant time.
bool sameSecret(const std::string &a, const std::string &b);

struct Session {
    std::string user;
    std::string csrf;  // every form of this session carries it
    // The account's stored password hash at the login: a session whose account has been removed
    // (or given a new password, or made again under the same name) since then ends at its next
    // request.
    std::string account;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point lastSeen;
};

class SessionStore {
public:
    using Clock = std::chrono::steady_clock;
    // A session ends `idle` after its last request, and `lifetime` after the login at the latest.
    SessionStore(std::chrono::seconds idle, std::chrono::seconds lifetime) : idle_(idle), lifetime_(lifetime) {}

    // A new session for `user`, logged in against the stored hash `account`; gives its token (the
    // cookie's value).
    std::string create(const std::string &user, const std::string &account);
    // The session of a token, touched; nothing when there is none or it has expired (then it is gone).
    std::optional<Session> find(const std::string &token);
    void remove(const std::string &token);
    std::chrono::seconds lifetime() const { return lifetime_; }

private:
    std::mutex mutex_;
    std::map<std::string, Session> sessions_;
    std::chrono::seconds idle_, lifetime_;
};

// After `failures` failed logins within `window` from one address or for one user name, further
// attempts are refused until the window has passed since the first of them.
class LoginLimiter {
public:
    using Clock = std::chrono::steady_clock;
    LoginLimiter(int failures, std::chrono::seconds window) : failures_(failures), window_(window) {}

    // Seconds to wait before `key` may try again; 0 when it may try now.
    int waitSeconds(const std::string &key);
    void failed(const std::string &key);
    void succeeded(const std::string &key);

private:
    struct Entry {
        int count = 0;
        Clock::time_point first;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    int failures_;
    std::chrono::seconds window_;
};
