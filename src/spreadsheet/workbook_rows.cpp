// Inserting a copy of rows: the rows below, formulas, merged ranges, rules and print ranges
// follow.

#include "spreadsheet/workbook.h"

#include "spreadsheet/workbook_impl.h"

#include <algorithm>

using namespace workbook_xml;

void Worksheet::insertCopiedRows(int first, int count, int at)
{
    Workbook::Impl &d = *book_->d;
    // writableRoot marks this sheet as written, so saveAs later drops the stored results of every
    // formula on it.
    pugi::xml_node root = d.writableRoot(index_);
    pugi::xml_node sheetData = root.child("sheetData");
    const QString sheet = name();
    // offset is how far each copied row travels: first 3, count 2, at 10 gives 7, so rows 3 and 4
    // become rows 10 and 11.
    const int offset = at - first;
    // The copy must land at or below the row after the source block, so the source rows stay above
    // `at` and the shift never moves them. With first 3 and count 2, at 4 gives offset 1 and is
    // refused; 5 is the lowest allowed.
    if (count < 1 || first < 1 || offset < count)
        throw WorkbookError(QStringLiteral("行のコピー先が正しくありません。"));

    // 0. Conditional formats and input rules of the copied rows come along into the copy, as
    // copying cells takes their rules. A rule's range that reaches below the insertion point
    // grows with the move and covers the copy already.
    const int last = first + count - 1;
    // Each entry pairs a rule node with the ranges its copy adds, already written in the row
    // numbers they will have after the move.
    std::vector<std::pair<pugi::xml_node, QStringList>> ruleCopies;
    auto collectRuleCopies = [&](pugi::xml_node rule) {
        QStringList added;
        for (const QString &part : attr(rule, "sqref").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList ends = QString(part).remove(QLatin1Char('$')).split(QLatin1Char(':'));
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            // A part with more than one colon or an unreadable end is left alone; a single cell
            // splits into one end that serves as both corners.
            if (ends.size() > 2 || !parseCellName(ends.front(), &r1, &c1) || !parseCellName(ends.back(), &r2, &c2))
                continue;
            // A range must overlap rows first..last and end above `at`; B2:D12 with at 10 is
            // skipped.
            if (r2 < first || r1 > last || r2 >= at)
                continue;
            // Only the overlap is copied, moved by offset: B2:D5 with first 3, count 2 and at 10
            // yields B10:D11.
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
        // Formulas in every row, moved or not, have their row references shifted. The source rows
        // are included, so the copies made in step 2 start from already shifted references.
        for (pugi::xml_node c : r.children("c")) {
            pugi::xml_node f = c.child("f");
            if (f && *f.text().get())
                f.text().set(utf8(shiftFormulaRows(qs(f.text().get()), sheet, true, at, count)).constData());
            if (f && f.attribute("ref"))
                setAttr(f, "ref", shiftRangeList(attr(f, "ref"), at, count));
        }
    }
    // A missing parent has no children in pugixml, so absent sections are passed over.
    auto shiftAttr = [&](pugi::xml_node parent, const char *child, const char *attrName) {
        for (pugi::xml_node n : parent.children(child))
            if (n.attribute(attrName))
                setAttr(n, attrName, shiftRangeList(attr(n, attrName), at, count));
    };
    pugi::xml_node merges = root.child("mergeCells");
    shiftAttr(merges, "mergeCell", "ref");
    // Conditional formats are repeated siblings under the root rather than children of one list,
    // so they are walked directly.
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

    // The copied rule ranges are appended only now; appended before the shift, they would be moved
    // down by count a second time.
    for (const auto &[rule, added] : ruleCopies)
        setAttr(rule, "sqref", attr(rule, "sqref") + QLatin1Char(' ') + added.join(QLatin1Char(' ')));

    // 2. The copies of the source rows, with their heights and formats, formulas moved along.
    for (int src = first; src < first + count; ++src) {
        // A source row with no row element has nothing to copy.
        pugi::xml_node from = findRow(sheetData, src);
        if (!from)
            continue;
        const int target = src + offset;
        pugi::xml_node before;
        // The copy goes before the first row numbered above target, which keeps rows in ascending
        // order. The target numbers are free because rows from `at` on were moved by count.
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
            // Only merges lying wholly inside the source rows are repeated: A3:B4 with first 3,
            // count 2 and at 10 adds A10:B11.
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
        // The flag passed on is true only for names whose localSheetId is this sheet's index;
        // every name's text goes through the same row shift.
        const bool local = n.attribute("localSheetId") && n.attribute("localSheetId").as_int() == index_;
        n.text().set(utf8(shiftFormulaRows(qs(n.text().get()), sheet, local, at, count)).constData());
    }
}
