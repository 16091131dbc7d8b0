#include "reports/detail_clipboard.h"

#include "common/clipboard_text.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "reports/detail_tabs.h"
#include "reports/detail_values.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>

namespace {

// How often (in rows) a long paste tells its progress.
constexpr int ProgressEvery = 2000;

}  // namespace

QString detailRowsMimeType()
{
    return QStringLiteral("application/x-sitelog-detail-rows");
}

QList<int> shownDetailColumns(const TStrColGrid *grid)
{
    const std::optional<DetailFamily> family = detailFamilyOfGrid(grid);
    const QList<int> hidden = family ? detailTable(*family).hiddenColumns() : QList<int>();
    const QHeaderView *header = grid->horizontalHeader();
    QList<int> shown;
    for (int v = 0; v < grid->colCount(); ++v) {
        const int c = header->logicalIndex(v);
        if (c >= 0 && !hidden.contains(c) && !header->isSectionHidden(c))
            shown << c;
    }
    return shown;
}

void copyDetailRows(const TStrColGrid *grid)
{
    const QRect sel = grid->selection();
    const QList<int> shown = shownDetailColumns(grid);
    QVector<QStringList> visible, whole;
    for (int r = sel.top(); r <= sel.bottom(); ++r) {
        QStringList cells;
        for (int c : shown)
            if (grid->rowSelect() || (c >= sel.left() && c <= sel.right()))
                cells << grid->cell(c, r);
        visible << cells;
        QStringList all;
        for (int c = 0; c < grid->colCount(); ++c)
            all << grid->cell(c, r);
        whole << all;
    }
    auto *data = new QMimeData;
    data->setText(spreadsheetText(visible));
    // The list the rows come from leads, so rows of another list are never taken whole.
    data->setData(detailRowsMimeType(),
                  (grid->objectName() + QStringLiteral("\n") + spreadsheetText(whole)).toUtf8());
    QGuiApplication::clipboard()->setMimeData(data);
}

bool pasteIntoDetailGrid(TStrColGrid *grid, Prompter &prompter, const StepProgress &given)
{
    const std::optional<DetailFamily> family = detailFamilyOfGrid(grid);
    if (!family)
        return false;
    const DetailTable &table = detailTable(*family);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;

    // The program's own rows of this list are taken whole; everything else as spreadsheet text.
    QVector<QStringList> rows;
    bool whole = false;
    if (data->hasFormat(detailRowsMimeType())) {
        const QString own = QString::fromUtf8(data->data(detailRowsMimeType()));
        const qsizetype lineEnd = own.indexOf(u'\n');
        if (lineEnd > 0 && own.left(lineEnd) == grid->objectName()) {
            rows = parseSpreadsheetText(own.mid(lineEnd + 1));
            whole = true;
        }
    }
    if (!whole)
        rows = parseSpreadsheetText(data->text());
    if (rows.isEmpty())
        return false;

    const QList<int> shown = shownDetailColumns(grid);
    const int firstRow = std::max(int(TStrColGrid::fixedRows), grid->row());
    // Plain text starts at the current column when it is shown, else at the first shown one.
    const int firstShown = std::max(0, int(shown.indexOf(grid->col())));
    const int room = int(shown.size()) - firstShown;

    std::optional<EntryProgress> ownProgress;
    StepProgress progress = given;
    if (!progress) {
        ownProgress.emplace(grid->window(), QStringLiteral("貼り付けています…"));
        // 登録 (Ctrl+S) pressed while a long paste is checked saves once the rows are in.
        ownProgress->keepOwnerShortcuts();
        progress = ownProgress->asFunction();
    }

    auto refuse = [&](const QString &why) {
        prompter.information(QStringLiteral("貼り付けできません。一覧は変わっていません。\n") + why);
        return false;
    };

    // Everything is checked and prepared before the grid changes.
    QVector<QStringList> prepared;
    prepared.reserve(rows.size());
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        if (i % ProgressEvery == 0 && i > 0 && !progress(i, total))
            return false;
        const int gridRow = firstRow + i;
        const QString place = detailRowPlace(*family, gridRow);
        QStringList cells = grid->rowTexts(gridRow);
        while (cells.size() < table.columnCount())
            cells << QString();
        const QStringList &pasted = rows.at(i);
        if (whole) {
            cells = pasted.mid(0, table.columnCount());
            while (cells.size() < table.columnCount())
                cells << QString();
        } else {
            // Cells beyond the list's last column are refused, not dropped (empty ones excepted).
            for (int j = room; j < pasted.size(); ++j)
                if (!pasted.at(j).trimmed().isEmpty())
                    return refuse(QStringLiteral("%1: 貼り付ける列が多すぎます（%2 列、%3 列目の「%4」）。")
                                      .arg(place)
                                      .arg(pasted.size())
                                      .arg(j + 1)
                                      .arg(pasted.at(j)));
            for (int j = 0; j < std::min(int(pasted.size()), room); ++j)
                cells[shown.at(firstShown + j)] = pasted.at(j);
        }
        for (int c = 0; c < table.columnCount(); ++c) {
            const DetailColumn &column = table.gridColumns.at(c);
            QString &cell = cells[c];
            if (column.kind == DetailColumnKind::Hours) {
                if (!hourValue(cell))
                    return refuse(hourFaultMessage(*family, gridRow, column.title, cell));
                cell = halfWidthNumberText(cell).trimmed();
            } else if (column.kind == DetailColumnKind::Time && !cell.trimmed().isEmpty()) {
                if (!isTypedTime(cell) && !(whole && timeValue(cell).isValid()))
                    return refuse(QStringLiteral("%1の%2「%3」は時刻ではありません（h:mm または hh:mm で）。")
                                      .arg(place, column.title, cell));
                cell = timeValue(cell).toString(QStringLiteral("HH:mm"));
            }
        }
        const QString fault = detailRowFault(*family, cells, gridRow);
        if (!fault.isEmpty())
            return refuse(fault);
        prepared << cells;
    }
    if (!progress(total, total))
        return false;

    showDetailRowsInGrid(grid, *family, prepared, firstRow, DetailRowLook::Stored);
    fitDetailGrid(grid, *family);
    const int lastRow = firstRow + total - 1;
    grid->setCurrentCell(grid->col(), firstRow);
    grid->setSelection(QRect(QPoint(0, firstRow), QPoint(grid->colCount() - 1, lastRow)));
    if (DetailEditPanel *panel = DetailEditPanel::of(grid))
        panel->copyRowFromGrid();
    return true;
}
