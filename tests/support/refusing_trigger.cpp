#include "support/refusing_trigger.h"

#include "support/temp_database.h"

#include <QAtomicInt>

namespace {
QAtomicInt triggerCounter;
}

QString refuseRows(TempDatabase &t, const QString &table, const QString &event, int allowed, const QString &message)
{
    const QString name = QStringLiteral("refuse_%1").arg(triggerCounter.fetchAndAddOrdered(1));
    if (testsOnServer()) {
        // A counter in a table of its own, so the trigger lets `allowed` rows pass first.
        t.exec(QStringLiteral("CREATE TABLE %1_count (n INTEGER)").arg(name));
        t.exec(QStringLiteral("INSERT INTO %1_count VALUES (0)").arg(name));
        t.exec(QStringLiteral(
                   "CREATE FUNCTION %1_fn() RETURNS trigger LANGUAGE plpgsql AS $$"
                   " BEGIN UPDATE %1_count SET n = n + 1;"
                   " IF (SELECT n FROM %1_count) > %2 THEN RAISE EXCEPTION '%3'; END IF;"
                   " IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
                   .arg(name).arg(allowed).arg(message));
        t.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1_fn()")
                   .arg(name, event, table));
        return name;
    }
    if (allowed <= 0) {
        t.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                   .arg(name, event, table, message));
        return name;
    }
    t.exec(QStringLiteral("CREATE TABLE %1_count (n INTEGER)").arg(name));
    t.exec(QStringLiteral("INSERT INTO %1_count VALUES (0)").arg(name));
    t.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN"
                          " UPDATE %1_count SET n = n + 1;"
                          " SELECT RAISE(ABORT, '%5') WHERE (SELECT n FROM %1_count) > %4; END")
               .arg(name, event, table).arg(allowed).arg(message));
    return name;
}

void allowRowsAgain(TempDatabase &t, const QString &refusal, const QString &table)
{
    t.exec(testsOnServer() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(refusal, table)
                           : QStringLiteral("DROP TRIGGER %1").arg(refusal));
}
