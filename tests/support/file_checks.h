#pragma once
// Small file helpers for tests of damaged, locked and write-protected database files.

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <sys/fsuid.h>
#include <unistd.h>

// The SHA-256 of a file's bytes; empty when it cannot be read.
inline QByteArray fileChecksum(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// While alive, this thread's file access is checked as an ordinary user ("nobody"), so that file
// permissions hold also when the tests run as root (root may write any file). Other users'
// processes see no difference.
class ActAsOrdinaryUser {
public:
    ActAsOrdinaryUser()
    {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
            changed_ = true;
        }
    }
    ~ActAsOrdinaryUser()
    {
        if (changed_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    ActAsOrdinaryUser(const ActAsOrdinaryUser &) = delete;
    ActAsOrdinaryUser &operator=(const ActAsOrdinaryUser &) = delete;

private:
    bool changed_ = false;
};
