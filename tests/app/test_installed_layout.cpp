// An installed program (bin/ beside share/sitelog) keeps its database in the user's data folder and
// makes it on the first start; a program run from the build tree keeps its database beside itself.

#include "app/first_start.h"
#include "db/data_module.h"
#include "db/program_paths.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
public:
    EnvGuard(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

struct Layout {
    QTemporaryDir dir;
    QString prefix() const { return dir.filePath(QStringLiteral("インストール先/usr")); }
    QString bin() const { return prefix() + QStringLiteral("/bin"); }
    QString data() const { return dir.filePath(QStringLiteral("home/.local/share")); }
};
}  // namespace

TEST(InstalledLayout, DatabaseLivesInTheUsersDataFolderOnlyWhenInstalled)
{
    Layout l;
    ASSERT_TRUE(QDir().mkpath(l.bin()));
    EnvGuard data("XDG_DATA_HOME", l.data().toUtf8());
    EnvGuard db("SITELOG_DB", QByteArray());

    // A bin folder alone is a build tree: the database beside the program, as always.
    EXPECT_FALSE(ProgramPaths::runsInstalled(l.bin()));
    EXPECT_EQ(DbSettings::fromEnvironment(l.bin()).path, l.bin() + QStringLiteral("/DB/Sitelog_DB.db"));

    ASSERT_TRUE(QDir().mkpath(l.prefix() + QStringLiteral("/share/sitelog")));
    EXPECT_TRUE(ProgramPaths::runsInstalled(l.bin()));
    EXPECT_EQ(DbSettings::fromEnvironment(l.bin()).path, l.data() + QStringLiteral("/sitelog/Sitelog_DB.db"));

    // SITELOG_DB still decides.
    EnvGuard chosen("SITELOG_DB", l.dir.filePath(QStringLiteral("other.db")).toUtf8());
    EXPECT_EQ(DbSettings::fromEnvironment(l.bin()).path, l.dir.filePath(QStringLiteral("other.db")));
}

TEST(InstalledLayout, FirstStartCreatesTheDatabaseOnceAndSaysWhere)
{
    Layout l;
    ASSERT_TRUE(QDir().mkpath(l.bin()));
    ASSERT_TRUE(QDir().mkpath(l.prefix() + QStringLiteral("/share/sitelog")));
    EnvGuard data("XDG_DATA_HOME", l.data().toUtf8());
    EnvGuard db("SITELOG_DB", QByteArray());
    const DbSettings settings = DbSettings::fromEnvironment(l.bin());
    const QString path = l.data() + QStringLiteral("/sitelog/Sitelog_DB.db");

    ScriptedPrompter prompter;
    ASSERT_TRUE(createDatabaseOnFirstStart(settings, l.bin(), prompter));
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(path)) << prompter.messages().first().toStdString();
    // The folder holds the company's records: its owner's alone.
    EXPECT_EQ(QFile::permissions(QFileInfo(path).absolutePath()) & 0x0077, QFileDevice::Permissions());

    // The database opens with the program's tables.
    {
        DataModule module(settings, QStringLiteral("first_start_check"));
        module.open();
        EXPECT_TRUE(module.isOpen());
    }

    // The second start finds it and says nothing.
    prompter.clear();
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_TRUE(createDatabaseOnFirstStart(settings, l.bin(), prompter));
    EXPECT_TRUE(prompter.texts().isEmpty());
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST(InstalledLayout, APlaceTheUserChoseOrTheBuildTreeIsNeverCreatedBehindTheirBack)
{
    Layout l;
    ASSERT_TRUE(QDir().mkpath(l.bin()));
    EnvGuard data("XDG_DATA_HOME", l.data().toUtf8());
    ScriptedPrompter prompter;
    {
        // Build tree: --init-db (scripts/run) makes it.
        EnvGuard db("SITELOG_DB", QByteArray());
        ASSERT_TRUE(createDatabaseOnFirstStart(DbSettings::fromEnvironment(l.bin()), l.bin(), prompter));
        EXPECT_FALSE(QFile::exists(l.bin() + QStringLiteral("/DB/Sitelog_DB.db")));
    }
    ASSERT_TRUE(QDir().mkpath(l.prefix() + QStringLiteral("/share/sitelog")));
    {
        // Installed, but SITELOG_DB names the file: a missing file there is reported at opening.
        const QString chosen = l.dir.filePath(QStringLiteral("chosen/Sitelog_DB.db"));
        EnvGuard db("SITELOG_DB", chosen.toUtf8());
        ASSERT_TRUE(createDatabaseOnFirstStart(DbSettings::fromEnvironment(l.bin()), l.bin(), prompter));
        EXPECT_FALSE(QFile::exists(chosen));
    }
    EXPECT_TRUE(prompter.texts().isEmpty());
}
