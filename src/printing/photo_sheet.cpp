#include "printing/photo_sheet.h"

#include "common/era_date.h"

using namespace printing;

namespace {
Cell cell(double x, double y, double w, double h, const QString &text, HAlign align = HAlign::Left,
          double points = 9)
{
    Cell c;
    c.rect = QRectF(x, y, w, h);
    c.text = text;
    c.align = align;
    c.font.pointSize = points;
    return c;
}

// The work type as one text: its three parts that are filled, separated by " / ".
QString workTypeText(const PhotoSheetEntry &e)
{
    QStringList parts;
    for (const QString &p : {e.kousyu, e.syubetu, e.saibetu})
        if (!p.trimmed().isEmpty())
            parts << p;
    return parts.join(QStringLiteral(" / "));
}
// The day taken as the daily report prints dates; a day taken from the file's time (no camera
// time in the photo) says so, as the editor does.
QString takenText(const PhotoSheetEntry &e)
{
    if (!e.taken.isValid())
        return QString();
    return japaneseEraDate(e.taken) + (e.takenFromFile ? QStringLiteral("\n（ファイルの日時）") : QString());
}
}  // namespace

ReportLayout photoSheetLayout(const QVector<PhotoSheetEntry> &entries)
{
    ReportLayout layout;
    layout.margins = QMarginsF(15, 12, 15, 12);  // bands 180 mm wide, 273 mm high

    Band &h = layout.pageHeader;
    h.height = 12;
    Cell title = cell(0, 0, 180, 9, QStringLiteral("工　事　写　真　帳"), HAlign::Center, 18);
    title.framed = false;
    title.font.face = Face::Title;
    h.cells << title;

    // Three rows of 84 mm fill the 253 mm between the header and the page number.
    ListSection photos;
    photos.printWhenEmpty = false;
    for (const PhotoSheetEntry &e : entries) {
        Band row;
        row.height = 84;
        Cell picture = cell(0, 1, 112, 81, QString());
        picture.image = e.image;
        row.cells << picture;
        const double lx = 114, lw = 20, vx = lx + lw, vw = 180 - vx;
        const struct {
            double y, height;
            QString label, value;
            bool top;
        } boxes[] = {
            {1, 16, QStringLiteral("工事名"), e.projectTitle, false},
            {17, 16, QStringLiteral("工種/種別/細別"), workTypeText(e), false},
            {33, 10, QStringLiteral("撮影日"), takenText(e), false},
            {43, 39, QStringLiteral("説明"), e.caption, true},
        };
        for (const auto &b : boxes) {
            row.cells << cell(lx, b.y, lw, b.height, b.label, HAlign::Center, 8);
            Cell value = cell(vx, b.y, vw, b.height, b.value);
            value.wrap = true;
            value.vcenter = !b.top;
            row.cells << value;
        }
        photos.rows << row;
    }
    layout.lists << photos;

    layout.pageFooter.height = 6;
    Cell page = cell(0, 1, 180, 5, PageNumberField + QLatin1Char('/') + PageCountField, HAlign::Center, 10);
    page.framed = false;
    layout.pageFooter.cells << page;
    return layout;
}

PaginatedReport photoSheetPages(const QVector<PhotoSheetEntry> &entries)
{
    return paginate(photoSheetLayout(entries));
}
