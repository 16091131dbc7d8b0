#pragma once
// The page layout engine of the printouts: a page (size, margins) holds bands; a band holds cells
// placed in millimetres, framed or not, with text, font, alignment and wrapping. `paginate` turns a
// layout into pages of placed cells, a plain value that tests read without pixels; `renderPages`
// draws that value on any paged paint device (QPrinter for preview and printing, QPdfWriter for PDF).
//
// Cell heights are fixed: lines that do not fit under each other are cut off (PlacedCell::lines holds
// the lines that print). A line wider than its unwrapped cell is drawn condensed to fit, down to half
// its width; of a line wider still only the beginning prints, the characters that fit condensed.
//
// Pagination: the title band prints on the first page only, the page header on every page, then the
// lists one after the other (each list: its header, its rows, its footer), and the page footer at the
// bottom of every page. A row that does not fit on a page starts the next page. In a page-footer cell
// the texts PageNumberField and PageCountField are replaced by the page's number and the page count.

#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;
class QPagedPaintDevice;
class QIODevice;

namespace printing {

// The faces of the printouts. Gothic stands for every gothic face and Arial, Mincho for the mincho
// faces, Title for the display face of report titles (mincho, bold).
enum class Face { Gothic, Mincho, Title };

struct CellFont {
    Face face = Face::Gothic;
    double pointSize = 10;
    bool bold = false;

    bool operator==(const CellFont &) const = default;
};

enum class HAlign { Left, Center, Right };

struct Cell {
    QRectF rect;          // millimetres from the band's top-left corner (x, y, width, height)
    QString text;         // "\n" separates lines
    CellFont font;
    HAlign align = HAlign::Left;
    bool vcenter = true;  // vertically centred; otherwise at the top
    bool framed = true;   // a frame on all four sides
    bool wrap = false;    // lines longer than the cell wrap at its width
    QImage image{};       // drawn inside the frame, as large as fits with its proportions (a photo)
};

struct Band {
    double height = 0;    // millimetres
    QVector<Cell> cells;

    bool isEmpty() const { return height <= 0 && cells.isEmpty(); }
};

// A list: header band, one band per row, footer band.
struct ListSection {
    Band header;
    QVector<Band> rows;
    Band footer;
    bool repeatHeader = false;  // the header again at the top of every page the list continues on
    bool startOnNewPage = false;
    bool printWhenEmpty = true;  // header and footer print also when the list has no rows
    // Per row (may be shorter than rows): a band placed at the top of a new page, under the
    // repeated header, when the list breaks just before that row (a group's heading repeated).
    QVector<Band> continuation;
    // Per row (may be shorter than rows): the row never ends a page; it goes on to the next page
    // with the row after it (a group's heading kept with its first row).
    QVector<bool> keepWithNext;
};

inline const QString PageNumberField = QStringLiteral("[Page#]");
inline const QString PageCountField = QStringLiteral("[TotalPages#]");

struct ReportLayout {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QMarginsF margins = QMarginsF(20, 20, 20, 20);  // millimetres
    Band title;        // first page only
    Band pageHeader;   // every page, under the title on the first
    QVector<ListSection> lists;
    Band pageFooter;   // every page, at the bottom of the printable area

    double bandWidth() const;  // page width less the side margins, in millimetres
};

// A cell as placed on a page, with the lines that print in it.
struct PlacedCell {
    QRectF rect;        // millimetres from the page's top-left corner
    QString text;       // the cell's text (page fields replaced)
    QStringList lines;  // the lines that print: wrapped, and cut off where the cell ends
    CellFont font;
    HAlign align = HAlign::Left;
    bool vcenter = true;
    bool framed = true;
    bool wrap = false;
    QImage image;
};

struct Page {
    QVector<PlacedCell> cells;

    QStringList texts() const;                    // every cell's text, in placing order
    bool contains(const QString &text) const;     // some cell's text equals `text`
    const PlacedCell *find(const QString &text) const;  // the first cell with that text, or null
};

struct PaginatedReport {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QVector<Page> pages;
};

PaginatedReport paginate(const ReportLayout &layout);

// The gap between a cell's frame and its text, left and right, in millimetres.
inline constexpr double CellPaddingMm = 0.8;
// The width of a one-line text in a font, in millimetres.
double textWidthMm(const QString &text, const CellFont &font);

// The family that prints a face: our print fonts when they are there, else the installed IPAex fonts.
QString fontFamily(Face face);
// Loads the print fonts once (they are made at build time beside the program, in "fonts").
void loadPrintFonts();

// Draws pages [from, to] (0-based, inclusive; -1 for the last) on a device that has begun with the
// painter. The device's page size should be the report's; a new page is started between pages.
void renderPages(QPainter &painter, QPagedPaintDevice &device, const PaginatedReport &report,
                 int from = 0, int to = -1);

// Writes the report as PDF to `path` through a save file, so a failure leaves no half-written file
// under that name. Returns false and sets `error` on failure.
bool writePdf(const PaginatedReport &report, const QString &path, const QString &title, QString *error);

}  // namespace printing
