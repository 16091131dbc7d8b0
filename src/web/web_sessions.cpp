#include "web/web_sessions.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

std::string randomToken(int bytes)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    std::vector<unsigned char> raw(static_cast<size_t>(bytes));
    randombytes_buf(raw.data(), raw.size());
    std::string hex(raw.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

bool sameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string SessionStore::create(const std::string &user, const std::string &account)
{
    const auto now = Clock::now();
    Session s{user, randomToken(), account, now, now};
    std::string token = randomToken();
    const std::lock_guard lock(mutex_);
    // Expired sessions go whenever a new one comes, so the table stays small.
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = (now - it->second.lastSeen > idle_ || now - it->second.created > lifetime_) ? sessions_.erase(it)
                                                                                           : std::next(it);
    sessions_.emplace(token, std::move(s));
    return token;
}

std::optional<Session> SessionStore::find(const std::string &token)
{
    if (token.empty())
        return std::nullopt;
    const auto now = Clock::now();
    const std::lock_guard lock(mutex_);
    const auto it = sessions_.find(token);
    if (it == sessions_.end())
        return std::nullopt;
    if (now - it->second.lastSeen > idle_ || now - it->second.created > lifetime_) {
        sessions_.erase(it);
        return std::nullopt;
    }
    it->second.lastSeen = now;
    return it->second;
}

void SessionStore::remove(const std::string &token)
{
    const std::lock_guard lock(mutex_);
    sessions_.erase(token);
}

int LoginLimiter::waitSeconds(const std::string &key)
{
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return 0;
    const auto passed = Clock::now() - it->second.first;
    if (passed >= window_) {
        entries_.erase(it);
        return 0;
    }
    if (it->second.count < failures_)
        return 0;
    return int(std::chrono::duration_cast<std::chrono::seconds>(window_ - passed).count()) + 1;
}

void LoginLimiter::failed(const std::string &key)
{
    const std::lock_guard lock(mutex_);
    Entry &e = entries_[key];
    if (e.count == 0 || Clock::now() - e.first >= window_)
        e = {0, Clock::now()};
    ++e.count;
}

void LoginLimiter::succeeded(const std::string &key)
{
    const std::lock_guard lock(mutex_);
    entries_.erase(key);
}
