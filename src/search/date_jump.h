#pragma once
// Finding a day in a list of reports: the date typed into the list's jump box, the row it moves
// to, and the list's dates shown with their weekday.

#include <QDate>
#include <QString>
#include <QStyledItemDelegate>

class RecordSet;

// A typed date: 2024/05/07, 2024-5-7, 20240507, or 5/7 (month and day of `defaultYear`). Full-width
// digits are taken. Invalid while the text is no whole, existing date.
QDate parseJumpDate(const QString &text, int defaultYear);

// The row of `records` whose date in `column` is `day`, or else the row with the nearest date (the
// earlier of two equally near); -1 for an empty list. `exact` tells which it was.
int rowForDate(const RecordSet &records, int column, const QDate &day, bool *exact = nullptr);

// Shows a date column as "2024/05/07(火)".
class WeekdayDateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
