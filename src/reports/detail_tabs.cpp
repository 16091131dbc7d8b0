#include "reports/detail_tabs.h"

#include "common/grid_routines.h"
#include "common/number_text.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "common/time_edit.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "labour_check/day_booking_line.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_values.h"
#include "reports/report_suggestion_store.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

#include <limits>

namespace {

QColor windowText(const QWidget *w)
{
    return w->palette().color(QPalette::Text);
}

// The look of a family's columns: hours and times right-aligned, times blue. One range parameter
// per column, open towards the bottom, so every row has it (rows added, inserted or pasted alike)
// without a parameter per cell.
void applyColumnLook(TStrColGrid *grid, DetailFamily family)
{
    grid->ClearAllCellParams();
    const DetailTable &t = detailTable(family);
    for (int c = 0; c < t.columnCount(); ++c) {
        const DetailColumn &column = t.gridColumns.at(c);
        if (column.alignment != TextTable::Align::Right)
            continue;
        TSCGCellParam *p = grid->CellParams.Add();
        p->setCol(c);
        p->setColMax(c);
        p->setRow(TStrColGrid::fixedRows);
        p->setRowMax(std::numeric_limits<int>::max() / 2);
        p->setRangeEnabled(true);
        p->setCellColor(grid->color());
        p->setAlignment(taRightJustify);
        p->setFontColor(column.blue ? QColor(Qt::blue) : windowText(grid));
        p->setFontColorEnabled(true);
    }
}

// Rows of a report look as their columns do; rows copied from another day keep the window text
// colour for their times (a cell parameter of their own, which moves with the row).
void styleRows(TStrColGrid *grid, DetailFamily family, int first, int last,
               DetailRowLook look = DetailRowLook::Stored)
{
    grid->clearCellParamsOfRows(first, last);
    if (look == DetailRowLook::Stored)
        return;
    // A parameter of its own for each such cell (a set through SetCellFontColors would change the
    // column's range instead).
    const DetailTable &t = detailTable(family);
    for (int row = first; row <= last; ++row)
        for (int c = 0; c < t.columnCount(); ++c) {
            if (!t.gridColumns.at(c).blue)
                continue;
            TSCGCellParam *p = grid->CellParams.Add();
            p->setCol(c);
            p->setRow(row);
            p->setCellColor(grid->color());
            p->setAlignment(taRightJustify);
            p->setFontColor(windowText(grid));
            p->setFontColorEnabled(true);
        }
    grid->viewport()->update();
}

// Each grid's edit panel (the two labour grids have one).
QHash<const TStrColGrid *, QPointer<DetailEditPanel>> &panels()
{
    static QHash<const TStrColGrid *, QPointer<DetailEditPanel>> map;
    return map;
}

QDoubleSpinBox *hourBox(const QString &name, QWidget *parent)
{
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(name);
    b->setLocale(QLocale::c());
    b->setDecimals(2);
    b->setRange(-99999.99, 99999.99);
    b->setButtonSymbols(QAbstractSpinBox::NoButtons);
    b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    b->setKeyboardTracking(true);
    setInputMethod(b, false);
    return b;
}

QTimeEdit *timeBox(const QString &name, QWidget *parent)
{
    auto *t = new TimeEdit(parent);
    t->setObjectName(name);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethod(t, false);
    return t;
}

}  // namespace

QString detailGridName(DetailFamily family)
{
    return detailTable(family).grid;
}

std::optional<DetailFamily> detailFamilyOfGrid(const TStrColGrid *grid)
{
    for (const DetailTable &t : detailTables())
        if (grid && grid->objectName() == t.grid)
            return t.family;
    return std::nullopt;
}

void fitDetailGrid(TStrColGrid *grid, DetailFamily family)
{
    // Hours and times take the width of their title and values only, so every column of a list
    // fits beside the edit panel on a 1280 × 720 screen; names and texts get at least 90 pixels.
    const DetailTable &table = detailTable(family);
    AutoSizeColumnSG(grid, 0, table.hiddenColumns());
    for (int c = 0; c < table.columnCount() && c < grid->colCount(); ++c) {
        const DetailColumnKind kind = table.gridColumns[c].kind;
        if (!table.gridColumns[c].hidden && kind != DetailColumnKind::Hours && kind != DetailColumnKind::Time)
            grid->setColWidth(c, std::max(grid->colWidth(c), 90));
    }
}

TStrColGrid *makeDetailGrid(DetailFamily family, QWidget *parent)
{
    auto *grid = new TStrColGrid(parent);
    grid->setObjectName(detailTable(family).grid);
    grid->setAccessibleName(detailListName(family));
    grid->setOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goRowSelect);
    grid->setFocusCellColor(QApplication::palette().color(QPalette::ToolTipBase));
    grid->setRowCount(5);  // the title row and four empty rows
    setDetailGridTitles(grid, family);
    applyColumnLook(grid, family);
    grid->setCurrentCell(0, 1);
    return grid;
}

void setDetailGridTitles(TStrColGrid *grid, DetailFamily family)
{
    const QStringList titles = detailTable(family).titles();
    grid->setColCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        grid->setCell(c, 0, titles.at(c));
}

void clearDetailGrid(TStrColGrid *grid)
{
    // All rows at once: a long list is emptied without a change per cell.
    grid->setRows(TStrColGrid::fixedRows, QVector<QStringList>(grid->rowCount() - TStrColGrid::fixedRows));
    if (const std::optional<DetailFamily> family = detailFamilyOfGrid(grid))
        applyColumnLook(grid, *family);
    else
        grid->ClearAllCellParams();
    grid->setCurrentCell(std::min(grid->col(), grid->colCount() - 1), 1);
}

void showDetailRowsInGrid(TStrColGrid *grid, DetailFamily family, const QVector<QStringList> &rows,
                          int startRow, DetailRowLook look)
{
    if (rows.isEmpty())
        return;
    grid->setRows(startRow, rows);
    // An empty row always follows the rows written.
    const int last = startRow + int(rows.size()) - 1;
    if (grid->rowCount() == last + 1)
        grid->setRowCount(grid->rowCount() + 1);
    styleRows(grid, family, startRow, last, look);
    // Another day's rows replaced the list under the current row: the panel shows the copied row,
    // so a "修　正" that follows never writes an entry of the list that was there before.
    DetailEditPanel *panel = DetailEditPanel::of(grid);
    if (look == DetailRowLook::Copied && panel)
        panel->copyRowFromGrid();
}

bool detailRowFilled(const TStrColGrid *grid, int row)
{
    if (!grid->cell(0, row).isEmpty())
        return true;
    // Text in a bookkeeping column alone shows nothing in the list: such a row stays empty.
    const std::optional<DetailFamily> family = detailFamilyOfGrid(grid);
    const QList<int> hidden = family ? detailTable(*family).hiddenColumns() : QList<int>();
    for (int c = 1; c < grid->colCount(); ++c)
        if (!hidden.contains(c) && !grid->cell(c, row).trimmed().isEmpty())
            return true;
    return false;
}

QVector<QStringList> filledGridRows(const TStrColGrid *grid)
{
    QVector<QStringList> rows;
    for (int r = TStrColGrid::fixedRows; r < grid->rowCount(); ++r) {
        if (!detailRowFilled(grid, r))
            continue;
        QStringList texts;
        for (int c = 0; c < grid->colCount(); ++c)
            texts << grid->cell(c, r);
        rows << texts;
    }
    return rows;
}

void deleteSelectedGridRows(TStrColGrid *grid)
{
    const int current = grid->row();
    if (grid->row() == 1 && grid->rowCount() == 2)
        for (int c = 0; c < grid->colCount(); ++c)
            grid->setCell(c, 1, QString());
    if (grid->row() > 0 && grid->rowCount() >= 3) {
        const QRect sel = grid->selection();
        DelRows(grid, sel.top(), sel.bottom());
    }
    // The rows below moved up under the current row (or it was emptied): the panel shows what is
    // there now, so a "修　正" that follows never writes the deleted entry back over another. (When
    // the grid shrank under the current row, the move has copied the new one already.)
    DetailEditPanel *panel = DetailEditPanel::of(grid);
    if (panel && grid->row() == current)
        panel->copyRowFromGrid();
}

// ---- DetailEditPanel

DetailEditPanel::DetailEditPanel(DetailFamily family, TStrColGrid *grid, QSqlDatabase db,
                                 Prompter &prompter, std::function<DetailRowContext()> context,
                                 QWidget *parent)
    : QWidget(parent),
      family_(family),
      grid_(grid),
      db_(std::move(db)),
      prompter_(prompter),
      context_(std::move(context))
{
    const bool mrk = family == DetailFamily::Mrk;
    setObjectName(mrk ? QStringLiteral("pl_MRK") : QStringLiteral("pl_Outsourcing"));
    const DetailTable &t = detailTable(family);
    firstHourColumn_ = t.columnOf(DetailColumnKind::Hours);
    firstTimeColumn_ = t.columnOf(DetailColumnKind::Time);
    romuColumn_ = t.columnOf(DetailColumnKind::RowNumber);

    auto *layout = new QGridLayout(this);
    int row = 0;
    auto combo = [&](const QString &name) {
        auto *box = new DropDownComboBox(this);
        box->setObjectName(name);
        box->lineEdit()->setMaxLength(255);
        setInputMethod(box, true);
        setInputMethod(box->lineEdit(), true);
        return box;
    };
    auto addText = [&](const QString &label, const QString &name, int column, const QString &required,
                       const QString &suggest, bool byVendor) {
        DropDownComboBox *box = combo(name);
        texts_.push_back({box, column, required, suggest, byVendor});
        layout->addWidget(buddyLabel(label, box, this), row, 0);
        layout->addWidget(box, row++, 1);
        const int index = int(texts_.size()) - 1;
        connect(box, &DropDownComboBox::dropDown, this, [this, index] { this->suggest(texts_.at(index)); });
        return box;
    };

    if (mrk) {
        addText(QStringLiteral("労務種別"), QStringLiteral("cb_MRK_LaborType"), 3,
                QStringLiteral("労務種別を入力して下さい。"), QStringLiteral("LaborType"), false);
        addText(QStringLiteral("氏　　名"), QStringLiteral("cb_MRK_Laborer"), 4, QStringLiteral("氏名を入力して下さい。"),
                QStringLiteral("Laborer"), false);
    } else {
        // The trade box is hidden: every row written here carries "建設業".
        fixedType_ = combo(QStringLiteral("cb_Outsourcing_Type"));
        fixedType_->addItems({QStringLiteral("機械・製缶工事"), QStringLiteral("築炉(耐火物)工事"),
                               QStringLiteral("保温板金工事"), QStringLiteral("電気工事"), QStringLiteral("煙突工事"),
                               QStringLiteral("その他")});
        fixedType_->setCurrentIndex(-1);
        QLabel *typeLabel = buddyLabel(QStringLiteral("工事種別"), fixedType_, this);
        typeLabel->setObjectName(QStringLiteral("lb_Outsourcing_Type"));
        typeLabel->setVisible(false);
        fixedType_->setVisible(false);
        texts_.push_back({fixedType_, 3, QString(), QString(), false});
        vendor_ = addText(QStringLiteral("業者名"), QStringLiteral("cb_VendorName"), 4,
                           QStringLiteral("業者名を入力して下さい。"), QStringLiteral("VendorName"), false);
        addText(QStringLiteral("労務種別"), QStringLiteral("cb_Outsourcing_LaborType"), 5,
                QStringLiteral("労務種別を入力して下さい。"), QStringLiteral("LaborType"), true);
        addText(QStringLiteral("氏　　名"), QStringLiteral("cb_Outsourcing_Laborer"), 6,
                QStringLiteral("氏名を入力して下さい。"), QStringLiteral("Laborer"), true);
    }

    const QString prefix = mrk ? QStringLiteral("MRK") : QStringLiteral("Outsourcing");
    const QString hourNames[3] = {mrk ? QStringLiteral("Nb_MRK_NormalTime") : QStringLiteral("nb_Outsourcing_NormalTime"),
                                  QStringLiteral("nb_%1_OverTime").arg(prefix),
                                  QStringLiteral("nb_%1_ShinyaTime").arg(prefix)};
    const QString hourLabels[3] = {QStringLiteral("就業時間"), QStringLiteral("残業時間"), QStringLiteral("深夜時間")};
    for (int i = 0; i < 3; ++i) {
        hours_[i] = hourBox(hourNames[i], this);
        layout->addWidget(buddyLabel(hourLabels[i], hours_[i], this), row, 0);
        layout->addWidget(hours_[i], row++, 1);
    }
    const QString timeLabels[2] = {QStringLiteral("始業時間"), QStringLiteral("終業時間")};
    const QString timeNames[2] = {QStringLiteral("DT_%1_StartTime").arg(prefix), QStringLiteral("DT_%1_EndTime").arg(prefix)};
    for (int i = 0; i < 2; ++i) {
        times_[i] = timeBox(timeNames[i], this);
        layout->addWidget(buddyLabel(timeLabels[i], times_[i], this), row, 0);
        layout->addWidget(times_[i], row++, 1);
    }

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption) {
        QPushButton *b = windowButton(name, caption, this, QSize(0, 32));
        buttons->addWidget(b);
        return b;
    };
    add_ = button(mrk ? "B_MRK_Add" : "bt__Outsourcing_Add", QStringLiteral("追　加"));
    edit_ = button(mrk ? "B_MRK_Edit" : "bt_Outsourcing_Edit", QStringLiteral("修　正"));
    delete_ = button(mrk ? "B_MRK_Delete" : "bt_Outsourcing_Delete", QStringLiteral("削　除"));
    // Only "追　加" is reached with Tab: after the last box, Enter or Tab lands on it.
    edit_->setFocusPolicy(Qt::ClickFocus);
    delete_->setFocusPolicy(Qt::ClickFocus);
    // Only the panel on the page shown answers to these keys.
    giveShortcut(add_, keys::addRow());
    giveShortcut(edit_, keys::edit());
    giveShortcut(delete_, keys::remove());
    layout->addLayout(buttons, row++, 0, 1, 2);
    // The worker's hours of the day in other reports, told while the entry is typed.
    dayBookings_ = new DayBookingLine(
        db_, family, grid_, vendor_,
        findChild<QComboBox *>(mrk ? QStringLiteral("cb_MRK_Laborer") : QStringLiteral("cb_Outsourcing_Laborer")),
        [this] {
            const DetailRowContext c = context_();
            return BookingContext{c.nikkeiId.toInt(), c.workingDate};
        },
        [this](int r) { return detailRowFilled(grid_, r); }, this);
    layout->addWidget(dayBookings_, row++, 0, 1, 2);
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(1, 1);

    const QList<QWidget *> chain = tabChain();
    for (int i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain.at(i), chain.at(i + 1));

    add_->installEventFilter(this);
    connect(add_, &QAbstractButton::clicked, this, [this] { addClick(); });
    connect(edit_, &QAbstractButton::clicked, this, [this] { editClick(); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { deleteClick(); });
    // The panel follows the grid's current row, however it moves.
    connect(grid_, &TStrColGrid::currentRowChanged, this, [this] { copyRowFromGrid(); });
    connect(grid_, &QAbstractItemView::clicked, this, [this] { copyRowFromGrid(); });
    panels().insert(grid_, this);
    reset();
}

DetailEditPanel::~DetailEditPanel()
{
    auto it = panels().find(grid_);
    if (it != panels().end() && it.value() == this)
        panels().erase(it);
}

DetailEditPanel *DetailEditPanel::of(const TStrColGrid *grid)
{
    return panels().value(grid).data();
}

QWidget *DetailEditPanel::firstBox() const
{
    for (const TextBox &t : texts_)
        if (t.box != fixedType_)
            return t.box;
    return nullptr;
}

bool DetailEditPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the focused "追　加" (where Enter from the last box lands) adds the entry.
    if (watched == add_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            add_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> DetailEditPanel::tabChain() const
{
    QList<QWidget *> chain;
    for (const TextBox &t : texts_)
        if (t.box != fixedType_)
            chain << t.box;
    chain << hours_[0] << hours_[1] << hours_[2] << times_[0] << times_[1] << add_;
    return chain;
}

QWidget *DetailEditPanel::lastControl() const
{
    return add_;
}

void DetailEditPanel::reset()
{
    for (const TextBox &t : texts_) {
        const QSignalBlocker block(t.box);
        t.box->setCurrentIndex(-1);
        t.box->setEditText(QString());
    }
    hours_[0]->setValue(8);
    hours_[1]->setValue(0);
    hours_[2]->setValue(0);
    times_[0]->setTime(QTime(8, 0));
    times_[1]->setTime(QTime(17, 0));
}

void DetailEditPanel::copyRowFromGrid()
{
    const int r = grid_->row();
    if (r < TStrColGrid::fixedRows)
        return;
    // An empty row is a new entry: the panel starts from a new row's values (8 hours, 8:00 to
    // 17:00), as when the report was opened, not from zero hours that could not be added.
    if (!detailRowFilled(grid_, r)) {
        reset();
        return;
    }
    for (const TextBox &t : texts_) {
        const QSignalBlocker block(t.box);
        t.box->setEditText(grid_->cell(t.column, r));
    }
    for (int i = 0; i < 3; ++i) {
        const QString cell = grid_->cell(firstHourColumn_ + i, r);
        hours_[i]->setValue(cell.isEmpty() ? 0.0 : VarToExtended(cell));
    }
    const QTime defaults[2] = {QTime(8, 0), QTime(17, 0)};
    for (int i = 0; i < 2; ++i) {
        const QString cell = grid_->cell(firstTimeColumn_ + i, r);
        if (cell.isEmpty()) {
            times_[i]->setTime(defaults[i]);
            continue;
        }
        const QTime t = timeOfCell(cell);
        if (!t.isValid()) {
            // Pasted text that is no time: the boxes copied so far keep their values.
            prompter_.error(QStringLiteral("'%1' は正しい時刻ではありません。").arg(cell));
            return;
        }
        times_[i]->setTime(t);
    }
}

bool DetailEditPanel::checkEntry()
{
    if (fixedType_)
        fixedType_->setEditText(QStringLiteral("建設業"));
    for (const TextBox &t : texts_) {
        if (!t.required.isEmpty() && t.box->currentText().isEmpty()) {
            prompter_.information(t.required);
            t.box->setFocus();
            return false;
        }
    }
    if (hours_[0]->value() == 0 && hours_[1]->value() == 0 && hours_[2]->value() == 0) {
        prompter_.information(QStringLiteral("作業時間を入力して下さい。"));
        hours_[0]->setFocus();
        return false;
    }
    // Hours that cannot be are never written into the list: each from 0 to 24, at most 24 together.
    const int row = std::max(int(TStrColGrid::fixedRows), grid_->row());
    const DetailTable &t = detailTable(family_);
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const double v = hours_[i]->value();
        if (!std::isfinite(v) || v < 0 || v > MaxDayHours) {
            prompter_.information(hourFaultMessage(family_, row, t.gridColumns.at(firstHourColumn_ + i).title,
                                                    hours_[i]->text()));
            hours_[i]->setFocus();
            hours_[i]->selectAll();
            return false;
        }
        if (!hoursFitFamily(family_, v)) {
            prompter_.information(wholeHoursFaultMessage(
                family_, row, t.gridColumns.at(firstHourColumn_ + i).title, hours_[i]->text()));
            hours_[i]->setFocus();
            hours_[i]->selectAll();
            return false;
        }
        sum += v;
    }
    if (sum > MaxDayHours) {
        prompter_.information(hourSumFaultMessage(family_, row, sum));
        hours_[0]->setFocus();
        return false;
    }
    return true;
}

void DetailEditPanel::writeRow(int r)
{
    const DetailRowContext ctx = context_();
    grid_->setCell(0, r, ctx.nikkeiId);
    grid_->setCell(1, r, ctx.projectNumber);
    grid_->setCell(2, r, ctx.workingDate.toString(QStringLiteral("yyyy/MM/dd")));
    for (const TextBox &t : texts_)
        grid_->setCell(t.column, r, t.box->currentText());
    grid_->setCell(romuColumn_, r, QString::number(r));
    for (int i = 0; i < 3; ++i)
        grid_->setCell(firstHourColumn_ + i, r, QString::number(hours_[i]->value(), 'f', 2));
    for (int i = 0; i < 2; ++i)
        grid_->setCell(firstTimeColumn_ + i, r, times_[i]->time().toString(QStringLiteral("HH:mm")));
    styleRows(grid_, family_, r, r);
    fitDetailGrid(grid_, family_);
}

void DetailEditPanel::addClick()
{
    if (grid_->row() < TStrColGrid::fixedRows || !checkEntry())
        return;
    if (detailRowFilled(grid_, grid_->row())) {
        // The entry goes above the row that held it: empty rows are inserted at the selection,
        // so the target row is empty again.
        const QRect sel = grid_->selection();
        insRows(grid_, sel.top(), sel.bottom() - sel.top() + 1);
    }
    writeRow(grid_->row());
    dayBookings_->entryWritten(grid_->row());
    if (grid_->row() == grid_->rowCount() - 1)
        grid_->setRowCount(grid_->rowCount() + 1);
    grid_->setCurrentCell(grid_->col(), grid_->row() + 1);
    firstBox()->setFocus();
}

void DetailEditPanel::editClick()
{
    if (grid_->row() < TStrColGrid::fixedRows || !checkEntry())
        return;
    writeRow(grid_->row());
    dayBookings_->entryWritten(grid_->row());
    firstBox()->setFocus();
}

void DetailEditPanel::deleteClick()
{
    deleteSelectedGridRows(grid_);
}

void DetailEditPanel::suggest(const TextBox &t)
{
    if (t.suggestColumn.isEmpty())
        return;
    QStringList values;
    try {
        values = detailSuggestions(db_, detailTable(family_).table, t.suggestColumn,
                                   t.byVendor && vendor_ ? std::optional<QString>(vendor_->currentText())
                                                          : std::nullopt);
    } catch (const DbError &e) {
        // The list keeps its old items.
        prompter_.failure(QStringLiteral("無効な状態:\n"), e);
        return;
    }
    const QSignalBlocker block(t.box);
    const QString text = t.box->currentText();
    t.box->clear();
    t.box->addItems(values);
    t.box->setCurrentIndex(t.box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    t.box->setEditText(text);
}
