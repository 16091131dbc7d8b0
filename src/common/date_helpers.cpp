#include "common/date_helpers.h"

QString lastDayFailedMessage()
{
    return QStringLiteral("日付が変換できません");
}

std::optional<QDateTime> Last_Day(const QDateTime &sdate)
{
    const QDate day = sdate.date();
    if (!sdate.isValid() || !day.isValid())
        return std::nullopt;
    const QDate firstOfNext = QDate(day.year(), day.month(), 1).addMonths(1);
    const QDate last = firstOfNext.addDays(-1);
    if (!last.isValid())
        return std::nullopt;
    QDateTime result = sdate;  // keeps the time zone of the given value
    result.setDate(last);
    result.setTime(QTime(0, 0));
    return result;
}

bool RegistrationCheckFlg(const QString &contents)
{
    return !contents.isEmpty();
}
