/*
 * Keeps logged-in sessions and login-failure counts in maps, each guarded by its class's mutex.
 * SessionStore::create issues a random token for a Session, and find checks a token against the
 * idle and lifetime limits and refreshes lastSeen; both calls erase expired sessions.
 * LoginLimiter::begin checks three counts before a login try and counts it, and succeeded takes
 * the try back. Device tokens from rememberDevice let knownDevice tell a returning phone, which
 * the caller can pass to begin to lift the name-wide brake.
 */
#include "web/web_sessions.h"

#include <sodium.h>

#include <algorithm>

#include <stdexcept>
#include <vector>

// Writes each random byte as two hex digits, so the default 32 bytes give 64 characters.
// sodium_init runs on every call; once initialised it returns 1, and only a negative result
// throws.
std::string randomToken(int bytes)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    std::vector<unsigned char> raw(static_cast<size_t>(bytes));
    randombytes_buf(raw.data(), raw.size());
    // The extra byte holds the NUL that sodium_bin2hex writes; pop_back then leaves only the
    // digits.
    std::string hex(raw.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

bool sameSecret(const std::string &a, const std::string &b)
{
    // Sizes are checked first because sodium_memcmp compares a fixed length; an empty secret never
    // matches, not even another empty one.
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string SessionStore::create(const std::string &user, const std::string &account)
{
    const auto now = Clock::now();
    // The session's csrf value and the cookie token are drawn separately, so neither can be worked
    // out from the other.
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
    // This is the same expiry test as in create. With idle 30 min and lifetime 12 h, a session
    // last seen 31 minutes ago ends, however recently it was created.
    if (now - it->second.lastSeen > idle_ || now - it->second.created > lifetime_) {
        sessions_.erase(it);
        return std::nullopt;
    }
    // Only a live session is touched, and the caller gets a copy, so changes to it do not reach
    // the store.
    it->second.lastSeen = now;
    return it->second;
}

void SessionStore::remove(const std::string &token)
{
    const std::lock_guard lock(mutex_);
    sessions_.erase(token);
}

namespace {
constexpr std::chrono::seconds LongestWait{60 * 60};
constexpr size_t MaxDevices = 10000;
}  // namespace

int LoginLimiter::waitOf(const std::string &key, int allowed, Clock::time_point now)
{
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->second.count < allowed)
        return 0;
    // Each failure past the allowance doubles the wait. With allowed 5 and firstWait 30 s, count 5
    // waits 30 s and count 7 waits 120 s; the shift stops at 16 and the wait at LongestWait.
    const int doublings = std::min(it->second.count - allowed, 16);
    const auto wait = std::min<std::chrono::seconds>(firstWait_ * (1LL << doublings), LongestWait);
    const auto until = it->second.last + wait;
    if (until <= now)
        return 0;
    // The cast truncates, so one second is added: 0.4 s left reports 1, never 0 while the wait
    // still runs.
    return int(std::chrono::duration_cast<std::chrono::seconds>(until - now).count()) + 1;
}

// Counts whose last failure is older than the longest wait are dropped.
void LoginLimiter::forget(Clock::time_point now)
{
    for (auto it = entries_.begin(); it != entries_.end();)
        it = now - it->second.last > LongestWait + firstWait_ ? entries_.erase(it) : std::next(it);
}

int LoginLimiter::begin(const std::string &name, const std::string &address, bool knownDevice)
{
    const auto now = Clock::now();
    const std::string pair = "pair:" + name + '\n' + address, byAddress = "address:" + address,
                      byName = "name:" + name;
    const std::lock_guard lock(mutex_);
    // Pruning only past 100000 entries keeps ordinary tries from walking the whole map.
    if (entries_.size() > 100000)
        forget(now);
    int wait = std::max(waitOf(pair, failures_, now), waitOf(byAddress, failures_ * 4, now));
    if (!knownDevice)
        wait = std::max(wait, waitOf(byName, failures_ * 4, now));
    if (wait > 0)
        return wait;
    // This is reached only when no count brakes. All three keys are counted now, before the
    // password is checked.
    for (const std::string *key : {&pair, &byAddress, &byName}) {
        Entry &e = entries_[*key];
        // A count older than any wait plus firstWait starts afresh, at the same age at which
        // forget drops it.
        if (e.count > 0 && now - e.last > LongestWait + firstWait_)
            e.count = 0;
        ++e.count;
        e.last = now;
    }
    return 0;
}

void LoginLimiter::succeeded(const std::string &name, const std::string &address)
{
    const std::lock_guard lock(mutex_);
    entries_.erase("pair:" + name + '\n' + address);
    // The wider counts lose only this try, since other names or addresses may have failed into
    // them; the pair count is cleared whole.
    for (const std::string &key : {"address:" + address, "name:" + name}) {
        const auto it = entries_.find(key);
        if (it != entries_.end() && --it->second.count <= 0)
            entries_.erase(it);
    }
}

std::string LoginLimiter::rememberDevice(const std::string &name)
{
    std::string token = randomToken();
    const std::lock_guard lock(mutex_);
    // When the table is full, the entry with the lowest token in key order is evicted. Tokens are
    // random, so the device that goes is not the oldest.
    if (devices_.size() >= MaxDevices)
        devices_.erase(devices_.begin());
    devices_[token] = name;
    return token;
}

bool LoginLimiter::knownDevice(const std::string &token, const std::string &name)
{
    if (token.empty())
        return false;
    const std::lock_guard lock(mutex_);
    const auto it = devices_.find(token);
    // A token remembered for a different name does not count.
    return it != devices_.end() && it->second == name;
}
