#include "common/grid_routines.h"

#include "common/str_col_grid.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QList>
#include <QPalette>

#include <algorithm>
#include <utility>

namespace {

int textWidth(const QFontMetrics &fm, const QString &text)
{
    // A cell with several lines is as wide as its widest line.
    int w = 0;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : t.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

}  // namespace

void insRows(TStrColGrid *theGrid, int InsAt, int InsCount)
{
    if (InsCount < 1 || InsAt < 0)
        return;
    const int oldCount = theGrid->rowCount();
    InsAt = std::clamp(InsAt, int(TStrColGrid::fixedRows), oldCount);
    // The rows from InsAt on are written again one block lower in one go (a long list hears of
    // one change, not of every cell).
    QVector<QStringList> rows(InsCount);
    rows.reserve(InsCount + oldCount - InsAt);
    for (int r = InsAt; r < oldCount; ++r)
        rows << theGrid->rowTexts(r);
    theGrid->setRowCount(oldCount + InsCount);
    theGrid->setRows(InsAt, std::move(rows));
    // The rows pushed down keep their look (alignment, colours) with their texts.
    theGrid->insertParamRows(InsAt, InsCount);
}

void DelRows(TStrColGrid *theGrid, int DelFrom, int DelTo)
{
    if (DelFrom > DelTo)
        std::swap(DelFrom, DelTo);
    const int last = theGrid->rowCount() - 1;
    if (DelFrom > last)
        return;
    if (DelTo > last)
        DelTo = last;
    if (DelFrom < TStrColGrid::fixedRows)
        DelFrom = TStrColGrid::fixedRows;
    int count = DelTo - DelFrom + 1;
    if (count <= 0)
        return;
    const int dataRows = theGrid->rowCount() - TStrColGrid::fixedRows;
    if (dataRows == 1 || theGrid->rowCount() - count <= TStrColGrid::fixedRows) {
        // The grid always keeps one data row: it is emptied instead of removed.
        theGrid->setRowTexts(TStrColGrid::fixedRows, QStringList());
        --count;
        theGrid->removeParamRows(TStrColGrid::fixedRows + 1, TStrColGrid::fixedRows + count);
    } else {
        QVector<QStringList> rows;
        rows.reserve(last - DelTo);
        for (int r = DelTo + 1; r <= last; ++r)
            rows << theGrid->rowTexts(r);
        if (!rows.isEmpty())
            theGrid->setRows(DelFrom, std::move(rows));
        // The rows that moved up keep their look; the deleted rows' looks go with them.
        theGrid->removeParamRows(DelFrom, DelTo);
    }
    theGrid->setRowCount(theGrid->rowCount() - count);
}

void AutoSizeColumnSG(TStrColGrid *SG, int DefaultColWidth, const QList<int> &hiddenColumns)
{
    const QFontMetrics fm(SG->font());
    // Long lists repeat their texts (dates, names, hours): each distinct text is measured once.
    QHash<QString, int> measured;
    for (int c = 0; c < SG->colCount(); ++c) {
        int w = DefaultColWidth;
        for (int r = 0; r < SG->rowCount(); ++r) {
            const QString text = SG->cell(c, r);
            auto it = measured.constFind(text);
            if (it == measured.constEnd())
                it = measured.insert(text, textWidth(fm, text));
            w = std::max(w, *it + 10);
        }
        SG->setColWidth(c, w);
    }
    for (int c : hiddenColumns)
        if (c >= 0 && c < SG->colCount())
            SG->setColWidth(c, 0);
}

void SGAllClear(TStrColGrid *SG)
{
    const QColor windowText = SG->palette().color(QPalette::Text);
    for (int r = TStrColGrid::fixedRows; r < SG->rowCount(); ++r)
        for (int c = 0; c < SG->colCount(); ++c) {
            SG->setCell(c, r, QString());
            SG->SetCellFontColors(c, r, windowText);
        }
}

void SGCopy(TStrColGrid *SG)
{
    const QRect sel = SG->selection();
    QString text;
    for (int r = sel.top(); r <= sel.bottom(); ++r) {
        for (int c = sel.left(); c <= sel.right(); ++c) {
            if (c > sel.left())
                text += QLatin1Char('\t');
            text += SG->cell(c, r);
        }
        text += QLatin1String("\r\n");
    }
    QGuiApplication::clipboard()->setText(text);
}

void PasteFromClipboardToStringGrid(TStrColGrid *SGrid, int Col, int Row, const QList<int> &hiddenColumns)
{
    Col = std::max(0, Col);
    Row = std::max(0, Row);
    const QString text = QGuiApplication::clipboard()->text();
    QString current;
    int colOffset = 0, rowOffset = 0;
    auto write = [&] {
        const int c = Col + colOffset, r = Row + rowOffset;
        if (c < SGrid->colCount() && r < SGrid->rowCount())
            SGrid->setCell(c, r, current);
        current.clear();
    };
    QChar previous;
    for (const QChar ch : text) {
        // A line feed after a carriage return belongs to it. A line feed on its own ends a row as
        // well: spreadsheet programs on this platform end their lines with it alone.
        const bool rowEnd = ch == QLatin1Char('\r') || (ch == QLatin1Char('\n') && previous != QLatin1Char('\r'));
        previous = ch;
        if (ch == QLatin1Char('\t')) {
            write();
            ++colOffset;
        } else if (rowEnd) {
            write();
            colOffset = 0;
            ++rowOffset;
            if (SGrid->row() == SGrid->rowCount() - 1)
                SGrid->setRowCount(SGrid->rowCount() + 1);
            SGrid->setRow(SGrid->row() + 1);
        } else if (ch != QLatin1Char('\n')) {
            current += ch;
        }
    }
    AutoSizeColumnSG(SGrid, 100, hiddenColumns);
}
