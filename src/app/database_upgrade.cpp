#include "app/database_upgrade.h"

#include "db/db.h"
#include "db/schema.h"
#include "search/search_index_store.h"

bool databaseUpgradeNeeded(const QSqlDatabase &db)
{
    return schemaUpgradeNeeded(db) || !searchIndexComplete(db);
}

int upgradeOpenDatabase(DataModule &module, const UpgradeLine &line)
{
    // A read-only file opens for reading; it cannot take the new tables.
    if (!module.notice().isEmpty())
        throw DbError(module.notice());
    upgradeSchema(module.db(), [&line](const QString &step, int number, int count) {
        line(QStringLiteral("[%1/%2] %3").arg(number).arg(count).arg(step));
    });
    int written = 0;
    int shownTenth = -1;
    const auto searchProgress = [&shownTenth, &line](int done, int total) {
        const int tenth = total > 0 ? int(qint64(done) * 10 / total) : 10;
        if (tenth != shownTenth) {
            shownTenth = tenth;
            line(QStringLiteral("日報検索の索引を作成しています… %1%").arg(tenth * 10));
        }
        return true;
    };
    if (!buildSearchIndex(module.db(), searchProgress, &written))
        throw DbError(QStringLiteral("日報検索の索引を作成できませんでした。"));
    return written;
}

bool prepareDatabaseForServing(const DbSettings &settings, const UpgradeLine &line, QString *refusal)
{
    DataModule module(settings, QStringLiteral("web_prepare"));
    // The upgrade runs below, where its steps are told and a refusal stops the start.
    module.setSchemaUpgrade([](const QSqlDatabase &) {});
    try {
        module.open();
        if (!databaseUpgradeNeeded(module.db()))
            return true;
    } catch (const DbError &e) {
        *refusal = e.text();  // not opened at all (a wrong password, no server): said as it is
        return false;
    }
    try {
        line(QStringLiteral("データベースをこのバージョンの形にしてから開始します。"));
        const int written = upgradeOpenDatabase(module, line);
        line(QStringLiteral("データベースをこのバージョンの形にしました（日報検索の索引に %1 件を追加）。")
                 .arg(written));
        return true;
    } catch (const DbError &e) {
        *refusal =
            QStringLiteral("データベースがこのバージョンの形になっていないため、現場用ページを開始できません。\n"
                           "データベースに書き込める利用者（サーバーでは表の所有者）で sitelog --upgrade-db を"
                           "実行してから、もう一度開始してください。\n")
            + e.text();
        return false;
    }
}
