#pragma once
// The wait for a database server that stopped answering, while a window waits for it: a progress
// window with 中止 over the windows, which keep painting, while a worker thread asks the server
// again and again. Installed for the windowed program with setServerWait (db/reconnect.h).

#include <QString>

#include <functional>

// Asks `reachable` on a worker thread, about a second apart, for up to `limitMs`; true as soon as
// it answers true, false when the time is up or the user pressed 中止. The progress window
// (object name "pd_ServerWait") names `address`.
bool waitForServerWithProgress(const QString &address, const std::function<bool()> &reachable,
                               int limitMs = 30000);
