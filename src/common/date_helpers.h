#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Last day of the month of `sdate`, at midnight; nothing when the date cannot be built (the
// window then tells "日付が変換できません", lastDayFailedMessage).
std::optional<QDateTime> Last_Day(const QDateTime &sdate);
QString lastDayFailedMessage();
// True when `contents` has at least one character (blanks count).
bool RegistrationCheckFlg(const QString &contents);
