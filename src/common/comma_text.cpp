#include "common/comma_text.h"

// The memo columns keep the layout that the first version of the program wrote, so old databases
// read back line for line: lines joined by commas, a line quoted when it holds a comma, a double
// quote, a blank or a control character.

namespace {

bool needsQuotes(const QString &line)
{
    for (QChar c : line)
        if (c.unicode() <= 32 || c == u',' || c == u'"')
            return true;
    return false;
}

bool isSkippable(QChar c)  // blanks and control characters between items, NUL excluded
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

QString linesToCommaText(const QStringList &lines)
{
    if (lines.size() == 1 && lines.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList items;
    items.reserve(lines.size());
    for (const QString &line : lines) {
        if (needsQuotes(line))
            items << u'"' + QString(line).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            items << line;
    }
    return items.join(u',');
}

QStringList commaTextToLines(const QString &text)
{
    // A NUL character ends the text, as it did in the stored form's first reader; without this
    // rule an item could not move past it.
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype end = nul < 0 ? text.size() : nul;
    QStringList lines;
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < end && isSkippable(text.at(p)))
            ++p;
    };

    skipBlanks();
    while (p < end) {
        QString item;
        if (text.at(p) == u'"') {
            // Quoted: up to the matching closing quote, a doubled quote standing for one. An
            // unclosed quote takes the rest of the text.
            ++p;
            while (p < end) {
                if (text.at(p) == u'"') {
                    if (p + 1 < end && text.at(p + 1) == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < end && text.at(p).unicode() > 32 && text.at(p) != u',')
                ++p;
            item = text.mid(start, p - start);
        }
        lines << item;
        skipBlanks();
        if (p < end && text.at(p) == u',') {
            if (p + 1 == end)
                lines << QString();  // a comma that ends the text stands before one more empty line
            ++p;
            skipBlanks();
        }
    }
    return lines;
}
