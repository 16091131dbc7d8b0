#include "reports/detail_values.h"

#include "common/clipboard_text.h"
#include "common/number_text.h"

#include <QRegularExpression>

#include <cmath>

std::optional<double> hourValue(const QString &text)
{
    const QString t = halfWidthNumberText(text).trimmed();
    if (t.isEmpty())
        return 0.0;
    // The reading of the leading number stays ("7.5h" is 7.5); a text that does not begin with a
    // number is none (the plain reading would make "NaN", "inf" or "abc" 0 without a word).
    const QChar first = t.at(0);
    const bool digitNext = t.size() > 1 && t.at(1).isDigit();
    const bool startsNumber = first.isDigit()
                              || ((first == u'+' || first == u'-' || first == u'.')
                                  && (digitNext || (t.size() > 2 && t.at(1) == u'.' && t.at(2).isDigit())));
    if (!startsNumber)
        return std::nullopt;
    const double v = VarToExtended(t);
    if (!std::isfinite(v) || v < 0 || v > MaxDayHours)
        return std::nullopt;
    return v;
}

bool isTypedTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const auto m = form.match(halfWidthNumberText(text).trimmed());
    return m.hasMatch() && m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60;
}

QTime timeValue(const QString &text)
{
    const QString t = halfWidthNumberText(text).trimmed();
    for (const char *format : {"H:mm", "HH:mm", "H:mm:ss", "HH:mm:ss"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

QString detailRowPlace(DetailFamily family, int rowNumber)
{
    return QStringLiteral("%1の %2 行目").arg(detailListName(family)).arg(rowNumber);
}

QString hourFaultMessage(DetailFamily family, int rowNumber, const QString &title, const QString &value)
{
    return QStringLiteral("%1の%2「%3」は 0 から 24 までの数ではありません。")
        .arg(detailRowPlace(family, rowNumber), title, value);
}

QString hourSumFaultMessage(DetailFamily family, int rowNumber, double sum)
{
    return QStringLiteral("%1の就業・残業・深夜時間の合計（%2 時間）が 24 時間を超えています。")
        .arg(detailRowPlace(family, rowNumber), plainNumber(sum));
}

QString detailRowFault(DetailFamily family, const QStringList &cells, int rowNumber)
{
    const DetailTable &t = detailTable(family);
    double sum = 0;
    for (int c = 0; c < t.columnCount(); ++c) {
        const DetailColumn &column = t.gridColumns.at(c);
        const QString cell = cells.value(c);
        if (column.kind == DetailColumnKind::Hours) {
            const std::optional<double> v = hourValue(cell);
            if (!v)
                return hourFaultMessage(family, rowNumber, column.title, cell);
            sum += *v;
        } else if (column.kind == DetailColumnKind::Time && !cell.trimmed().isEmpty()
                   && !timeValue(cell).isValid()) {
            return QStringLiteral("%1の%2「%3」は時刻ではありません。")
                .arg(detailRowPlace(family, rowNumber), column.title, cell);
        }
    }
    if (sum > MaxDayHours)
        return hourSumFaultMessage(family, rowNumber, sum);
    return QString();
}
