#include "common/date_helpers.h"

#include "common/prompter.h"

QDateTime Last_Day(const QDateTime &sdate, Prompter &prompter)
{
    const QDate day = sdate.date();
    if (!sdate.isValid() || !day.isValid()) {
        prompter.information(QStringLiteral("日付が変換できません"));
        return sdate;
    }
    const QDate firstOfNext = QDate(day.year(), day.month(), 1).addMonths(1);
    const QDate last = firstOfNext.addDays(-1);
    if (!last.isValid()) {
        prompter.information(QStringLiteral("日付が変換できません"));
        return sdate;
    }
    QDateTime result = sdate;  // keeps the time zone of the given value
    result.setDate(last);
    result.setTime(QTime(0, 0));
    return result;
}

bool RegistrationCheckFlg(const QString &contents)
{
    return !contents.isEmpty();
}
