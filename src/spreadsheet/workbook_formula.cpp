// Formula rewriting: A1 names of cells, references moved by copying or inserting rows, and
// formulas given in R1C1 form.

#include "spreadsheet/workbook_impl.h"

#include <QRegularExpression>

namespace workbook_xml {

// Characters that continue one run of a name or reference. "$" and "." are included, so "$A$1" or
// a dotted name comes out as a single run that the reference pattern below then checks as a whole.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$')
           || c == QLatin1Char('\\');
}

QString rewriteReferences(const QString &formula, const std::function<bool(RefPart &)> &change)
{
    // A run counts as a reference only as a whole: an optional "$", one to three letters, an
    // optional "$", then one to seven digits. "LOG10" matches this pattern too, and it is left
    // alone only because a "(" follows it.
    static const QRegularExpression cellRef(QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})$"));
    QString out;
    QString pendingSheet;  // the prefix of a range's first reference also holds for its second
    int i = 0;
    const int n = formula.size();
    while (i < n) {
        const QChar c = formula.at(i);
        // A literal is copied unchanged, so a reference-like word inside quotes is never moved. An
        // unclosed literal runs to the end of the formula.
        if (c == QLatin1Char('"')) {  // a text literal, doubled quotes inside
            int j = i + 1;
            while (j < n) {
                if (formula.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && formula.at(j + 1) == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
            // A sheet prefix stays pending only for a reference directly followed by ":". Every
            // other token ends it.
            pendingSheet.clear();
            continue;
        }
        // The name is unescaped ('' becomes ') so that it can be compared with sheet names, while
        // the output keeps the quoted text exactly as written.
        if (c == QLatin1Char('\'')) {  // a quoted sheet name
            int j = i + 1;
            QString name;
            while (j < n) {
                if (formula.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && formula.at(j + 1) == QLatin1Char('\'')) {
                        name += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += formula.at(j);
                ++j;
            }
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
            // Only a quoted name followed by "!" is a sheet prefix. Without the "!", the quoted
            // text is just copied.
            if (i < n && formula.at(i) == QLatin1Char('!')) {
                out += QLatin1Char('!');
                ++i;
                pendingSheet = name;
            }
            continue;
        }
        // Bracketed parts, nested ones included, are copied up to the matching "]", so table
        // column names inside them are not mistaken for cells.
        if (c == QLatin1Char('[')) {  // a structured reference: left alone
            int depth = 0, j = i;
            for (; j < n; ++j) {
                if (formula.at(j) == QLatin1Char('['))
                    ++depth;
                else if (formula.at(j) == QLatin1Char(']') && --depth == 0)
                    break;
            }
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (isIdentChar(c)) {
            int j = i;
            while (j < n && isIdentChar(formula.at(j)))
                ++j;
            const QString run = formula.mid(i, j - i);
            i = j;
            // An unquoted run followed by "!" is a sheet name, as in "Sheet2!A1".
            if (i < n && formula.at(i) == QLatin1Char('!')) {
                out += run + QLatin1Char('!');
                ++i;
                pendingSheet = run;
                continue;
            }
            const QRegularExpressionMatch m = cellRef.match(run);
            // A run directly followed by "(" is a function name even when it looks like a cell.
            const bool function = i < n && formula.at(i) == QLatin1Char('(');
            int column = 0, row = 0;
            // parseCellName gets the letters and digits without "$". It also refuses columns past
            // 16384, so "ZZZ1" stays text.
            if (m.hasMatch() && !function && parseCellName(m.captured(2) + m.captured(4), &row, &column)) {
                RefPart ref;
                ref.sheet = pendingSheet;
                ref.row = row;
                ref.column = column;
                ref.columnAbsolute = !m.captured(1).isEmpty();
                ref.rowAbsolute = !m.captured(3).isEmpty();
                // Example: translating "A1" one row up gives row 0, which is off the sheet and is
                // written as "#REF!". The callback can also force "#REF!" by returning false.
                if (!change(ref) || ref.row < 1 || ref.row > 1048576 || ref.column < 1 || ref.column > 16384) {
                    out += QStringLiteral("#REF!");
                } else {
                    out += (ref.columnAbsolute ? QStringLiteral("$") : QString()) + columnName(ref.column)
                           + (ref.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(ref.row);
                }
                // "Sheet2!A1:B2": the second reference is on the same sheet.
                if (!(i < n && formula.at(i) == QLatin1Char(':')))
                    pendingSheet.clear();
            } else {
                out += run;
                pendingSheet.clear();
            }
            continue;
        }
        // A ":" keeps the pending prefix for the range's second end, so "Sheet2!A1:B2" moves both
        // ends as Sheet2's; any other character ends the prefix.
        if (c != QLatin1Char(':'))
            pendingSheet.clear();
        out += c;
        ++i;
    }
    return out;
}

// Only the relative parts move. Copying "A1+$B$2" 3 rows down and 1 column right gives "B4+$B$2".
QString translateFormula(const QString &formula, int dRow, int dColumn)
{
    return rewriteReferences(formula, [&](RefPart &ref) {
        if (!ref.rowAbsolute)
            ref.row += dRow;
        if (!ref.columnAbsolute)
            ref.column += dColumn;
        return true;
    });
}

QString shiftFormulaRows(const QString &formula, const QString &sheet, bool unprefixedIsSheet, int at, int count)
{
    return rewriteReferences(formula, [&](RefPart &ref) {
        // A prefix counts only when it equals `sheet` exactly, as QString compares
        // (case-sensitive). Example: with at 5 and count 2, "A4:A8" becomes "A4:A10".
        const bool ours = ref.sheet.isEmpty() ? unprefixedIsSheet : ref.sheet == sheet;
        if (ours && ref.row >= at)
            ref.row += count;
        return true;
    });
}

QString shiftRangeList(const QString &ranges, int at, int count)
{
    // A range list has no sheet prefixes, so every reference in it is taken as the sheet's own.
    // The spaces between ranges pass through as plain characters.
    return shiftFormulaRows(ranges, QString(), true, at, count);
}

}  // namespace workbook_xml

using namespace workbook_xml;

// Bijective base 26. For 28: rem 27 % 26 = 1 gives "B", then 27 / 26 = 1 gives "A", so "AB". For
// 26 the result is "Z". Zero or a negative column gives an empty name.
QString columnName(int column)
{
    QString name;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        name.prepend(QChar(QLatin1Char(char('A' + rem))));
        column = (column - 1) / 26;
    }
    return name;
}

QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row);
}

bool parseCellName(const QString &name, int *row, int *column)
{
    int i = 0, col = 0;
    // Only ASCII letters are read, case-insensitively, so "AB12" gives column 1*26+2 = 28. The
    // check after each letter stops a long run of letters before the value can overflow.
    while (i < name.size() && name.at(i).isLetter() && name.at(i).unicode() < 128) {
        col = col * 26 + (name.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
        if (col > 16384)
            return false;
    }
    // A name of letters only or digits only is not a cell name.
    if (i == 0 || i == name.size())
        return false;
    bool ok = false;
    const int r = name.mid(i).toInt(&ok);
    // The row must begin with a digit, which refuses "A+1". Anything after the digits makes toInt
    // fail.
    if (!ok || r < 1 || !name.at(i).isDigit())
        return false;
    *row = r;
    *column = col;
    return true;
}

QString formulaR1C1ToA1(const QString &formula, int row, int column)
{
    const QString f = formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula;
    QString out;
    const int n = f.size();
    int i = 0;
    // Reads "[n]" (relative), "n" (absolute) or nothing (this row or column) after R or C.
    auto readPart = [&](int &pos, int base, int *value, bool *absolute) {
        if (pos < n && f.at(pos) == QLatin1Char('[')) {
            const int close = f.indexOf(QLatin1Char(']'), pos);
            if (close < 0)
                return false;
            bool ok = false;
            const int offset = f.mid(pos + 1, close - pos - 1).toInt(&ok);
            if (!ok)
                return false;
            *value = base + offset;
            *absolute = false;
            pos = close + 1;
            return true;
        }
        int j = pos;
        while (j < n && f.at(j).isDigit())
            ++j;
        if (j > pos) {
            *value = f.mid(pos, j - pos).toInt();
            *absolute = true;
        } else {
            *value = base;
            *absolute = false;
        }
        pos = j;
        return true;
    };
    while (i < n) {
        const QChar c = f.at(i);
        // Quoted text is copied unchanged. A doubled quote just closes and reopens the literal,
        // which copies the same characters.
        if (c == QLatin1Char('"')) {
            const int close = f.indexOf(QLatin1Char('"'), i + 1);
            const int end = close < 0 ? n : close + 1;
            out += f.mid(i, end - i);
            i = end;
            continue;
        }
        // R starts a reference only at the beginning of a word, so the R inside "ERROR" is never
        // read as one.
        const bool boundary = i == 0 || !isIdentChar(f.at(i - 1));
        if (boundary && (c == QLatin1Char('R') || c == QLatin1Char('r'))) {
            int pos = i + 1, r = 0, col = 0;
            bool rAbs = false, cAbs = false;
            if (readPart(pos, row, &r, &rAbs) && pos < n
                && (f.at(pos) == QLatin1Char('C') || f.at(pos) == QLatin1Char('c'))) {
                ++pos;
                if (readPart(pos, column, &col, &cAbs)
                    && !(pos < n && (isIdentChar(f.at(pos)) || f.at(pos) == QLatin1Char('(')))) {
                    // Example at row 9, column 33: "=SUM(RC[-31]:RC[-1])" becomes "SUM(B9:AF9)",
                    // and "R2C3" becomes "$C$2". An offset that reaches row or column 0 gives
                    // "#REF!".
                    if (r < 1 || col < 1)
                        out += QStringLiteral("#REF!");
                    else
                        out += (cAbs ? QStringLiteral("$") : QString()) + columnName(col)
                               + (rAbs ? QStringLiteral("$") : QString()) + QString::number(r);
                    i = pos;
                    continue;
                }
            }
        }
        // An R whose match failed is copied alone, and the characters after it are scanned again
        // from the next one.
        out += c;
        ++i;
    }
    return out;
}
