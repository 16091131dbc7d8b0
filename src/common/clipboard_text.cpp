#include "common/clipboard_text.h"

QVector<QStringList> parseSpreadsheetText(const QString &text)
{
    QVector<QStringList> rows;
    QStringList row;
    QString cell;
    bool cellStarted = false;  // something of the current row has been read
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto endCell = [&] {
        row << cell;
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        rows << row;
        row.clear();
        cellStarted = false;
    };
    while (i < n) {
        const QChar ch = text.at(i);
        if (ch == u'"' && cell.isEmpty()) {
            // A quoted cell: up to the quote that is not doubled. Text after it up to the next
            // separator belongs to the cell as it stands (spreadsheets never write any).
            cellStarted = true;
            qsizetype j = i + 1;
            QString quoted;
            bool closed = false;
            while (j < n) {
                const QChar c = text.at(j);
                if (c == u'"') {
                    if (j + 1 < n && text.at(j + 1) == u'"') {
                        quoted += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += c;
                ++j;
            }
            if (!closed) {
                // No closing quote: the quote was part of the text, read it plainly.
                cell += ch;
                ++i;
                continue;
            }
            cell = quoted;
            i = j;
            continue;
        }
        if (ch == u'\t') {
            cellStarted = true;
            endCell();
            ++i;
        } else if (ch == u'\r' || ch == u'\n') {
            endRow();
            i += (ch == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
        } else {
            // Plain text up to the next separator, taken in one piece.
            cellStarted = true;
            qsizetype j = i + 1;
            while (j < n) {
                const QChar c = text.at(j);
                if (c == u'\t' || c == u'\r' || c == u'\n')
                    break;
                ++j;
            }
            if (cell.isEmpty())
                cell = text.mid(i, j - i);
            else
                cell += QStringView(text).mid(i, j - i);
            i = j;
        }
    }
    if (cellStarted || !cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

QString spreadsheetText(const QVector<QStringList> &rows)
{
    QString out;
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += u'\t';
            const QString &cell = row.at(c);
            if (cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'\r') || cell.startsWith(u'"')) {
                QString quoted = cell;
                quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                out += u'"' + quoted + u'"';
            } else {
                out += cell;
            }
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

QString halfWidthNumberText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QChar(u'0' + (u - 0xFF10));
        else if (u == 0xFF1A)
            c = u':';
        else if (u == 0xFF0E)
            c = u'.';
        else if (u == 0xFF0D || u == 0x2212)
            c = u'-';
        else if (u == 0xFF0B)
            c = u'+';
        else if (u == 0xFF0C)
            c = u',';
        else if (u == 0x3000)
            c = u' ';
    }
    return out;
}
