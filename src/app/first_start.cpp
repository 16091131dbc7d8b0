#include "app/first_start.h"

#include "common/prompter.h"
#include "db/data_module.h"
#include "db/db.h"
#include "db/program_paths.h"
#include "spreadsheet/attendance_template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool createDatabaseOnFirstStart(const DbSettings &settings, const QString &exeDir, Prompter &prompter)
{
    // A place the user chose is never created behind their back: a missing file there is an error
    // that opening reports. The build tree's default is made by --init-db (scripts/run does it).
    if (!qEnvironmentVariableIsEmpty("SITELOG_DB") || settings.engine != DbEngine::SqlCipher
        || !ProgramPaths::runsInstalled(exeDir) || settings.path != ProgramPaths::defaultDatabasePath(exeDir)
        || QFileInfo::exists(settings.path))
        return true;
    const QString folder = QFileInfo(settings.path).absolutePath();
    try {
        if (!QDir().mkpath(folder))
            throw DbError(QStringLiteral("フォルダを作成できません: %1").arg(folder));
        // The folder holds the company's records and their backups: its owner's alone.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DataModule::createDatabase(settings);
    } catch (const DbError &e) {
        prompter.error(QStringLiteral("データベースを作成できませんでした。\n") + e.text());
        return false;
    }
    // A sample attendance template beside it, for trying 出面出力 (the filled workbook is written
    // beside the template, so it must lie in a folder the user can write). Not having one is no
    // reason to stop.
    const QString templatePath = QDir(folder).filePath(attendanceTemplateFileName());
    const bool madeTemplate = writeSampleAttendanceTemplate(templatePath, nullptr);
    prompter.information(QStringLiteral("初めての起動のため、新しいデータベースを作成しました。\n"
                                        "場所: %1\n"
                                        "（自動バックアップは同じフォルダの backup に作成します。"
                                        "別の場所を使うときは環境変数 SITELOG_DB で指定します。）")
                             .arg(QDir::toNativeSeparators(settings.path))
                         + (madeTemplate
                                ? QStringLiteral("\n出面出力で使える出面表のひな形も同じフォルダに置きました: %1")
                                      .arg(attendanceTemplateFileName())
                                : QString()));
    return true;
}
