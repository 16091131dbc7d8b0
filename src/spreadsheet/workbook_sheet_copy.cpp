// Copying a sheet to the end of the workbook.

#include "spreadsheet/workbook.h"

#include "spreadsheet/workbook_impl.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace workbook_xml;

int Workbook::copySheetToEnd(int index)
{
    pugi::xml_node sourceRoot = d->sheetRoot(index);
    // The source entry is held by value, so it stays valid when the copy is pushed onto d->sheets
    // at the end.
    const Impl::Sheet source = d->sheets.at(size_t(index));

    // The copy's name: "Sheet1 (2)", or the next free number.
    QString name;
    // Names are tried from " (2)" upward, with the source name cut so that the whole stays within
    // 31 characters: a 31-character name keeps its first 27 characters before " (2)".
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = source.name.left(31 - suffix.size()) + suffix;
        if (findSheet(name) < 0)
            break;
    }
    QString part;
    // The first sheetN.xml not yet in the package becomes the copy's part: with sheet1 to sheet3
    // present, it is sheet4.xml.
    for (int n = 1;; ++n) {
        part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n);
        if (!d->hasPart(part))
            break;
    }

    // The sheet's XML, without what it shares with other parts (drawings, comments, tables,
    // printer settings): a copy cannot own them, only external links come along.
    auto doc = std::make_unique<pugi::xml_document>();
    (void)sourceRoot;
    // Resetting from another document copies it, so the edits below leave the source sheet
    // unchanged.
    doc->reset(d->xml(source.part));
    pugi::xml_node root = doc->document_element();
    QSet<QString> keptIds;
    const QString sourceRels = relsPathOf(source.part);
    // The copy gets a relationships part of its own whenever the source has one. It holds only the
    // external targets, under their old Ids, so the attributes pointing to them stay valid; it may
    // be left empty.
    if (d->hasPart(sourceRels)) {
        pugi::xml_node rels = d->relationships(source.part);
        QByteArray relsXml =
            QByteArray(kXmlDeclaration)
            + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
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
    // An element with an attribute ending in ":id" whose value is not a kept Id is marked for
    // removal along with all it contains. pageSetup only loses the attribute and keeps its print
    // settings.
    std::function<void(pugi::xml_node)> visit = [&](pugi::xml_node n) {
        for (pugi::xml_attribute a : n.attributes())
            if (endsWith(a.name(), ":id") && !keptIds.contains(qs(a.value()))) {
                if (std::strcmp(n.name(), "pageSetup") != 0) {
                    drop.push_back(n);
                    return;  // goes with everything inside it
                }
                n.remove_attribute(a);
                // The loop stops at once, as the removed attribute can no longer be stepped past.
                break;
            }
        for (pugi::xml_node c : n.children())
            visit(c);
    };
    // Removal waits until the walk has ended, so the walk never runs over nodes it is taking out.
    visit(root);
    for (pugi::xml_node n : drop) {
        pugi::xml_node parent = n.parent();
        parent.remove_child(n);
        // A list left without its items (tableParts, controls, oleObjects) goes too.
        if (!parent.first_child() && parent != root
            && (std::strcmp(parent.name(), "tableParts") == 0 || std::strcmp(parent.name(), "controls") == 0
                || std::strcmp(parent.name(), "oleObjects") == 0))
            parent.parent().remove_child(parent);
    }
    // The copy is the active sheet.
    for (pugi::xml_node v : root.child("sheetViews").children("sheetView"))
        setAttr(v, "tabSelected", 1);
    {
        std::ostringstream os;
        // The finished copy is stored as serialized bytes under the new part name.
        doc->save(os, "", pugi::format_raw);
        d->addPart(part, QByteArray::fromStdString(os.str()));
    }

    // The package learns of the new part.
    pugi::xml_node types = d->xml(QStringLiteral("[Content_Types].xml")).document_element();
    pugi::xml_node override = types.append_child("Override");
    // Content-type part names start at the package root, hence the leading slash, as in
    // /xl/worksheets/sheet4.xml.
    override.append_attribute("PartName") = utf8(QLatin1Char('/') + part).constData();
    override.append_attribute("ContentType") = kWorksheetContentType;

    pugi::xml_node rels = d->relationships(d->workbookPart);
    const QString rid = d->newRelationshipId(rels);
    pugi::xml_node rel = rels.append_child("Relationship");
    rel.append_attribute("Id") = utf8(rid).constData();
    rel.append_attribute("Type") = kWorksheetType;
    // The target is written relative to the workbook part's folder, whose path is cut off the
    // front of the part name.
    rel.append_attribute("Target") = utf8(part.mid(partFolder(d->workbookPart).size())).constData();

    pugi::xml_node wb = d->xml(d->workbookPart).document_element();
    pugi::xml_node sheets = wb.child("sheets");
    int maxId = 0;
    QString ridAttr = QStringLiteral("r:id");
    // The new sheetId is one above the largest in use, so it is unique even when there are gaps.
    // The relationship attribute takes the prefix the existing sheets use, or r:id when none has
    // one.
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
    // If the workbook root does not declare that prefix, it is declared with the relationships
    // namespace.
    if (!wb.attribute(utf8(QStringLiteral("xmlns:") + ridAttr.section(QLatin1Char(':'), 0, 0)).constData()))
        wb.append_attribute(utf8(QStringLiteral("xmlns:") + ridAttr.section(QLatin1Char(':'), 0, 0)).constData()) =
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

    // The copy's index is the current sheet count, since it is appended at the end.
    const int newIndex = int(d->sheets.size());
    // Names that belong to the source sheet (its print area, print titles) belong to the copy too.
    pugi::xml_node names = wb.child("definedNames");
    std::vector<pugi::xml_node> local;
    for (pugi::xml_node n : names.children("definedName"))
        if (n.attribute("localSheetId") && n.attribute("localSheetId").as_int() == index)
            local.push_back(n);
    // Sheet references are matched in quoted form with apostrophes doubled: Bob's becomes
    // 'Bob''s'!.
    const QString quotedSource = QLatin1Char('\'')
                                 + QString(source.name).replace(QLatin1Char('\''), QStringLiteral("''"))
                                 + QStringLiteral("'!");
    const QString quotedCopy =
        QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("'!");
    for (pugi::xml_node n : local) {
        pugi::xml_node copy = names.append_copy(n);
        setAttr(copy, "localSheetId", newIndex);
        QString text = qs(n.text().get());
        text.replace(quotedSource, quotedCopy);
        // An unquoted reference such as Sales!A1 is rewritten into the quoted form too, since the
        // copy's name always contains a space and parentheses.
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
