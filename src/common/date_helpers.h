#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

class Prompter;

// Last day of the month of `sdate`, at midnight. When the date cannot be built, shows
// "日付が変換できません" and returns `sdate` unchanged.
QDateTime Last_Day(const QDateTime &sdate, Prompter &prompter);
// True when `contents` has at least one character (blanks count).
bool RegistrationCheckFlg(const QString &contents);
