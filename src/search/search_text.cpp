#include "search/search_text.h"

QString foldForSearch(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)  // full-width ！ to ～
            u = char16_t(u - 0xFF01 + 0x21);
        else if (u == 0x3000)  // ideographic space
            u = 0x20;
        const QChar folded = QChar(u).toCaseFolded();
        *o++ = folded;
    }
    return out;
}

const QList<SearchField> &searchFields()
{
    static const QList<SearchField> fields = {FieldWorkDetail, FieldNextWork,   FieldWorkType,
                                              FieldInputMan,   FieldOwnWorkers, FieldVendors};
    return fields;
}

QString searchFieldCaption(SearchField field)
{
    switch (field) {
    case FieldWorkDetail:
        return QStringLiteral("作業内容");
    case FieldNextWork:
        return QStringLiteral("作業予定");
    case FieldWorkType:
        return QStringLiteral("工種・種別・細別");
    case FieldInputMan:
        return QStringLiteral("記入者");
    case FieldOwnWorkers:
        return QStringLiteral("自社作業員");
    case FieldVendors:
        return QStringLiteral("外注業者・作業員");
    case AllSearchFields:
        break;
    }
    return QString();
}

QString joinSearchLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            kept << QString(line)
                        .replace(QLatin1Char('\n'), QLatin1Char(' '))
                        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return kept.join(QLatin1Char('\n'));
}

LineMatch findMatchingLine(const QString &text, const QString &foldedNeedle)
{
    if (foldedNeedle.isEmpty())
        return {};
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int at = int(foldForSearch(line).indexOf(foldedNeedle));
        if (at >= 0)
            return {line, at, int(foldedNeedle.size())};
    }
    return {};
}
