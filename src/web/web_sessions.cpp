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
    const std::lock_guard lock(m_mutex);
    // Expired sessions go whenever a new one comes, so the table stays small.
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = (now - it->second.lastSeen > m_idle || now - it->second.created > m_lifetime) ? m_sessions.erase(it)
                                                                                           : std::next(it);
    m_sessions.emplace(token, std::move(s));
    return token;
}

std::optional<Session> SessionStore::find(const std::string &token)
{
    if (token.empty())
        return std::nullopt;
    const auto now = Clock::now();
    const std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    if (now - it->second.lastSeen > m_idle || now - it->second.created > m_lifetime) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->second.lastSeen = now;
    return it->second;
}

void SessionStore::remove(const std::string &token)
{
    const std::lock_guard lock(m_mutex);
    m_sessions.erase(token);
}

int LoginLimiter::waitSeconds(const std::string &key)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return 0;
    const auto passed = Clock::now() - it->second.first;
    if (passed >= m_window) {
        m_entries.erase(it);
        return 0;
    }
    if (it->second.count < m_failures)
        return 0;
    return int(std::chrono::duration_cast<std::chrono::seconds>(m_window - passed).count()) + 1;
}

void LoginLimiter::failed(const std::string &key)
{
    const std::lock_guard lock(m_mutex);
    Entry &e = m_entries[key];
    if (e.count == 0 || Clock::now() - e.first >= m_window)
        e = {0, Clock::now()};
    ++e.count;
}

void LoginLimiter::succeeded(const std::string &key)
{
    const std::lock_guard lock(m_mutex);
    m_entries.erase(key);
}
