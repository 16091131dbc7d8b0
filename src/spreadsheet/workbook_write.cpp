// Writing: cell values, dates, formulas and fills, and saving the workbook as a new file.

#include "spreadsheet/workbook.h"

#include "spreadsheet/workbook_impl.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <algorithm>
#include <sstream>

using namespace workbook_xml;

namespace {

// Returns the cell at row and column, creating the row and the cell where missing. Rows are kept
// in ascending r and cells in ascending column, and an existing cell is returned as it is.
pugi::xml_node makeCell(pugi::xml_node root, int row, int column)
{
    pugi::xml_node sheetData = root.child("sheetData");
    pugi::xml_node rowNode;
    pugi::xml_node before;
    // The scan stops at the wanted row or at the first row above it, which relies on rows being in
    // order: with rows 1, 3 and 5, row 4 is inserted before 5.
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
    // A new cell takes the style defaultCellStyle finds for its row and column; style 0 is left
    // unwritten.
    const int style = defaultCellStyle(root, rowNode, column);
    if (style != 0)
        c.append_attribute("s") = style;
    // Rows list the span of their cells only as a hint; a stale hint is dropped.
    rowNode.remove_attribute("spans");
    return c;
}

// Strips value, type, formulas and inline text but keeps the cell's r and style, so a rewritten
// cell keeps its formatting.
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

pugi::xml_node Workbook::Impl::writableRoot(int index)
{
    pugi::xml_node root = sheetRoot(index);
    // Marking the sheet as written makes saveAs drop the stored formula results on it.
    sheets.at(size_t(index)).written = true;
    return root;
}

void Worksheet::setNumber(int row, int column, double value)
{
    pugi::xml_node c = makeCell(book_->d->writableRoot(index_), row, column);
    clearCellContent(c);
    // Seventeen significant digits give back the exact double when read; with no t attribute, the
    // cell holds a number.
    c.append_child("v").text().set(utf8(QString::number(value, 'g', 17)).constData());
}

// Returns the text with every character removed that XML 1.0 cannot hold: "A", U+0001, "B" comes
// back as "AB".
QString workbookSafeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t u = ch.unicode();
        // A complete surrogate pair is kept before the checks below, which would otherwise drop
        // both of its halves as surrogates.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += text.at(++i);
            continue;
        }
        // XML 1.0 allows tab, line feed and carriage return below U+0020, and no half of a pair.
        const bool control = u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D;
        if (control || ch.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += ch;
    }
    return out;
}

QStringList Workbook::cleanedCells() const
{
    return d->cleanedCells;
}

void Worksheet::setText(int row, int column, const QString &rawText)
{
    const QString text = workbookSafeText(rawText);
    // When cleaning changed the text, the cell's address, such as Data!B3, is recorded for
    // cleanedCells.
    if (text != rawText)
        book_->d->cleanedCells << name() + QLatin1Char('!') + cellName(row, column);
    pugi::xml_node c = makeCell(book_->d->writableRoot(index_), row, column);
    clearCellContent(c);
    // Empty text leaves the cell in place, with its style, but with no content.
    if (text.isEmpty())
        return;
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node t = c.append_child("is").append_child("t");
    // xml:space preserve keeps leading or trailing spaces from being trimmed. front and back are
    // safe here because empty text has already returned.
    if (text.front().isSpace() || text.back().isSpace())
        t.append_attribute("xml:space") = "preserve";
    t.text().set(utf8(text).constData());
}

void Worksheet::setDate(int row, int column, const QDate &date)
{
    Workbook::Impl &d = *book_->d;
    pugi::xml_node c = makeCell(d.writableRoot(index_), row, column);
    const int style = c.attribute("s").as_int();
    const int numFmt = d.xf(style).attribute("numFmtId").as_int();
    // When isDateFormat rejects the cell's number format, the cell switches to a style derived
    // from its own, with numFmtId 14 and applyNumberFormat set.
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
    pugi::xml_node c = makeCell(book_->d->writableRoot(index_), row, column);
    clearCellContent(c);
    // The R1C1 formula is converted to A1 relative to this cell. No result is stored; saveAs has
    // formulas computed on opening.
    c.append_child("f").text().set(utf8(formulaR1C1ToA1(formula, row, column)).constData());
}

void Worksheet::setFillIndex(int row, int column, int paletteIndex)
{
    Workbook::Impl &d = *book_->d;
    pugi::xml_node c = makeCell(d.writableRoot(index_), row, column);
    const int fill = d.paletteFill(paletteIndex);
    // If the cell's style already uses the palette's fill, nothing changes. Otherwise the cell
    // gets a style derived from its own under a key such as fill5, with that fill applied.
    if (d.xf(c.attribute("s").as_int()).attribute("fillId").as_int() == fill)
        return;  // coloured already
    const int style =
        d.derivedXf(c.attribute("s").as_int(), QStringLiteral("fill%1").arg(fill), [fill](pugi::xml_node x) {
            setAttr(x, "fillId", fill);
            setAttr(x, "applyFill", 1);
        });
    setAttr(c, "s", style);
}

void Workbook::saveAs(const QString &path)
{
    const QFileInfo target(path);
    // An existing file is never overwritten, and the rename at the end also refuses one that
    // appears in between.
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
        // calcPr is placed after the last of these that exists, or after sheets when none does,
        // which keeps the schema's element order.
        for (const char *name : {"functionGroups", "externalReferences", "definedNames"})
            if (wb.child(name))
                after = wb.child(name);
        calc = wb.insert_child_after("calcPr", after);
    }
    setAttr(calc, "fullCalcOnLoad", 1);
    // The calculation chain part is marked removed, and its relationship and content-type override
    // are taken out, so nothing in the package refers to it.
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
                        // The t attribute describes the stored result, so it goes together with
                        // the value.
                        c.remove_attribute("t");
                        while (pugi::xml_node v = c.child("v"))
                            c.remove_child(v);
                    }
        // The dimension becomes A1 to the largest row and column holding a cell: cells reaching
        // row 12 and column 4 give A1:D12. A sheet without cells keeps its old dimension.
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
        // Parsed parts are serialized again from their XML; parts never parsed go out as their
        // stored bytes.
        if (p.doc) {
            std::ostringstream os;
            p.doc->save(os, "", pugi::format_raw);
            entries.emplace_back(p.name, QByteArray::fromStdString(os.str()));
        } else {
            entries.emplace_back(p.name, p.data);
        }
    }

    // The temporary file sits beside the target under a hidden name ending in eight random hex
    // digits, such as .book.xlsx.0a1b2c3d.tmp, so the final step is a rename within one folder.
    const QString temp = target.absolutePath()
                         + QStringLiteral("/.%1.%2.tmp")
                               .arg(target.fileName())
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString writeFailed = QStringLiteral("ファイル「%1」を書き込めませんでした。").arg(path);
    int error = 0;
    // ZIP_EXCL makes opening fail if a file of that name already exists.
    zip_t *zip = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip)
        throw WorkbookError(writeFailed + QStringLiteral("\r\nフォルダーに書き込めるか確かめて下さい。"));
    for (const auto &[name, data] : entries) {
        // The source reads the entries' buffers without owning them, and libzip reads them only
        // when the archive is closed, so entries must outlive zip_close.
        zip_source_t *src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src || zip_file_add(zip, utf8(name).constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add rejected still belongs to the caller and is freed here;
            // discarding the archive writes nothing to disk.
            if (src)
                zip_source_free(src);
            zip_discard(zip);
            throw WorkbookError(writeFailed);
        }
    }
    if (zip_close(zip) != 0) {
        // The error text is read before zip_discard frees the archive, which a failed zip_close
        // leaves open.
        const QString detail = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        QFile::remove(temp);
        throw WorkbookError(writeFailed + QStringLiteral("\r\n") + detail);
    }
    // Renaming never replaces a file that appeared meanwhile.
    if (!QFile::rename(temp, path)) {
        // On failure the temporary file is removed, so nothing is left beside the target.
        QFile::remove(temp);
        throw WorkbookError(writeFailed);
    }
}
