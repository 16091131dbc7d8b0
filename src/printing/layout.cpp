#include "printing/layout.h"

#include "db/program_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace printing {

namespace {

// Text is measured and drawn in dots of 1/1200 inch on every device, so that the lines a cell
// breaks into are the same in the preview, on paper and in the PDF.
constexpr double DotsPerInch = 1200.0;
constexpr double DotsPerMm = DotsPerInch / 25.4;
constexpr double PaddingXMm = CellPaddingMm;
constexpr double PaddingYMm = 0.3;  // gap above and below the text
constexpr double FrameWidthMm = 0.15;
constexpr double MinCondense = 0.5;

QRectF toDots(const QRectF &mm)
{
    return QRectF(mm.x() * DotsPerMm, mm.y() * DotsPerMm, mm.width() * DotsPerMm, mm.height() * DotsPerMm);
}

QFont dotFont(const CellFont &f)
{
    loadPrintFonts();
    QFont font(fontFamily(f.face));
    font.setPixelSize(std::max(1, int(std::lround(f.pointSize / 72.0 * DotsPerInch))));
    font.setBold(f.bold || f.face == Face::Title);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// The lines of `text` as they print in a cell: explicit lines, each wrapped at the inner width when
// the cell wraps, and only as many as fit in the cell's height (at least one).
QStringList layoutLines(const QString &text, const CellFont &cf, const QRectF &rectMm, bool wrap)
{
    if (text.isEmpty())
        return {};
    const QFont font = dotFont(cf);
    const QFontMetricsF metrics(font);
    const double innerWidth = std::max(1.0, (rectMm.width() - 2 * PaddingXMm) * DotsPerMm);
    const double innerHeight = (rectMm.height() - 2 * PaddingYMm) * DotsPerMm;
    const int capacity = std::max(1, int(std::floor(innerHeight / metrics.lineSpacing() + 1e-6)));

    QStringList out;
    const QStringList explicitLines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (const QString &line : explicitLines) {
        if (!wrap || line.isEmpty() || metrics.horizontalAdvance(line) <= innerWidth) {
            out << line;
        } else {
            QTextLayout textLayout(line, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            textLayout.setTextOption(option);
            textLayout.beginLayout();
            for (QTextLine tl = textLayout.createLine(); tl.isValid(); tl = textLayout.createLine()) {
                tl.setLineWidth(innerWidth);
                out << line.mid(tl.textStart(), tl.textLength());
                if (out.size() >= capacity)
                    break;
            }
            textLayout.endLayout();
        }
        if (out.size() >= capacity)
            break;
    }
    while (out.size() > capacity)
        out.removeLast();
    // A line too wide even when condensed to the least keeps only the characters that fit, so the
    // cell shows the beginning of a long name, whatever its alignment, and no character cut in half.
    const double widest = innerWidth / MinCondense;
    for (QString &line : out) {
        if (metrics.horizontalAdvance(line) <= widest)
            continue;
        qsizetype keep = line.size();
        while (keep > 1 && metrics.horizontalAdvance(line.left(keep)) > widest) {
            --keep;
            if (keep > 1 && line.at(keep).isLowSurrogate())  // never half a character
                --keep;
        }
        line.truncate(keep);
    }
    return out;
}

class Paginator {
public:
    explicit Paginator(const ReportLayout &layout) : layout_(layout)
    {
        const QSizeF size = layout.pageSize.size(QPageSize::Millimeter);
        top_ = layout.margins.top();
        footerTop_ = size.height() - layout.margins.bottom() - layout.pageFooter.height;
        left_ = layout.margins.left();
    }

    PaginatedReport run()
    {
        newPage();
        for (const ListSection &list : layout_.lists)
            placeList(list);
        finish();
        return std::move(report_);
    }

private:
    void place(const Band &band, Page &page, double y)
    {
        for (const Cell &cell : band.cells) {
            PlacedCell placed;
            placed.rect = cell.rect.translated(left_, y);
            placed.text = cell.text;
            placed.font = cell.font;
            placed.align = cell.align;
            placed.vcenter = cell.vcenter;
            placed.framed = cell.framed;
            placed.wrap = cell.wrap;
            placed.image = cell.image;
            page.cells.append(placed);
        }
    }

    void place(const Band &band)
    {
        place(band, report_.pages.last(), y_);
        y_ += band.height;
    }

    void newPage()
    {
        report_.pages.append(Page());
        y_ = top_;
        if (report_.pages.size() == 1)
            place(layout_.title);
        place(layout_.pageHeader);
        bodyTop_ = y_;
    }

    // A band that does not fit goes to the next page, unless the page has nothing but its headers
    // yet (a band taller than a page is then cut by the page's end rather than never printed).
    bool fits(double height) const { return y_ + height <= footerTop_ + 1e-6 || y_ <= bodyTop_ + 1e-6; }

    void placeList(const ListSection &list)
    {
        if (list.rows.isEmpty() && !list.printWhenEmpty)
            return;
        if (list.startOnNewPage && y_ > bodyTop_ + 1e-6)
            newPage();
        // A header is not left alone at the foot of a page: it moves on with the first row.
        const double firstRow = list.rows.isEmpty() ? list.footer.height : list.rows.first().height;
        if (!fits(list.header.height + firstRow))
            newPage();
        place(list.header);
        for (int r = 0; r < list.rows.size(); ++r) {
            const Band &row = list.rows[r];
            const bool keep = r + 1 < list.rows.size() && r < list.keepWithNext.size() && list.keepWithNext[r];
            if (!fits(row.height + (keep ? list.rows[r + 1].height : 0))) {
                newPage();
                if (list.repeatHeader)
                    place(list.header);
                if (r < list.continuation.size() && !list.continuation[r].isEmpty())
                    place(list.continuation[r]);
            }
            place(row);
        }
        if (!fits(list.footer.height))
            newPage();
        place(list.footer);
    }

    void finish()
    {
        const int count = int(report_.pages.size());
        for (int p = 0; p < count; ++p) {
            Page &page = report_.pages[p];
            const qsizetype firstFooterCell = page.cells.size();
            place(layout_.pageFooter, page, footerTop_);
            for (qsizetype i = firstFooterCell; i < page.cells.size(); ++i) {
                page.cells[i].text.replace(PageNumberField, QString::number(p + 1));
                page.cells[i].text.replace(PageCountField, QString::number(count));
            }
            for (PlacedCell &cell : page.cells)
                cell.lines = layoutLines(cell.text, cell.font, cell.rect, cell.wrap);
        }
    }

    const ReportLayout &layout_;
    PaginatedReport report_;
    double top_ = 0, footerTop_ = 0, left_ = 0, y_ = 0, bodyTop_ = 0;
};

int alignFlags(HAlign a)
{
    switch (a) {
    case HAlign::Left: return Qt::AlignLeft;
    case HAlign::Center: return Qt::AlignHCenter;
    case HAlign::Right: return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

void drawCell(QPainter &painter, const PlacedCell &cell)
{
    const QRectF rect = toDots(cell.rect);
    if (cell.framed) {
        painter.setPen(QPen(Qt::black, FrameWidthMm * DotsPerMm));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
    if (!cell.image.isNull()) {
        const double pad = PaddingXMm * DotsPerMm;
        const QRectF inner = rect.adjusted(pad, pad, -pad, -pad);
        QSizeF size = QSizeF(cell.image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, cell.image);
        painter.restore();
    }
    if (cell.lines.isEmpty())
        return;
    const QFont font = dotFont(cell.font);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.lineSpacing();
    const double block = lineHeight * cell.lines.size();
    const double padX = PaddingXMm * DotsPerMm;
    const double padY = PaddingYMm * DotsPerMm;
    double y = cell.vcenter ? rect.center().y() - block / 2 : rect.top() + padY;
    painter.save();
    painter.setClipRect(rect);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double innerWidth = rect.width() - 2 * padX;
    for (const QString &line : cell.lines) {
        const QRectF lineRect(rect.left() + padX, y, innerWidth, lineHeight);
        const double width = metrics.horizontalAdvance(line);
        if (width > innerWidth && innerWidth > 0) {
            // A line wider than its cell (a label spaced out with ideographic spaces, a long name)
            // is drawn condensed to fit, down to half its width (layoutLines shortened it to that).
            const double factor = std::max(MinCondense, innerWidth / width);
            painter.save();
            painter.translate(lineRect.left(), 0);
            painter.scale(factor, 1);
            painter.drawText(QRectF(0, y, innerWidth / factor, lineHeight),
                             alignFlags(cell.align) | Qt::AlignVCenter | Qt::TextDontClip, line);
            painter.restore();
        } else {
            painter.drawText(lineRect, alignFlags(cell.align) | Qt::AlignVCenter | Qt::TextDontClip, line);
        }
        y += lineHeight;
    }
    painter.restore();
}

}  // namespace

double textWidthMm(const QString &text, const CellFont &font)
{
    if (text.isEmpty())
        return 0;
    return QFontMetricsF(dotFont(font)).horizontalAdvance(text) / DotsPerMm;
}

double ReportLayout::bandWidth() const
{
    return pageSize.size(QPageSize::Millimeter).width() - margins.left() - margins.right();
}

QStringList Page::texts() const
{
    QStringList out;
    for (const PlacedCell &c : cells)
        out << c.text;
    return out;
}

bool Page::contains(const QString &text) const
{
    return find(text) != nullptr;
}

const PlacedCell *Page::find(const QString &text) const
{
    for (const PlacedCell &c : cells)
        if (c.text == text)
            return &c;
    return nullptr;
}

PaginatedReport paginate(const ReportLayout &layout)
{
    PaginatedReport report = Paginator(layout).run();
    report.pageSize = layout.pageSize;
    return report;
}

namespace {
QString g_gothic, g_mincho;
}

void loadPrintFonts()
{
    static bool done = false;
    if (done || !QCoreApplication::instance())  // fonts can be added only once the application exists
        return;
    done = true;
    // Without the program's fonts (a build without them) the installed IPAex fonts print.
    const QString fontDir = ProgramPaths::resourceDir(QStringLiteral("fonts"));
    for (const QString &dir : QStringList{fontDir}) {
        if (dir.isEmpty())
            continue;
        const QString gothic = dir + QStringLiteral("/sitelog-gothic.ttf");
        const QString mincho = dir + QStringLiteral("/sitelog-mincho.ttf");
        if (!QFileInfo::exists(gothic) || !QFileInfo::exists(mincho))
            continue;
        const int g = QFontDatabase::addApplicationFont(gothic);
        const int m = QFontDatabase::addApplicationFont(mincho);
        if (g >= 0)
            g_gothic = QFontDatabase::applicationFontFamilies(g).value(0);
        if (m >= 0)
            g_mincho = QFontDatabase::applicationFontFamilies(m).value(0);
        break;
    }
}

QString fontFamily(Face face)
{
    loadPrintFonts();
    if (face == Face::Gothic)
        return g_gothic.isEmpty() ? QStringLiteral("IPAexGothic") : g_gothic;
    return g_mincho.isEmpty() ? QStringLiteral("IPAexMincho") : g_mincho;
}

void renderPages(QPainter &painter, QPagedPaintDevice &device, const PaginatedReport &report, int from, int to)
{
    if (to < 0 || to >= report.pages.size())
        to = report.pages.size() - 1;
    const QPointF origin = device.pageLayout().paintRect(QPageLayout::Millimeter).topLeft();
    for (int p = from; p <= to; ++p) {
        if (p > from)
            device.newPage();
        painter.save();
        painter.scale(device.logicalDpiX() / DotsPerInch, device.logicalDpiY() / DotsPerInch);
        painter.translate(-origin.x() * DotsPerMm, -origin.y() * DotsPerMm);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (const PlacedCell &cell : report.pages.at(p).cells)
            drawCell(painter, cell);
        painter.restore();
    }
}

bool writePdf(const PaginatedReport &report, const QString &path, const QString &title, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(DotsPerInch));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("工事日報管理"));
        writer.setPageLayout(QPageLayout(report.pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("PDFを作成できません。");
            file.cancelWriting();
            return false;
        }
        renderPages(painter, writer, report);
        painter.end();
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace printing
