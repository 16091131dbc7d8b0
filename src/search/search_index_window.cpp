/*
 * Reports whether the report search's index is complete, and builds the missing rows when it is
 * not. A complete index costs only the counting check. Otherwise a modal progress window runs over
 * the build, and its 中止 button stops the build through the progress callback. When the index is
 * still incomplete afterwards, from a cancel, a false result or a DbError, one message says so,
 * with a hint about the table owner on PostgreSQL.
 */
#include "search/search_index_window.h"

#include "db/dialect.h"

#include "search/search_index_store.h"

#include "common/prompter.h"
#include "db/db.h"

#include <QApplication>
#include <QProgressDialog>

bool prepareSearchIndex(const QSqlDatabase &db, Prompter &prompter, QWidget *parent)
{
    try {
        // A failed check is reported and returns false, and no build is tried.
        if (searchIndexComplete(db))
            return true;
    } catch (const DbError &e) {
        prompter.information(QStringLiteral("日報検索の索引を確かめられませんでした。\n") + e.text());
        return false;
    }
    QProgressDialog progress(QStringLiteral("日報検索の索引を作成しています…"), QStringLiteral("中止"), 0, 100,
                             parent);
    progress.setWindowTitle(Prompter::applicationTitle());
    progress.setWindowModality(Qt::ApplicationModal);
    // The window appears only when the build lasts longer than half a second, so a short build
    // shows nothing.
    progress.setMinimumDuration(500);
    bool complete = false;
    QString failure;
    try {
        complete = buildSearchIndex(db, [&](int done, int total) {
            // The product is taken in 64 bits so that done × 100 cannot overflow; for example done
            // 3 of total 12 gives 25, and a total of zero shows 100.
            progress.setValue(total > 0 ? int(qint64(done) * 100 / total) : 100);
            // Handling events here repaints the window and registers a click on 中止. The false
            // returned then makes buildSearchIndex stop and keep nothing.
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    } catch (const DbError &e) {
        failure = e.text();
    }
    progress.reset();
    if (!complete)
        prompter.information(
            QStringLiteral("日報検索の索引を作成できませんでした。次回の起動時にもう一度作成します。"
                           "それまでは日報検索で見つからない日報があります。")
            + (failure.isEmpty() ? QString() : QLatin1Char('\n') + failure)
            // The office PCs' role may not create tables on a server: the owner brings an older
            // database up to date.
            + (engineOf(db) == DbEngine::Postgres
                   ? QStringLiteral("\nサーバーのデータベースでは、表の所有者が sitelog --upgrade-db を実行すると作成されます。")
                   : QString()));
    return complete;
}
