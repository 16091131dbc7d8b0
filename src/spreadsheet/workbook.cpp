// The package held in memory, its styles, and the workbook's list of sheets.

#include "spreadsheet/workbook.h"

#include "spreadsheet/workbook_impl.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

WorkbookError::WorkbookError(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

namespace workbook_xml {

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

int defaultCellStyle(pugi::xml_node root, pugi::xml_node rowNode, int column)
{
    if (rowNode.attribute("customFormat").as_bool())
        return rowNode.attribute("s").as_int();
    for (pugi::xml_node col : root.child("cols").children("col"))
        if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int())
            return col.attribute("style").as_int();
    return 0;
}

}  // namespace workbook_xml

using namespace workbook_xml;

namespace {
const QDate kDayZero(1899, 12, 30);
}  // namespace

QDate serialToDate(double serial)
{
    return kDayZero.addDays(static_cast<qint64>(std::floor(serial)));
}

double dateToSerial(const QDate &date)
{
    return static_cast<double>(kDayZero.daysTo(date));
}

// ---------------------------------------------------------------------------------------------
// The package

Workbook::Impl::Part *Workbook::Impl::findPart(const QString &name)
{
    for (Part &p : parts)
        if (!p.removed && p.name == name)
            return &p;
    return nullptr;
}

pugi::xml_document &Workbook::Impl::xml(const QString &name, const QString &damagedMessage)
{
    Part *p = findPart(name);
    if (!p)
        throw WorkbookError(
            QStringLiteral("ブック「%1」の構成が壊れています（%2 がありません）。").arg(fileName, name));
    if (!p->doc) {
        auto doc = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result r =
            doc->load_buffer(p->data.constData(), size_t(p->data.size()),
                             pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single);
        if (!r || !doc->document_element())
            throw WorkbookError(
                damagedMessage.isEmpty()
                    ? QStringLiteral("ブック「%1」の一部（%2）が壊れているため読めません。").arg(fileName, name)
                    : damagedMessage);
        p->doc = std::move(doc);
    }
    return *p->doc;
}

void Workbook::Impl::addPart(const QString &name, const QByteArray &data)
{
    parts.push_back(Part{name, data, nullptr, false});
}

pugi::xml_node Workbook::Impl::relationships(const QString &part)
{
    const QString rels = relsPathOf(part);
    if (!hasPart(rels))
        addPart(rels, QByteArray(kXmlDeclaration)
                          + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                            "relationships\"></Relationships>");
    return xml(rels).document_element();
}

QString Workbook::Impl::relationshipTarget(const QString &part, const char *typeTail)
{
    for (pugi::xml_node r : relationships(part).children("Relationship"))
        if (endsWith(r.attribute("Type").value(), typeTail))
            return resolveTarget(part, attr(r, "Target"));
    return QString();
}

QString Workbook::Impl::newRelationshipId(pugi::xml_node rels)
{
    QSet<QString> used;
    for (pugi::xml_node r : rels.children("Relationship"))
        used.insert(attr(r, "Id"));
    for (int i = 1;; ++i)
        if (!used.contains(QStringLiteral("rId%1").arg(i)))
            return QStringLiteral("rId%1").arg(i);
}

// ---------------------------------------------------------------------------------------------
// Styles

pugi::xml_node Workbook::Impl::styles()
{
    if (stylesPart.isEmpty() || !hasPart(stylesPart))
        throw WorkbookError(QStringLiteral("ブック「%1」に書式の情報がありません。").arg(fileName));
    return xml(stylesPart).document_element();
}

pugi::xml_node Workbook::Impl::xf(int index)
{
    int i = 0;
    for (pugi::xml_node x : styles().child("cellXfs").children("xf"))
        if (i++ == index)
            return x;
    return pugi::xml_node();
}

pugi::xml_node Workbook::Impl::nth(pugi::xml_node parent, const char *name, int index)
{
    int i = 0;
    for (pugi::xml_node x : parent.children(name))
        if (i++ == index)
            return x;
    return pugi::xml_node();
}

int Workbook::Impl::countChildren(pugi::xml_node parent, const char *name)
{
    int n = 0;
    for (pugi::xml_node x : parent.children(name)) {
        (void)x;
        ++n;
    }
    return n;
}

int Workbook::Impl::appendCounted(pugi::xml_node parent, pugi::xml_node item)
{
    const int n = countChildren(parent, item.name());
    setAttr(parent, "count", n);
    return n - 1;
}

QString Workbook::Impl::numberFormatCode(int numFmtId)
{
    for (pugi::xml_node f : styles().child("numFmts").children("numFmt"))
        if (f.attribute("numFmtId").as_int() == numFmtId)
            return attr(f, "formatCode");
    return builtinFormat(numFmtId);
}

bool Workbook::Impl::isDateFormat(int numFmtId)
{
    if (isBuiltinDateFormat(numFmtId))
        return true;
    for (pugi::xml_node f : styles().child("numFmts").children("numFmt"))
        if (f.attribute("numFmtId").as_int() == numFmtId)
            return isDateFormatCode(attr(f, "formatCode"));
    return false;
}

int Workbook::Impl::paletteFill(int index)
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

int Workbook::Impl::derivedXf(int from, const QString &change, const std::function<void(pugi::xml_node)> &apply)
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

// ---------------------------------------------------------------------------------------------
// The workbook

Workbook::Workbook() : d(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;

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
