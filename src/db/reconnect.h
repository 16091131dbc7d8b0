#pragma once
// A server connection that broke (a server restart, an idle timeout, a network blip) is opened
// again with the settings it was opened with, and the operation that failed runs once more when
// nothing of it was committed. The file engine has nothing to reopen: a file that went away is
// reported (DbFailure::FileGone) and never replaced by whatever lies under its name now.

#include <QSqlDatabase>
#include <QString>

#include <functional>

// How often and how far apart a lost server connection is tried again.
struct ReconnectPolicy {
    int tries = 4;
    int waitMs = 1000;
};

// Makes sure the server connection of `db` works: a connection that answers is left alone, a
// broken one is closed and opened again (`policy.tries` attempts, `policy.waitMs` apart). True when
// it works. `failure` gets a message naming the server when it does not. False at once for a file
// and for a connection not opened by the data module (no remembered login).
bool reopenServerConnection(const QSqlDatabase &db, QString *failure = nullptr, ReconnectPolicy policy = {});

// The policy used by runQuery and runReconnecting; tests shorten the waits.
ReconnectPolicy reconnectPolicy();
void setReconnectPolicy(ReconnectPolicy policy);

// How a program with windows waits for a server that does not answer: `reachable` opens a
// connection of its own to the server and says whether that worked (run it on a worker thread,
// never on the window's: it may take the connect timeout); the wait asks it now and then, keeps
// the windows painting with a progress window and 中止, and returns true once the server
// answered, false when the user pressed 中止 or it gave up. Without one (the commands, the phone
// server), the connection is tried again on the calling thread, `policy.waitMs` apart.
using ServerWait = std::function<bool(const QString &address, const std::function<bool()> &reachable)>;
void setServerWait(ServerWait wait);

// Runs `action`, an operation the user started (a save). When the server connection turns out to
// be lost while it runs (the statement that failed says so), the connection is reopened and the
// action runs once more, provided nothing of it was committed. Throws the DbError of the action
// otherwise; when the server cannot be reached again, a DbError (kind ConnectionLost) that names
// the server and says that what was typed is still on screen. The action must leave its window's
// values as they were when it fails.
void runReconnecting(const QSqlDatabase &db, const std::function<void()> &action);
