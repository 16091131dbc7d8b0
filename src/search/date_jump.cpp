#include "search/date_jump.h"

#include "search/report_calendar.h"
#include "search/search_text.h"

#include "common/record_set.h"

#include <QRegularExpression>

QDate parseJumpDate(const QString &text, int defaultYear)
{
    const QString t = foldForSearch(text).trimmed();
    static const QRegularExpression full(QStringLiteral("^(\\d{4})[/\\-.](\\d{1,2})[/\\-.](\\d{1,2})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression monthDay(QStringLiteral("^(\\d{1,2})[/\\-.](\\d{1,2})$"));
    QRegularExpressionMatch m = full.match(t);
    if (!m.hasMatch())
        m = digits.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = monthDay.match(t);
    if (m.hasMatch())
        return QDate(defaultYear, m.captured(1).toInt(), m.captured(2).toInt());
    return QDate();
}

int rowForDate(const RecordSet &records, int column, const QDate &day, bool *exact)
{
    int best = -1;
    qint64 bestDistance = 0;
    QDate bestDate;
    for (int r = 0; r < records.count(); ++r) {
        const QDate d = records.value(r, column).toDate();
        if (!d.isValid())
            continue;
        const qint64 distance = qAbs(d.daysTo(day));
        if (best < 0 || distance < bestDistance || (distance == bestDistance && d < bestDate)) {
            best = r;
            bestDistance = distance;
            bestDate = d;
        }
    }
    if (exact)
        *exact = best >= 0 && bestDistance == 0;
    return best;
}

QString WeekdayDateDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.metaType().id() == QMetaType::QDate)
        return dateWithWeekday(value.toDate());
    // The list hands its dates over as the short date text.
    const QDate d = QDate::fromString(value.toString(), QStringLiteral("yyyy/MM/dd"));
    if (d.isValid())
        return dateWithWeekday(d);
    return QStyledItemDelegate::displayText(value, locale);
}
