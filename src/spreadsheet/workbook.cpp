#include "spreadsheet/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <functional>
#include <map>
#include <vector>

WorkbookError::WorkbookError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

const char *const kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char *const kWorksheetContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char *const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

const QDate kDayZero(1899, 12, 30);

// Limits for a workbook from outside: the file, and its parts once expanded.
constexpr qint64 MaxPackageBytes = qint64(64) << 20;
constexpr qint64 MaxExpandedBytes = qint64(100) << 20;
// A form sheet has a few hundred rows; one far longer is read no further.
constexpr int MaxFilledRows = 65536;
// The last row a worksheet can have.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetColumns = 16384;

// The stored list of indexed colours begins with eight fixed colours; the palette's 56 colours,
// which colour indexes 1..56 name, follow them.
constexpr int PaletteOffset = 7;
constexpr int PaletteSize = 56;

QString qs(const char *s)
{
    return QString::fromUtf8(s);
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

bool endsWith(const char *s, const char *tail)
{
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

// The folder of a part ("xl/" for "xl/workbook.xml").
QString partFolder(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsPathOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship's target as a part name inside the package.
QString resolveTarget(const QString &fromPart, const QString &target)
{
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : partFolder(fromPart) + target;
    path = QUrl::fromPercentEncoding(path.toUtf8());
    QStringList out;
    for (const QString &seg : path.split(QLatin1Char('/'))) {
        if (seg == QLatin1String("..")) {
            // A target above the package's root names no part of it.
            if (out.isEmpty())
                return QString();
            out.removeLast();
        } else if (seg != QLatin1String(".") && !seg.isEmpty())
            out << seg;
    }
    return out.join(QLatin1Char('/'));
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$') ||
           c == QLatin1Char('\\');
}

// Text of a shared string item or an inline string: its runs, without the phonetic guides.
QString stringItemText(pugi::xml_node item)
{
    QString text;
    for (pugi::xml_node n : item.children()) {
        if (std::strcmp(n.name(), "t") == 0)
            text += qs(n.text().get());
        else if (std::strcmp(n.name(), "r") == 0)
            text += qs(n.child("t").text().get());
    }
    return text;
}

// Built-in number formats that a reader may need to name.
QString builtinFormat(int id)
{
    static const QHash<int, QString> formats = {
        {0, QStringLiteral("General")},     {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},    {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},      {14, QStringLiteral("m/d/yyyy")},
        {15, QStringLiteral("d-mmm-yy")},   {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},     {20, QStringLiteral("h:mm")},
        {22, QStringLiteral("m/d/yyyy h:mm")}, {49, QStringLiteral("@")},
    };
    return formats.value(id, QStringLiteral("#%1").arg(id));
}

bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// True when a format code shows a date or a time: a date or time letter outside quoted text,
// escapes and bracketed sections (colours, conditions).
bool isDateFormatCode(const QString &code)
{
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0 && QStringLiteral("ymdhsgeYMDHSGE").contains(c)) {
            return !code.startsWith(QLatin1String("General"), Qt::CaseInsensitive);
        }
    }
    return false;
}

// One cell reference endpoint found in a formula.
struct RefPart {
    QString sheet;  // the sheet prefix, empty for this sheet
    int row = 0;
    int column = 0;
    bool rowAbsolute = false;
    bool columnAbsolute = false;
};

// Calls `change` for every A1 cell reference of a formula (without "=") and rebuilds the text
// from what it returns; a reference it moves off the sheet becomes #REF!.
QString rewriteReferences(const QString &formula, const std::function<bool(RefPart &)> &change)
{
    static const QRegularExpression cellRef(QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})$"));
    QString out;
    QString pendingSheet;  // the prefix of a range's first reference also holds for its second
    int i = 0;
    const int n = formula.size();
    while (i < n) {
        const QChar c = formula.at(i);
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
            pendingSheet.clear();
            continue;
        }
        if (c == QLatin1Char('\'') ) {  // a quoted sheet name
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
            if (i < n && formula.at(i) == QLatin1Char('!')) {
                out += QLatin1Char('!');
                ++i;
                pendingSheet = name;
            }
            continue;
        }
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
            if (i < n && formula.at(i) == QLatin1Char('!')) {
                out += run + QLatin1Char('!');
                ++i;
                pendingSheet = run;
                continue;
            }
            const QRegularExpressionMatch m = cellRef.match(run);
            const bool function = i < n && formula.at(i) == QLatin1Char('(');
            int column = 0, row = 0;
            if (m.hasMatch() && !function && parseCellName(m.captured(2) + m.captured(4), &row, &column)) {
                RefPart ref;
                ref.sheet = pendingSheet;
                ref.row = row;
                ref.column = column;
                ref.columnAbsolute = !m.captured(1).isEmpty();
                ref.rowAbsolute = !m.captured(3).isEmpty();
                if (!change(ref) || ref.row < 1 || ref.row > 1048576 || ref.column < 1 || ref.column > 16384) {
                    out += QStringLiteral("#REF!");
                } else {
                    out += (ref.columnAbsolute ? QStringLiteral("$") : QString()) + columnName(ref.column) +
                           (ref.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(ref.row);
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
        if (c != QLatin1Char(':'))
            pendingSheet.clear();
        out += c;
        ++i;
    }
    return out;
}

// Moves the relative parts of a formula's references, as copying the formula `dRow` rows and
// `dColumn` columns away does.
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

// Moves every reference to `sheet` at or below row `at` down by `count` rows, as inserting rows
// there does. References without a sheet prefix count as `sheet` when `unprefixedIsSheet`.
QString shiftFormulaRows(const QString &formula, const QString &sheet, bool unprefixedIsSheet, int at,
                         int count)
{
    return rewriteReferences(formula, [&](RefPart &ref) {
        const bool ours = ref.sheet.isEmpty() ? unprefixedIsSheet : ref.sheet == sheet;
        if (ours && ref.row >= at)
            ref.row += count;
        return true;
    });
}

// A range list ("A1:B2 D4") with every row at or below `at` moved down by `count`.
QString shiftRangeList(const QString &ranges, int at, int count)
{
    return shiftFormulaRows(ranges, QString(), true, at, count);
}

void setAttr(pugi::xml_node node, const char *name, const QString &value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(utf8(value).constData());
}

void setAttr(pugi::xml_node node, const char *name, int value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value);
}

QString attr(pugi::xml_node node, const char *name)
{
    return qs(node.attribute(name).value());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Free helpers

QDate serialToDate(double serial)
{
    return kDayZero.addDays(static_cast<qint64>(std::floor(serial)));
}

double dateToSerial(const QDate &date)
{
    return static_cast<double>(kDayZero.daysTo(date));
}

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
    while (i < name.size() && name.at(i).isLetter() && name.at(i).unicode() < 128) {
        col = col * 26 + (name.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
        if (col > 16384)
            return false;
    }
    if (i == 0 || i == name.size())
        return false;
    bool ok = false;
    const int r = name.mid(i).toInt(&ok);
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
        if (c == QLatin1Char('"')) {
            const int close = f.indexOf(QLatin1Char('"'), i + 1);
            const int end = close < 0 ? n : close + 1;
            out += f.mid(i, end - i);
            i = end;
            continue;
        }
        const bool boundary = i == 0 || !isIdentChar(f.at(i - 1));
        if (boundary && (c == QLatin1Char('R') || c == QLatin1Char('r'))) {
            int pos = i + 1, r = 0, col = 0;
            bool rAbs = false, cAbs = false;
            if (readPart(pos, row, &r, &rAbs) && pos < n &&
                (f.at(pos) == QLatin1Char('C') || f.at(pos) == QLatin1Char('c'))) {
                ++pos;
                if (readPart(pos, column, &col, &cAbs) &&
                    !(pos < n && (isIdentChar(f.at(pos)) || f.at(pos) == QLatin1Char('(')))) {
                    if (r < 1 || col < 1)
                        out += QStringLiteral("#REF!");
                    else
                        out += (cAbs ? QStringLiteral("$") : QString()) + columnName(col) +
                               (rAbs ? QStringLiteral("$") : QString()) + QString::number(r);
                    i = pos;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The package

struct Workbook::Impl {
    struct Part {
        QString name;
        QByteArray data;
        std::unique_ptr<pugi::xml_document> doc;
        bool removed = false;
    };
    struct Sheet {
        QString name;
        QString part;
        bool prepared = false;
        bool written = false;  // its cells were changed: the results its formulas hold are stale
    };

    QString fileName;  // for messages
    std::vector<Part> parts;
    QString workbookPart;
    QString stylesPart;
    std::vector<Sheet> sheets;
    std::vector<QString> sharedStrings;
    std::map<QString, int> styleCache;

    Part *findPart(const QString &name)
    {
        for (Part &p : parts)
            if (!p.removed && p.name == name)
                return &p;
        return nullptr;
    }

    bool hasPart(const QString &name) { return findPart(name) != nullptr; }

    pugi::xml_document &xml(const QString &name, const QString &damagedMessage = QString())
    {
        Part *p = findPart(name);
        if (!p)
            throw WorkbookError(QStringLiteral("ブック「%1」の構成が壊れています（%2 がありません）。")
                                    .arg(fileName, name));
        if (!p->doc) {
            auto doc = std::make_unique<pugi::xml_document>();
            const pugi::xml_parse_result r = doc->load_buffer(
                p->data.constData(), size_t(p->data.size()),
                pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single);
            if (!r || !doc->document_element())
                throw WorkbookError(damagedMessage.isEmpty()
                                        ? QStringLiteral("ブック「%1」の一部（%2）が壊れているため読めません。")
                                              .arg(fileName, name)
                                        : damagedMessage);
            p->doc = std::move(doc);
        }
        return *p->doc;
    }

    void addPart(const QString &name, const QByteArray &data)
    {
        parts.push_back(Part{name, data, nullptr, false});
    }

    // The relationships of `part`, as (id, type, target part, external) rows.
    pugi::xml_node relationships(const QString &part)
    {
        const QString rels = relsPathOf(part);
        if (!hasPart(rels))
            addPart(rels, QByteArray(kXmlDeclaration) +
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                              "relationships\"></Relationships>");
        return xml(rels).document_element();
    }

    QString relationshipTarget(const QString &part, const char *typeTail)
    {
        for (pugi::xml_node r : relationships(part).children("Relationship"))
            if (endsWith(r.attribute("Type").value(), typeTail))
                return resolveTarget(part, attr(r, "Target"));
        return QString();
    }

    QString newRelationshipId(pugi::xml_node rels)
    {
        QSet<QString> used;
        for (pugi::xml_node r : rels.children("Relationship"))
            used.insert(attr(r, "Id"));
        for (int i = 1;; ++i)
            if (!used.contains(QStringLiteral("rId%1").arg(i)))
                return QStringLiteral("rId%1").arg(i);
    }

    void load()
    {
        workbookPart = QString();
        for (pugi::xml_node r : xml(QStringLiteral("_rels/.rels")).document_element().children("Relationship"))
            if (endsWith(r.attribute("Type").value(), "/officeDocument"))
                workbookPart = resolveTarget(QString(), attr(r, "Target"));
        if (workbookPart.isEmpty() || !hasPart(workbookPart))
            throw WorkbookError(QStringLiteral("選択したファイル「%1」はExcelブックの形式になっていません。")
                                    .arg(fileName));
        pugi::xml_node wb = xml(workbookPart).document_element();
        pugi::xml_node rels = relationships(workbookPart);
        for (pugi::xml_node s : wb.child("sheets").children("sheet")) {
            QString rid;
            for (pugi::xml_attribute a : s.attributes())
                if (endsWith(a.name(), ":id"))
                    rid = qs(a.value());
            QString target;
            bool worksheet = false;
            for (pugi::xml_node r : rels.children("Relationship"))
                if (attr(r, "Id") == rid) {
                    target = resolveTarget(workbookPart, attr(r, "Target"));
                    worksheet = endsWith(r.attribute("Type").value(), "/worksheet");
                }
            // Chart sheets and dialog sheets are listed but cannot be filled.
            sheets.push_back(Sheet{attr(s, "name"), worksheet ? target : QString(), false});
        }
        stylesPart = relationshipTarget(workbookPart, "/styles");
        const QString sst = relationshipTarget(workbookPart, "/sharedStrings");
        if (!sst.isEmpty() && hasPart(sst))
            for (pugi::xml_node si : xml(sst).document_element().children("si"))
                sharedStrings.push_back(stringItemText(si));
    }

    pugi::xml_node sheetRoot(int index)
    {
        Sheet &s = sheets.at(size_t(index));
        const QString damaged = QStringLiteral("ブック「%1」のシート「%2」のデータが壊れているため読めません。")
                                    .arg(fileName, s.name);
        if (s.part.isEmpty() || !hasPart(s.part))
            throw WorkbookError(damaged);
        pugi::xml_node root = xml(s.part, damaged).document_element();
        if (!s.prepared) {
            if (!root.child("sheetData"))
                throw WorkbookError(damaged);
            prepareSheet(root, damaged,
                         QStringLiteral("ブック「%1」のシート「%2」は行が多すぎるため（%3 行まで）読みません。")
                             .arg(fileName, s.name)
                             .arg(MaxFilledRows));
            s.prepared = true;
        }
        return root;
    }

    // The sheet about to be changed.
    pugi::xml_node writableRoot(int index)
    {
        pugi::xml_node root = sheetRoot(index);
        sheets.at(size_t(index)).written = true;
        return root;
    }

    // Gives every row and cell its reference (a writer may leave them out) and turns shared
    // formulas into formulas of their own, so rows can be copied and moved one by one.
    static void prepareSheet(pugi::xml_node root, const QString &damaged, const QString &tooLong)
    {
        int lastRow = 0, rowCount = 0;
        struct Master {
            QString text;
            int row, column;
        };
        std::map<QString, Master> masters;
        for (pugi::xml_node row : root.child("sheetData").children("row")) {
            const int r = row.attribute("r") ? row.attribute("r").as_int() : lastRow + 1;
            if (r <= lastRow || r > MaxSheetRows)
                throw WorkbookError(damaged);
            if (++rowCount > MaxFilledRows)
                throw WorkbookError(tooLong);
            setAttr(row, "r", r);
            lastRow = r;
            int lastColumn = 0;
            for (pugi::xml_node c : row.children("c")) {
                int cr = r, cc = lastColumn + 1;
                if (c.attribute("r") && (!parseCellName(attr(c, "r"), &cr, &cc) || cr != r))
                    throw WorkbookError(damaged);
                if (cc <= lastColumn || cc > MaxSheetColumns)
                    throw WorkbookError(damaged);
                setAttr(c, "r", cellName(r, cc));
                lastColumn = cc;
                pugi::xml_node f = c.child("f");
                if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 && f.attribute("ref") &&
                    *f.text().get())
                    masters[attr(f, "si")] = Master{qs(f.text().get()), r, cc};
            }
        }
        for (pugi::xml_node row : root.child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c")) {
                pugi::xml_node f = c.child("f");
                if (!f || std::strcmp(f.attribute("t").value(), "shared") != 0)
                    continue;
                int r = 0, cc = 0;
                parseCellName(attr(c, "r"), &r, &cc);
                auto m = masters.find(attr(f, "si"));
                if (m == masters.end()) {
                    c.remove_child(f);  // a shared formula without its master: keep the value
                    continue;
                }
                const QString text = translateFormula(m->second.text, r - m->second.row, cc - m->second.column);
                f.remove_attribute("t");
                f.remove_attribute("ref");
                f.remove_attribute("si");
                f.text().set(utf8(text).constData());
            }
    }

    // Styles ---------------------------------------------------------------------------------

    pugi::xml_node styles()
    {
        if (stylesPart.isEmpty() || !hasPart(stylesPart))
            throw WorkbookError(QStringLiteral("ブック「%1」に書式の情報がありません。").arg(fileName));
        return xml(stylesPart).document_element();
    }

    pugi::xml_node xf(int index)
    {
        int i = 0;
        for (pugi::xml_node x : styles().child("cellXfs").children("xf"))
            if (i++ == index)
                return x;
        return pugi::xml_node();
    }

    static pugi::xml_node nth(pugi::xml_node parent, const char *name, int index)
    {
        int i = 0;
        for (pugi::xml_node x : parent.children(name))
            if (i++ == index)
                return x;
        return pugi::xml_node();
    }

    static int countChildren(pugi::xml_node parent, const char *name)
    {
        int n = 0;
        for (pugi::xml_node x : parent.children(name)) {
            (void)x;
            ++n;
        }
        return n;
    }

    static int appendCounted(pugi::xml_node parent, pugi::xml_node item)
    {
        const int n = countChildren(parent, item.name());
        setAttr(parent, "count", n);
        return n - 1;
    }

    QString numberFormatCode(int numFmtId)
    {
        for (pugi::xml_node f : styles().child("numFmts").children("numFmt"))
            if (f.attribute("numFmtId").as_int() == numFmtId)
                return attr(f, "formatCode");
        return builtinFormat(numFmtId);
    }

    bool isDateFormat(int numFmtId)
    {
        if (isBuiltinDateFormat(numFmtId))
            return true;
        for (pugi::xml_node f : styles().child("numFmts").children("numFmt"))
            if (f.attribute("numFmtId").as_int() == numFmtId)
                return isDateFormatCode(attr(f, "formatCode"));
        return false;
    }

    // The fill of a solid background in the palette colour with colour index `index`.
    int paletteFill(int index)
    {
        if (index < 1 || index > PaletteSize)
            throw WorkbookError(QStringLiteral("色番号 %1 はパレットにありません。").arg(index));
        const QString key = QStringLiteral("fill:%1").arg(index);
        auto it = styleCache.find(key);
        if (it != styleCache.end())
            return it->second;
        pugi::xml_node fills = styles().child("fills");
        if (!fills)
            throw WorkbookError(QStringLiteral("ブック「%1」の書式の情報が壊れています。").arg(fileName));
        pugi::xml_node fill = fills.append_child("fill");
        pugi::xml_node pattern = fill.append_child("patternFill");
        pattern.append_attribute("patternType") = "solid";
        pattern.append_child("fgColor").append_attribute("indexed") = index + PaletteOffset;
        pattern.append_child("bgColor").append_attribute("indexed") = 64;
        const int id = appendCounted(fills, fill);
        styleCache[key] = id;
        return id;
    }

    // A cell format like `from` with one change, added once and shared by every cell that needs
    // the same change of the same format.
    int derivedXf(int from, const QString &change, const std::function<void(pugi::xml_node)> &apply)
    {
        const QString key = QStringLiteral("xf:%1:%2").arg(from).arg(change);
        auto it = styleCache.find(key);
        if (it != styleCache.end())
            return it->second;
        pugi::xml_node cellXfs = styles().child("cellXfs");
        pugi::xml_node source = xf(from);
        if (!cellXfs || !source)
            throw WorkbookError(QStringLiteral("ブック「%1」の書式の情報が壊れています。").arg(fileName));
        pugi::xml_node copy = cellXfs.append_copy(source);
        apply(copy);
        const int id = appendCounted(cellXfs, copy);
        styleCache[key] = id;
        return id;
    }
};

// ---------------------------------------------------------------------------------------------
// Cells

namespace {

int cellColumn(pugi::xml_node c)
{
    int r = 0, col = 0;
    parseCellName(qs(c.attribute("r").value()), &r, &col);
    return col;
}

pugi::xml_node findRow(pugi::xml_node sheetData, int row)
{
    for (pugi::xml_node r : sheetData.children("row")) {
        const int n = r.attribute("r").as_int();
        if (n == row)
            return r;
        if (n > row)
            break;
    }
    return pugi::xml_node();
}

pugi::xml_node findCell(pugi::xml_node rowNode, int column)
{
    for (pugi::xml_node c : rowNode.children("c")) {
        const int n = cellColumn(c);
        if (n == column)
            return c;
        if (n > column)
            break;
    }
    return pugi::xml_node();
}

// The style a new cell takes: its row's format when the row has one, else its column's.
int defaultCellStyle(pugi::xml_node root, pugi::xml_node rowNode, int column)
{
    if (rowNode.attribute("customFormat").as_bool())
        return rowNode.attribute("s").as_int();
    for (pugi::xml_node col : root.child("cols").children("col"))
        if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int())
            return col.attribute("style").as_int();
    return 0;
}

pugi::xml_node makeCell(pugi::xml_node root, int row, int column)
{
    pugi::xml_node sheetData = root.child("sheetData");
    pugi::xml_node rowNode;
    pugi::xml_node before;
    for (pugi::xml_node r : sheetData.children("row")) {
        const int n = r.attribute("r").as_int();
        if (n == row) {
            rowNode = r;
            break;
        }
        if (n > row) {
            before = r;
            break;
        }
    }
    if (!rowNode) {
        rowNode = before ? sheetData.insert_child_before("row", before) : sheetData.append_child("row");
        rowNode.append_attribute("r") = row;
    }
    pugi::xml_node cellBefore;
    for (pugi::xml_node c : rowNode.children("c")) {
        const int n = cellColumn(c);
        if (n == column)
            return c;
        if (n > column) {
            cellBefore = c;
            break;
        }
    }
    pugi::xml_node c = cellBefore ? rowNode.insert_child_before("c", cellBefore) : rowNode.append_child("c");
    c.append_attribute("r") = utf8(cellName(row, column)).constData();
    const int style = defaultCellStyle(root, rowNode, column);
    if (style != 0)
        c.append_attribute("s") = style;
    // Rows list the span of their cells only as a hint; a stale hint is dropped.
    rowNode.remove_attribute("spans");
    return c;
}

void clearCellContent(pugi::xml_node c)
{
    c.remove_attribute("t");
    while (pugi::xml_node f = c.child("f"))
        c.remove_child(f);
    while (pugi::xml_node v = c.child("v"))
        c.remove_child(v);
    while (pugi::xml_node is = c.child("is"))
        c.remove_child(is);
}

}  // namespace

QString Worksheet::name() const
{
    return m_book->d->sheets.at(size_t(m_index)).name;
}

CellValue Worksheet::value(int row, int column) const
{
    pugi::xml_node root = m_book->d->sheetRoot(m_index);
    pugi::xml_node c = findCell(findRow(root.child("sheetData"), row), column);
    CellValue v;
    if (!c)
        return v;
    const std::string t = c.attribute("t").value();
    const QString raw = qs(c.child("v").text().get());
    if (t == "inlineStr") {
        v.kind = CellValue::Text;
        v.text = stringItemText(c.child("is"));
        return v;
    }
    if (!c.child("v"))
        return v;
    if (t == "s") {
        bool ok = false;
        const int index = raw.trimmed().toInt(&ok);
        const auto &strings = m_book->d->sharedStrings;
        if (!ok || index < 0 || size_t(index) >= strings.size()) {
            v.kind = CellValue::Null;
            return v;
        }
        v.kind = CellValue::Text;
        v.text = strings.at(size_t(index));
    } else if (t == "str") {
        v.kind = CellValue::Text;
        v.text = raw;
    } else if (t == "b") {
        v.kind = CellValue::Boolean;
        v.number = raw.trimmed() == QLatin1String("1") ? 1 : 0;
    } else if (t == "e") {
        v.kind = CellValue::Error;
        v.text = raw;
    } else {
        if (raw.trimmed().isEmpty())
            return v;
        bool ok = false;
        v.number = raw.trimmed().toDouble(&ok);
        v.kind = ok ? CellValue::Number : CellValue::Null;
    }
    return v;
}

QString Worksheet::formula(int row, int column) const
{
    pugi::xml_node root = m_book->d->sheetRoot(m_index);
    pugi::xml_node c = findCell(findRow(root.child("sheetData"), row), column);
    return qs(c.child("f").text().get());
}

void Worksheet::setNumber(int row, int column, double value)
{
    pugi::xml_node c = makeCell(m_book->d->writableRoot(m_index), row, column);
    clearCellContent(c);
    c.append_child("v").text().set(utf8(QString::number(value, 'g', 17)).constData());
}

void Worksheet::setText(int row, int column, const QString &text)
{
    pugi::xml_node c = makeCell(m_book->d->writableRoot(m_index), row, column);
    clearCellContent(c);
    if (text.isEmpty())
        return;
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node t = c.append_child("is").append_child("t");
    if (text.front().isSpace() || text.back().isSpace())
        t.append_attribute("xml:space") = "preserve";
    t.text().set(utf8(text).constData());
}

void Worksheet::setDate(int row, int column, const QDate &date)
{
    Workbook::Impl &d = *m_book->d;
    pugi::xml_node c = makeCell(d.writableRoot(m_index), row, column);
    const int style = c.attribute("s").as_int();
    const int numFmt = d.xf(style).attribute("numFmtId").as_int();
    if (!d.isDateFormat(numFmt)) {
        const int dated = d.derivedXf(style, QStringLiteral("date"), [](pugi::xml_node x) {
            setAttr(x, "numFmtId", 14);
            setAttr(x, "applyNumberFormat", 1);
        });
        setAttr(c, "s", dated);
    }
    clearCellContent(c);
    c.append_child("v").text().set(utf8(QString::number(dateToSerial(date), 'g', 17)).constData());
}

void Worksheet::setFormulaR1C1(int row, int column, const QString &formula)
{
    pugi::xml_node c = makeCell(m_book->d->writableRoot(m_index), row, column);
    clearCellContent(c);
    c.append_child("f").text().set(utf8(formulaR1C1ToA1(formula, row, column)).constData());
}

void Worksheet::clearValue(int row, int column)
{
    pugi::xml_node root = m_book->d->writableRoot(m_index);
    if (pugi::xml_node c = findCell(findRow(root.child("sheetData"), row), column))
        clearCellContent(c);
}

void Worksheet::setFillIndex(int row, int column, int paletteIndex)
{
    Workbook::Impl &d = *m_book->d;
    pugi::xml_node c = makeCell(d.writableRoot(m_index), row, column);
    const int fill = d.paletteFill(paletteIndex);
    if (d.xf(c.attribute("s").as_int()).attribute("fillId").as_int() == fill)
        return;  // coloured already
    const int style = d.derivedXf(c.attribute("s").as_int(), QStringLiteral("fill%1").arg(fill),
                                  [fill](pugi::xml_node x) {
                                      setAttr(x, "fillId", fill);
                                      setAttr(x, "applyFill", 1);
                                  });
    setAttr(c, "s", style);
}

namespace {
int cellStyle(Workbook::Impl &d, int sheet, int row, int column)
{
    pugi::xml_node root = d.sheetRoot(sheet);
    pugi::xml_node c = findCell(findRow(root.child("sheetData"), row), column);
    if (c)
        return c.attribute("s").as_int();
    return defaultCellStyle(root, findRow(root.child("sheetData"), row), column);
}
}  // namespace

int Worksheet::fillIndex(int row, int column) const
{
    Workbook::Impl &d = *m_book->d;
    const int fillId = d.xf(cellStyle(d, m_index, row, column)).attribute("fillId").as_int();
    pugi::xml_node pattern = Workbook::Impl::nth(d.styles().child("fills"), "fill", fillId).child("patternFill");
    if (std::strcmp(pattern.attribute("patternType").value(), "solid") != 0)
        return -1;
    pugi::xml_attribute indexed = pattern.child("fgColor").attribute("indexed");
    const int index = indexed ? indexed.as_int() - PaletteOffset : -1;
    return index >= 1 && index <= PaletteSize ? index : -1;
}

QString Worksheet::numberFormat(int row, int column) const
{
    Workbook::Impl &d = *m_book->d;
    return d.numberFormatCode(d.xf(cellStyle(d, m_index, row, column)).attribute("numFmtId").as_int());
}

int Worksheet::fontId(int row, int column) const
{
    Workbook::Impl &d = *m_book->d;
    return d.xf(cellStyle(d, m_index, row, column)).attribute("fontId").as_int();
}

int Worksheet::borderId(int row, int column) const
{
    Workbook::Impl &d = *m_book->d;
    return d.xf(cellStyle(d, m_index, row, column)).attribute("borderId").as_int();
}

double Worksheet::rowHeight(int row) const
{
    pugi::xml_node r = findRow(m_book->d->sheetRoot(m_index).child("sheetData"), row);
    return r.attribute("ht").as_double();
}

QStringList Worksheet::mergedRanges() const
{
    QStringList out;
    for (pugi::xml_node m : m_book->d->sheetRoot(m_index).child("mergeCells").children("mergeCell"))
        out << attr(m, "ref");
    return out;
}

void Worksheet::insertCopiedRows(int first, int count, int at)
{
    Workbook::Impl &d = *m_book->d;
    pugi::xml_node root = d.writableRoot(m_index);
    pugi::xml_node sheetData = root.child("sheetData");
    const QString sheet = name();
    const int offset = at - first;
    if (count < 1 || first < 1 || offset < count)
        throw WorkbookError(QStringLiteral("行のコピー先が正しくありません。"));

    // 0. Conditional formats and input rules of the copied rows come along into the copy, as
    // copying cells takes their rules. A rule's range that reaches below the insertion point
    // grows with the move and covers the copy already.
    const int last = first + count - 1;
    std::vector<std::pair<pugi::xml_node, QStringList>> ruleCopies;
    auto collectRuleCopies = [&](pugi::xml_node rule) {
        QStringList added;
        for (const QString &part : attr(rule, "sqref").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList ends = QString(part).remove(QLatin1Char('$')).split(QLatin1Char(':'));
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            if (ends.size() > 2 || !parseCellName(ends.front(), &r1, &c1) ||
                !parseCellName(ends.back(), &r2, &c2))
                continue;
            if (r2 < first || r1 > last || r2 >= at)
                continue;
            const int from = std::max(r1, first) + offset, to = std::min(r2, last) + offset;
            added << (from == to && c1 == c2 ? cellName(from, c1)
                                              : cellName(from, c1) + QLatin1Char(':') + cellName(to, c2));
        }
        if (!added.isEmpty())
            ruleCopies.emplace_back(rule, added);
    };
    for (pugi::xml_node cf : root.children("conditionalFormatting"))
        collectRuleCopies(cf);
    for (pugi::xml_node dv : root.child("dataValidations").children("dataValidation"))
        collectRuleCopies(dv);

    // 1. Everything from row `at` on moves down; formulas that point there follow.
    for (pugi::xml_node r : sheetData.children("row")) {
        const int n = r.attribute("r").as_int();
        if (n >= at) {
            setAttr(r, "r", n + count);
            for (pugi::xml_node c : r.children("c"))
                setAttr(c, "r", cellName(n + count, cellColumn(c)));
        }
        for (pugi::xml_node c : r.children("c")) {
            pugi::xml_node f = c.child("f");
            if (f && *f.text().get())
                f.text().set(utf8(shiftFormulaRows(qs(f.text().get()), sheet, true, at, count)).constData());
            if (f && f.attribute("ref"))
                setAttr(f, "ref", shiftRangeList(attr(f, "ref"), at, count));
        }
    }
    auto shiftAttr = [&](pugi::xml_node parent, const char *child, const char *attrName) {
        for (pugi::xml_node n : parent.children(child))
            if (n.attribute(attrName))
                setAttr(n, attrName, shiftRangeList(attr(n, attrName), at, count));
    };
    pugi::xml_node merges = root.child("mergeCells");
    shiftAttr(merges, "mergeCell", "ref");
    for (pugi::xml_node cf : root.children("conditionalFormatting"))
        if (cf.attribute("sqref"))
            setAttr(cf, "sqref", shiftRangeList(attr(cf, "sqref"), at, count));
    shiftAttr(root.child("dataValidations"), "dataValidation", "sqref");
    shiftAttr(root.child("hyperlinks"), "hyperlink", "ref");
    if (pugi::xml_node filter = root.child("autoFilter"); filter.attribute("ref"))
        setAttr(filter, "ref", shiftRangeList(attr(filter, "ref"), at, count));
    for (pugi::xml_node brk : root.child("rowBreaks").children("brk"))
        if (brk.attribute("id").as_int() >= at)
            setAttr(brk, "id", brk.attribute("id").as_int() + count);

    for (const auto &[rule, added] : ruleCopies)
        setAttr(rule, "sqref", attr(rule, "sqref") + QLatin1Char(' ') + added.join(QLatin1Char(' ')));

    // 2. The copies of the source rows, with their heights and formats, formulas moved along.
    for (int src = first; src < first + count; ++src) {
        pugi::xml_node from = findRow(sheetData, src);
        if (!from)
            continue;
        const int target = src + offset;
        pugi::xml_node before;
        for (pugi::xml_node r : sheetData.children("row"))
            if (r.attribute("r").as_int() > target) {
                before = r;
                break;
            }
        pugi::xml_node copy = before ? sheetData.insert_copy_before(from, before) : sheetData.append_copy(from);
        setAttr(copy, "r", target);
        for (pugi::xml_node c : copy.children("c")) {
            setAttr(c, "r", cellName(target, cellColumn(c)));
            pugi::xml_node f = c.child("f");
            if (f && *f.text().get())
                f.text().set(utf8(translateFormula(qs(f.text().get()), offset, 0)).constData());
            if (f && f.attribute("ref"))
                setAttr(f, "ref", translateFormula(attr(f, "ref"), offset, 0));
        }
    }
    // Merged ranges inside the source rows are merged in the copy as well.
    if (merges) {
        std::vector<QString> copies;
        for (pugi::xml_node m : merges.children("mergeCell")) {
            const QStringList ends = attr(m, "ref").split(QLatin1Char(':'));
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            if (ends.size() != 2 || !parseCellName(ends[0], &r1, &c1) || !parseCellName(ends[1], &r2, &c2))
                continue;
            if (r1 >= first && r2 < first + count)
                copies.push_back(cellName(r1 + offset, c1) + QLatin1Char(':') + cellName(r2 + offset, c2));
        }
        for (const QString &ref : copies) {
            pugi::xml_node m = merges.append_child("mergeCell");
            m.append_attribute("ref") = utf8(ref).constData();
        }
        setAttr(merges, "count", Workbook::Impl::countChildren(merges, "mergeCell"));
    }

    // 3. Print ranges and other names that point into this sheet.
    pugi::xml_node names = d.xml(d.workbookPart).document_element().child("definedNames");
    for (pugi::xml_node n : names.children("definedName")) {
        const bool local = n.attribute("localSheetId") && n.attribute("localSheetId").as_int() == m_index;
        n.text().set(utf8(shiftFormulaRows(qs(n.text().get()), sheet, local, at, count)).constData());
    }
}

// ---------------------------------------------------------------------------------------------
// The workbook

Workbook::Workbook() : d(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("ファイル「%1」が見つかりません。").arg(path));
    if (info.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0) {
        // The old binary format is read through LibreOffice's conversion; the converted copy
        // lives only as long as reading it takes.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw WorkbookError(QStringLiteral("一時フォルダーを作れませんでした。"));
        std::unique_ptr<Workbook> book = open(convertXls(path, folder.path()));
        book->d->fileName = info.fileName();
        return book;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("ファイル「%1」を読めません。\r\n%2").arg(path, file.errorString()));
    // A template is a few hundred kilobytes; a file far larger is no template.
    if (file.size() > MaxPackageBytes)
        throw WorkbookError(
            QStringLiteral("ファイル「%1」は大きすぎるため、ひな形のブックとして読みません（%2 MB まで）。")
                .arg(info.fileName())
                .arg(MaxPackageBytes >> 20));
    return openData(file.readAll(), info.fileName());
}

std::unique_ptr<Workbook> Workbook::openData(const QByteArray &bytes, const QString &fileName)
{
    // A workbook saved with a password is an encrypted compound file, not a zip package.
    static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (bytes.startsWith(compoundFile))
        throw WorkbookError(QStringLiteral("ブック「%1」はパスワードで保護されているため読めません。\r\n"
                                           "パスワードを外して保存したブックを選んで下さい。")
                                .arg(fileName));
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError) : nullptr;
    zip_error_fini(&zipError);
    if (!zip) {
        if (source)
            zip_source_free(source);
        throw WorkbookError(
            QStringLiteral("選択したファイル「%1」はExcelブック（.xlsx）として開けません。").arg(fileName));
    }
    std::unique_ptr<Workbook> book(new Workbook);
    book->d->fileName = fileName;
    const QString damaged = QStringLiteral("ブック「%1」が壊れているため読めません。").arg(fileName);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    qint64 expanded = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_NAME)) {
            zip_discard(zip);
            throw WorkbookError(damaged);
        }
        const QString name = QString::fromUtf8(st.name);
        // Part names are paths inside the package only: one that climbs out of it or starts at the
        // root is not what a spreadsheet program writes.
        if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
            || name.contains(QLatin1Char(':'))
            || name.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains(QStringLiteral(".."))) {
            zip_discard(zip);
            throw WorkbookError(QStringLiteral("ブック「%1」の中に正しくない部品名（%2）があるため読みません。")
                                    .arg(fileName, name));
        }
        // The expanded size is capped before anything is expanded: a small file whose parts
        // expand a thousandfold is refused instead of filling the memory.
        expanded += qint64(st.size);
        if (st.size > zip_uint64_t(MaxExpandedBytes) || expanded > MaxExpandedBytes) {
            zip_discard(zip);
            throw WorkbookError(QStringLiteral("ブック「%1」は展開すると大きすぎるため読みません（%2 MB まで）。")
                                    .arg(fileName)
                                    .arg(MaxExpandedBytes >> 20));
        }
        if (name.endsWith(QLatin1Char('/')))
            continue;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        bool ok = f != nullptr;
        if (f) {
            // Reads at most the size the directory states; a part that expands further fails its check.
            ok = zip_fread(f, data.data(), st.size) == zip_int64_t(st.size);
            char extra;
            ok = ok && zip_fread(f, &extra, 1) == 0;
            ok = zip_fclose(f) == 0 && ok;
        }
        if (!ok) {
            zip_discard(zip);
            throw WorkbookError(damaged);
        }
        book->d->addPart(name, data);
    }
    zip_discard(zip);
    // Macros cannot go along into a file saved as .xlsx, and a copy without them would not be
    // what the template's author made: such a template is refused, and the message says so.
    for (const Impl::Part &part : book->d->parts)
        if (part.name.endsWith(QLatin1String("vbaProject.bin"), Qt::CaseInsensitive)
            || (part.name == QLatin1String("[Content_Types].xml") && part.data.contains("macroEnabled")))
            throw WorkbookError(
                QStringLiteral(
                    "ブック「%1」はマクロを含むブック（.xlsm）です。マクロは書き出すブックに残せないため、"
                    "ひな形には使えません。\r\nマクロのない Excel "
                    "ブック（.xlsx）として保存したものを選んで下さい。")
                    .arg(fileName));
    if (!book->d->hasPart(QStringLiteral("[Content_Types].xml")) || !book->d->hasPart(QStringLiteral("_rels/.rels")))
        throw WorkbookError(
            QStringLiteral("選択したファイル「%1」はExcelブックの形式になっていません。").arg(fileName));
    book->d->load();
    return book;
}

int Workbook::sheetCount() const
{
    return int(d->sheets.size());
}

QString Workbook::sheetName(int index) const
{
    return d->sheets.at(size_t(index)).name;
}

int Workbook::findSheet(const QString &name) const
{
    for (size_t i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Worksheet Workbook::sheet(int index)
{
    d->sheetRoot(index);  // reads it now, so a damaged sheet is reported here
    return Worksheet(this, index);
}

int Workbook::copySheetToEnd(int index)
{
    pugi::xml_node sourceRoot = d->sheetRoot(index);
    const Impl::Sheet source = d->sheets.at(size_t(index));

    // The copy's name: "Sheet1 (2)", or the next free number.
    QString name;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = source.name.left(31 - suffix.size()) + suffix;
        if (findSheet(name) < 0)
            break;
    }
    QString part;
    for (int n = 1;; ++n) {
        part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n);
        if (!d->hasPart(part))
            break;
    }

    // The sheet's XML, without what it shares with other parts (drawings, comments, tables,
    // printer settings): a copy cannot own them, only external links come along.
    auto doc = std::make_unique<pugi::xml_document>();
    (void)sourceRoot;
    doc->reset(d->xml(source.part));
    pugi::xml_node root = doc->document_element();
    QSet<QString> keptIds;
    const QString sourceRels = relsPathOf(source.part);
    if (d->hasPart(sourceRels)) {
        pugi::xml_node rels = d->relationships(source.part);
        QByteArray relsXml = QByteArray(kXmlDeclaration) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (pugi::xml_node r : rels.children("Relationship"))
            if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) {
                keptIds.insert(attr(r, "Id"));
                std::ostringstream os;
                r.print(os, "", pugi::format_raw);
                relsXml += QByteArray::fromStdString(os.str());
            }
        relsXml += "</Relationships>";
        d->addPart(relsPathOf(part), relsXml);
    }
    std::vector<pugi::xml_node> drop;
    std::function<void(pugi::xml_node)> visit = [&](pugi::xml_node n) {
        for (pugi::xml_attribute a : n.attributes())
            if (endsWith(a.name(), ":id") && !keptIds.contains(qs(a.value()))) {
                if (std::strcmp(n.name(), "pageSetup") != 0) {
                    drop.push_back(n);
                    return;  // goes with everything inside it
                }
                n.remove_attribute(a);
                break;
            }
        for (pugi::xml_node c : n.children())
            visit(c);
    };
    visit(root);
    for (pugi::xml_node n : drop) {
        pugi::xml_node parent = n.parent();
        parent.remove_child(n);
        // A list left without its items (tableParts, controls, oleObjects) goes too.
        if (!parent.first_child() && parent != root &&
            (std::strcmp(parent.name(), "tableParts") == 0 || std::strcmp(parent.name(), "controls") == 0 ||
             std::strcmp(parent.name(), "oleObjects") == 0))
            parent.parent().remove_child(parent);
    }
    // The copy is the active sheet.
    for (pugi::xml_node v : root.child("sheetViews").children("sheetView"))
        setAttr(v, "tabSelected", 1);
    {
        std::ostringstream os;
        doc->save(os, "", pugi::format_raw);
        d->addPart(part, QByteArray::fromStdString(os.str()));
    }

    // The package learns of the new part.
    pugi::xml_node types = d->xml(QStringLiteral("[Content_Types].xml")).document_element();
    pugi::xml_node override = types.append_child("Override");
    override.append_attribute("PartName") = utf8(QLatin1Char('/') + part).constData();
    override.append_attribute("ContentType") = kWorksheetContentType;

    pugi::xml_node rels = d->relationships(d->workbookPart);
    const QString rid = d->newRelationshipId(rels);
    pugi::xml_node rel = rels.append_child("Relationship");
    rel.append_attribute("Id") = utf8(rid).constData();
    rel.append_attribute("Type") = kWorksheetType;
    rel.append_attribute("Target") = utf8(part.mid(partFolder(d->workbookPart).size())).constData();

    pugi::xml_node wb = d->xml(d->workbookPart).document_element();
    pugi::xml_node sheets = wb.child("sheets");
    int maxId = 0;
    QString ridAttr = QStringLiteral("r:id");
    for (pugi::xml_node s : sheets.children("sheet")) {
        maxId = std::max(maxId, s.attribute("sheetId").as_int());
        for (pugi::xml_attribute a : s.attributes())
            if (endsWith(a.name(), ":id"))
                ridAttr = qs(a.name());
    }
    pugi::xml_node entry = sheets.append_child("sheet");
    entry.append_attribute("name") = utf8(name).constData();
    entry.append_attribute("sheetId") = maxId + 1;
    entry.append_attribute(utf8(ridAttr).constData()) = utf8(rid).constData();
    if (!wb.attribute(utf8(QStringLiteral("xmlns:") + ridAttr.section(QLatin1Char(':'), 0, 0)).constData()))
        wb.append_attribute(utf8(QStringLiteral("xmlns:") + ridAttr.section(QLatin1Char(':'), 0, 0)).constData()) =
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

    const int newIndex = int(d->sheets.size());
    // Names that belong to the source sheet (its print area, print titles) belong to the copy too.
    pugi::xml_node names = wb.child("definedNames");
    std::vector<pugi::xml_node> local;
    for (pugi::xml_node n : names.children("definedName"))
        if (n.attribute("localSheetId") && n.attribute("localSheetId").as_int() == index)
            local.push_back(n);
    const QString quotedSource = QLatin1Char('\'') + QString(source.name).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                 QStringLiteral("'!");
    const QString quotedCopy = QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) +
                               QStringLiteral("'!");
    for (pugi::xml_node n : local) {
        pugi::xml_node copy = names.append_copy(n);
        setAttr(copy, "localSheetId", newIndex);
        QString text = qs(n.text().get());
        text.replace(quotedSource, quotedCopy);
        text.replace(source.name + QLatin1Char('!'), quotedCopy);
        copy.text().set(utf8(text).constData());
    }
    // Other sheets are no longer selected; the workbook opens on the copy.
    for (const Impl::Sheet &s : d->sheets)
        if (!s.part.isEmpty() && d->hasPart(s.part) && s.prepared)
            for (pugi::xml_node v : d->xml(s.part).document_element().child("sheetViews").children("sheetView"))
                v.remove_attribute("tabSelected");
    for (pugi::xml_node v : wb.child("bookViews").children("workbookView"))
        setAttr(v, "activeTab", newIndex);

    d->sheets.push_back(Impl::Sheet{name, part, false});
    return newIndex;
}

void Workbook::saveAs(const QString &path)
{
    const QFileInfo target(path);
    if (target.exists())
        throw WorkbookError(QStringLiteral("ファイル「%1」は既にあります。上書きはしません。").arg(path));

    // Other sheets keep their selection only when they were read; make sure none stays
    // selected beside the active copy.
    pugi::xml_node wb = d->xml(d->workbookPart).document_element();
    const int active = wb.child("bookViews").child("workbookView").attribute("activeTab").as_int();
    for (size_t i = 0; i < d->sheets.size(); ++i) {
        const Impl::Sheet &s = d->sheets[i];
        if (int(i) == active || s.part.isEmpty() || !d->hasPart(s.part))
            continue;
        try {
            for (pugi::xml_node v : d->xml(s.part).document_element().child("sheetViews").children("sheetView"))
                v.remove_attribute("tabSelected");
        } catch (const WorkbookError &) {
            // A sheet that cannot be read is written back as it was.
        }
    }
    // Formulas were written without results: the spreadsheet application computes them on
    // opening, and rebuilds its calculation order, which no longer fits.
    pugi::xml_node calc = wb.child("calcPr");
    if (!calc) {
        // Its place in the workbook part: after the sheets and what may follow them.
        pugi::xml_node after = wb.child("sheets");
        for (const char *name : {"functionGroups", "externalReferences", "definedNames"})
            if (wb.child(name))
                after = wb.child(name);
        calc = wb.insert_child_after("calcPr", after);
    }
    setAttr(calc, "fullCalcOnLoad", 1);
    const QString calcChain = d->relationshipTarget(d->workbookPart, "/calcChain");
    if (!calcChain.isEmpty()) {
        if (Impl::Part *p = d->findPart(calcChain))
            p->removed = true;
        pugi::xml_node rels = d->relationships(d->workbookPart);
        for (pugi::xml_node r : rels.children("Relationship"))
            if (endsWith(r.attribute("Type").value(), "/calcChain")) {
                rels.remove_child(r);
                break;
            }
        pugi::xml_node types = d->xml(QStringLiteral("[Content_Types].xml")).document_element();
        for (pugi::xml_node o : types.children("Override"))
            if (attr(o, "PartName") == QLatin1Char('/') + calcChain) {
                types.remove_child(o);
                break;
            }
    }
    // The used range of the sheets that were written. Their formulas lose the results stored
    // with them: those were worked out from the cells before the changes, and a spreadsheet
    // program that trusts stored results would show them instead of computing them again.
    for (const Impl::Sheet &s : d->sheets) {
        if (!s.prepared)
            continue;
        pugi::xml_node root = d->xml(s.part).document_element();
        if (s.written)
            for (pugi::xml_node r : root.child("sheetData").children("row"))
                for (pugi::xml_node c : r.children("c"))
                    if (c.child("f")) {
                        c.remove_attribute("t");
                        while (pugi::xml_node v = c.child("v"))
                            c.remove_child(v);
                    }
        int maxRow = 0, maxColumn = 0;
        for (pugi::xml_node r : root.child("sheetData").children("row"))
            for (pugi::xml_node c : r.children("c")) {
                maxRow = std::max(maxRow, r.attribute("r").as_int());
                maxColumn = std::max(maxColumn, cellColumn(c));
            }
        if (pugi::xml_node dim = root.child("dimension"); dim && maxRow > 0)
            setAttr(dim, "ref", QStringLiteral("A1:") + cellName(maxRow, maxColumn));
    }

    std::vector<std::pair<QString, QByteArray>> entries;
    for (Impl::Part &p : d->parts) {
        if (p.removed)
            continue;
        if (p.doc) {
            std::ostringstream os;
            p.doc->save(os, "", pugi::format_raw);
            entries.emplace_back(p.name, QByteArray::fromStdString(os.str()));
        } else {
            entries.emplace_back(p.name, p.data);
        }
    }

    const QString temp = target.absolutePath() + QStringLiteral("/.%1.%2.tmp")
                                                     .arg(target.fileName())
                                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString writeFailed = QStringLiteral("ファイル「%1」を書き込めませんでした。").arg(path);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip)
        throw WorkbookError(writeFailed + QStringLiteral("\r\nフォルダーに書き込めるか確かめて下さい。"));
    for (const auto &[name, data] : entries) {
        zip_source_t *src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src || zip_file_add(zip, utf8(name).constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(zip);
            throw WorkbookError(writeFailed);
        }
    }
    if (zip_close(zip) != 0) {
        const QString detail = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        QFile::remove(temp);
        throw WorkbookError(writeFailed + QStringLiteral("\r\n") + detail);
    }
    // Renaming never replaces a file that appeared meanwhile.
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw WorkbookError(writeFailed);
    }
}

QString Workbook::convertXls(const QString &path, const QString &folder)
{
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        throw WorkbookError(QStringLiteral("Excel 97-2003 形式（.xls）のブックは、LibreOffice がないと読めません。\r\n"
                                           "テンプレートを .xlsx 形式で保存し直して選んで下さい。"));
    QProcess p;
    p.setProgram(office);
    p.setArguments({QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(folder + QStringLiteral("/profile")).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                    QStringLiteral("--outdir"), folder, path});
    p.start();
    const bool finished = p.waitForFinished(180000);
    const QString result = folder + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".xlsx");
    if (!finished || p.exitCode() != 0 || !QFileInfo::exists(result)) {
        if (!finished)
            p.kill();
        throw WorkbookError(QStringLiteral("ブック「%1」を .xlsx 形式に変換できませんでした。")
                                .arg(QFileInfo(path).fileName()));
    }
    return result;
}
