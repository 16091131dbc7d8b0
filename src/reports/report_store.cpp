#include "reports/report_store.h"

#include "app/db.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Only hours and minutes of a time of day are kept.
QTime hoursAndMinutes(const QDateTime &t)
{
    const QTime tod = t.time();
    return QTime(tod.hour(), tod.minute());
}

// Blank texts are stored as empty strings, never as NULL (a null QString would bind as NULL).
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

}  // namespace

void NikkeiInsert(const QSqlDatabase &db, const QString &ExecutionManagementNumber,
                  const QDateTime &WorkingDate, const QString &InputMan, const QString &Weather,
                  int Suryou, const QString &Tani, const QString &WorkDetail,
                  const QDateTime &WorkingStart, const QDateTime &WorkingEnd,
                  const QDateTime &OverWorkingStart, const QDateTime &OverWorkingEnd,
                  const QDateTime &WorkingPlanDate, const QString &Kousyu, const QString &Syubetu,
                  const QString &Saibetu, const QString &NextWorkSchedule)
{
    Transaction tx(db);
    runQuery(db,
             QStringLiteral(
                 "INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate, InputMan, "
                 "Weather, Suryou, Tani, WorkDetail, WorkingStart, WorkingEnd, OverWorkingFlg, "
                 "OverWorkingStart, OverWorkingEnd, Kousyu, Syubetu, Saibetu, WorkingPlanDate, "
                 "NextWorkSchedule) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {text(ExecutionManagementNumber), WorkingDate.date(), text(InputMan), text(Weather),
              double(Suryou), text(Tani), text(WorkDetail), hoursAndMinutes(WorkingStart),
              hoursAndMinutes(WorkingEnd), 0, hoursAndMinutes(OverWorkingStart),
              hoursAndMinutes(OverWorkingEnd), text(Kousyu), text(Syubetu), text(Saibetu),
              WorkingPlanDate.date(), text(NextWorkSchedule)});
    tx.commit();
}

void insertFirstReport(const QSqlDatabase &db, const QString &projectNumber, const QDateTime &now)
{
    const QDate day = now.date();
    NikkeiInsert(db, projectNumber, now, QString(), QString(), 0, QString(), QString(),
                 QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(17, 0)),
                 QDateTime(day, QTime(17, 0)), QDateTime(day, QTime(17, 0)), now.addDays(1),
                 QString(), QString(), QString(), QString());
}
