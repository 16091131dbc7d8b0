#pragma once
// The phone page's options: `--serve [--port N] [--host ADDRESS] [--cert FILE --key FILE]` and the
// accounts (`--add-user NAME`, `--remove-user NAME`, `--list-users`). None needs a display.

#include <QStringList>

int serveOption(const QStringList &arguments);
int addUserOption(const QStringList &arguments);
int removeUserOption(const QStringList &arguments);
int listUsersOption(const QStringList &arguments);
