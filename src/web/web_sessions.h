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

// The brake on guessed passwords. A try is counted as a failure when it begins (taken back when
// it succeeds), so tries sent at once are counted as they arrive, not after their checks. Three
// counts: a name from one address (`failures` allowed), an address over all names, and a name over
// all addresses (four times as many each). Past its allowance a count makes the next try wait,
// the wait doubling with each further failure (from `firstWait` up to an hour). The name-wide
// count does not brake a phone that has logged in under that name before (its device cookie), so
// tries from elsewhere cannot lock the owner's own phone out.
class LoginLimiter {
public:
    using Clock = std::chrono::steady_clock;
    LoginLimiter(int failures, std::chrono::seconds firstWait) : failures_(failures), firstWait_(firstWait) {}

    // Seconds to wait before this try, or 0: the try may go on and is counted.
    int begin(const std::string &name, const std::string &address, bool knownDevice);
    // The try that began has succeeded: it no longer counts, nor do the earlier failures of this
    // name from this address.
    void succeeded(const std::string &name, const std::string &address);

    // A phone that has logged in as `name` gets a token; the token tells it again later.
    std::string rememberDevice(const std::string &name);
    bool knownDevice(const std::string &token, const std::string &name);

private:
    struct Entry {
        int count = 0;
        Clock::time_point last;
    };
    int waitOf(const std::string &key, int allowed, Clock::time_point now);
    void forget(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, std::string> devices_;  // token: user name
    int failures_;
    std::chrono::seconds firstWait_;
};
