#pragma once
// What a detail row may hold before it is stored: hour counts that can be (a finite number from
// 0 to 24, a row's three hours together at most 24) and times of day. Labour hours feed the
// attendance sheet, the summaries and the duplicate check, so a value that cannot be is refused
// wherever it enters: the edit panels, a paste, and the save itself.

#include "reports/detail_families.h"

#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// The most hours a day has, for one hour value and for a row's three together.
constexpr double MaxDayHours = 24.0;

// An hour cell read as a number: the leading number of the text (full-width digits count), an
// empty cell 0. None when the text does not begin with a number ("abc", "NaN", "inf") or the
// number is not finite or lies outside 0 … 24.
std::optional<double> hourValue(const QString &text);

// A time cell as "h:mm" or "hh:mm" (full-width digits and colon count, seconds as stored
// "hh:mm:ss" too); invalid when it is none.
QTime timeValue(const QString &text);

// Whether a text is a time the grids take: h:mm or hh:mm (full-width allowed), nothing else.
bool isTypedTime(const QString &text);

// "自社労務の 3 行目" — where a message points.
QString detailRowPlace(DetailFamily family, int rowNumber);

// The first fault of a row of grid texts of the family (all columns, as the grid holds them), or
// an empty text: an hour cell that is no hour value, a fraction in a list
// stored in whole hours, the three hours over 24 together, a time cell
// that is no time. `rowNumber` names the row in the message (1 for the first).
QString detailRowFault(DetailFamily family, const QStringList &cells, int rowNumber);

// The message for one hour value out of bounds (the panels use it too).
QString hourFaultMessage(DetailFamily family, int rowNumber, const QString &title, const QString &value);
// Whether the family can store an hour count as it is: subcontracted labour is stored in whole
// hours, so a fraction there is refused where it is typed, pasted or sent, never rounded.
bool hoursFitFamily(DetailFamily family, double hours);
// The message for a fraction in a list stored in whole hours.
QString wholeHoursFaultMessage(DetailFamily family, int rowNumber, const QString &title, const QString &value);
// The message for a row whose three hours exceed a day.
QString hourSumFaultMessage(DetailFamily family, int rowNumber, double sum);
