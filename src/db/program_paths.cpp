#include "db/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {
QStringList &extraRoots()
{
    static QStringList roots;
    return roots;
}

QString installedShareDir(const QString &exeDir)
{
    const QDir bin(exeDir);
    if (bin.dirName() != QLatin1String("bin"))
        return QString();
    const QString share = QDir::cleanPath(bin.filePath(QStringLiteral("../share/sitelog")));
    return QFileInfo(share).isDir() ? share : QString();
}
}  // namespace

namespace ProgramPaths {

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

bool runsInstalled(const QString &exeDir)
{
    return !installedShareDir(exeDir).isEmpty();
}

void addResourceRoot(const QString &dir)
{
    if (!extraRoots().contains(dir))
        extraRoots().prepend(dir);
}

QString resourceDir(const QString &name)
{
    const QString exeDir = executableDir();
    QStringList roots = extraRoots();
    roots << exeDir;
    const QString share = installedShareDir(exeDir);
    if (!share.isEmpty())
        roots << share;
    for (const QString &root : roots) {
        const QString dir = QDir(root).filePath(name);
        if (QFileInfo(dir).isDir())
            return dir;
    }
    return QString();
}

QString defaultDatabasePath(const QString &exeDir)
{
    if (runsInstalled(exeDir)) {
        // GenericDataLocation honours XDG_DATA_HOME; ~/.local/share without it.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return QDir(data).filePath(QStringLiteral("sitelog/Sitelog_DB.db"));
    }
    return QDir(exeDir).filePath(QStringLiteral("DB/Sitelog_DB.db"));
}

}  // namespace ProgramPaths
