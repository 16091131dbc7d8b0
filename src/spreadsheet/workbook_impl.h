#pragma once
// Inside the workbook layer: the package held in memory, the XML helpers and the formula
// rewriting that reading, writing, copying sheets and inserting rows share. Only the layer's own
// files include this.

#include "spreadsheet/workbook.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace workbook_xml {

inline const char *const kWorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline const char *const kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline const char *const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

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

QString qs(const char *s);
QByteArray utf8(const QString &s);
bool endsWith(const char *s, const char *tail);
// The folder of a part ("xl/" for "xl/workbook.xml").
QString partFolder(const QString &part);
QString relsPathOf(const QString &part);
// A relationship's target as a part name inside the package.
QString resolveTarget(const QString &fromPart, const QString &target);
void setAttr(pugi::xml_node node, const char *name, const QString &value);
void setAttr(pugi::xml_node node, const char *name, int value);
QString attr(pugi::xml_node node, const char *name);

// Text of a shared string item or an inline string: its runs, without the phonetic guides.
QString stringItemText(pugi::xml_node item);
// Built-in number formats that a reader may need to name.
QString builtinFormat(int id);
bool isBuiltinDateFormat(int id);
// True when a format code shows a date or a time: a date or time letter outside quoted text,
// escapes and bracketed sections (colours, conditions).
bool isDateFormatCode(const QString &code);

// Cells of a sheet's XML, found by their references.
int cellColumn(pugi::xml_node c);
pugi::xml_node findRow(pugi::xml_node sheetData, int row);
pugi::xml_node findCell(pugi::xml_node rowNode, int column);
// The style a new cell takes: its row's format when the row has one, else its column's.
int defaultCellStyle(pugi::xml_node root, pugi::xml_node rowNode, int column);

// Formula rewriting -------------------------------------------------------------------------

bool isIdentChar(QChar c);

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
QString rewriteReferences(const QString &formula, const std::function<bool(RefPart &)> &change);
// Moves the relative parts of a formula's references, as copying the formula `dRow` rows and
// `dColumn` columns away does.
QString translateFormula(const QString &formula, int dRow, int dColumn);
// Moves every reference to `sheet` at or below row `at` down by `count` rows, as inserting rows
// there does. References without a sheet prefix count as `sheet` when `unprefixedIsSheet`.
QString shiftFormulaRows(const QString &formula, const QString &sheet, bool unprefixedIsSheet, int at, int count);
// A range list ("A1:B2 D4") with every row at or below `at` moved down by `count`.
QString shiftRangeList(const QString &ranges, int at, int count);

}  // namespace workbook_xml

// The package: its parts (XML parsed when first used), sheets, shared strings and the styles
// added while filling.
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
    QStringList cleanedCells;  // "Sheet1 (2)!A9": texts that lost characters a workbook cannot hold

    // The package ----------------------------------------------------------------------------

    Part *findPart(const QString &name);
    bool hasPart(const QString &name) { return findPart(name) != nullptr; }
    // A part's XML, parsed when first asked for; WorkbookError (`damagedMessage` or a general
    // one) when it is missing or not XML.
    pugi::xml_document &xml(const QString &name, const QString &damagedMessage = QString());
    void addPart(const QString &name, const QByteArray &data);
    // The relationships of `part`, as (id, type, target part, external) rows.
    pugi::xml_node relationships(const QString &part);
    QString relationshipTarget(const QString &part, const char *typeTail);
    QString newRelationshipId(pugi::xml_node rels);

    // Reading --------------------------------------------------------------------------------

    // The workbook part, its sheet list, the styles part and the shared strings.
    void load();
    // A sheet's XML, prepared when first read; WorkbookError when it is damaged or too long.
    pugi::xml_node sheetRoot(int index);
    // The sheet about to be changed.
    pugi::xml_node writableRoot(int index);
    // Gives every row and cell its reference (a writer may leave them out) and turns shared
    // formulas into formulas of their own, so rows can be copied and moved one by one.
    static void prepareSheet(pugi::xml_node root, const QString &damaged, const QString &tooLong);

    // Styles ---------------------------------------------------------------------------------

    pugi::xml_node styles();
    pugi::xml_node xf(int index);
    static pugi::xml_node nth(pugi::xml_node parent, const char *name, int index);
    static int countChildren(pugi::xml_node parent, const char *name);
    // Sets the list's count once `item` has been appended to it; returns the item's index.
    static int appendCounted(pugi::xml_node parent, pugi::xml_node item);
    QString numberFormatCode(int numFmtId);
    bool isDateFormat(int numFmtId);
    // The fill of a solid background in the palette colour with colour index `index`.
    int paletteFill(int index);
    // A cell format like `from` with one change, added once and shared by every cell that needs
    // the same change of the same format.
    int derivedXf(int from, const QString &change, const std::function<void(pugi::xml_node)> &apply);
};
