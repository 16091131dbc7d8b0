#pragma once
#include <QDate>
#include <QString>

// A date in the Japanese era form used on printed reports: 2024-09-05 gives "令和6年 9月 5日(木)".
QString japaneseEraDate(const QDate &date);
