#pragma once
// The detail lists of the report editor: the four grids (own-company labour, subcontracted labour,
// qualified persons, heavy machinery) and the edit panels of the two labour pages. All editing
// happens in the grids; the rows reach the database when the report is saved.

#include "reports/detail_row_store.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class DayBookingLine;
class Prompter;
class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QTimeEdit;
class TStrColGrid;

// A grid of a detail family: object name, titles, row selection with range selection, the
// info-tip colour for selected rows, the title row and four empty rows.
TStrColGrid *makeDetailGrid(DetailFamily family, QWidget *parent);
// The grid's object name ("scg_MRK" ...).
QString detailGridName(DetailFamily family);
// The family whose grid this is (by its object name); none for another grid.
std::optional<DetailFamily> detailFamilyOfGrid(const TStrColGrid *grid);
// Fits the columns to their texts (at least 100 pixels) and hides the bookkeeping columns.
void fitDetailGrid(TStrColGrid *grid, DetailFamily family);

// Empties every data row (their own looks go: the columns' look stays), keeps the row count and
// makes row 1 current.
void clearDetailGrid(TStrColGrid *grid);
// Column titles of the family's grid (row 0); also sets the column count.
void setDetailGridTitles(TStrColGrid *grid, DetailFamily family);
// How rows written into a grid look besides their texts.
enum class DetailRowLook {
    Stored,  // a report's own rows: hours and times right-aligned, times blue
    Copied,  // rows copied from another day's report: right-aligned, in the window text colour;
             // the grid's edit panel then shows the current row
};
// Writes rows of display texts into the grid from `startRow` on, adding a row whenever the row
// just written is the last, so an empty row always follows.
void showDetailRowsInGrid(TStrColGrid *grid, DetailFamily family, const QVector<QStringList> &rows,
                          int startRow = 1, DetailRowLook look = DetailRowLook::Stored);
// Whether a grid row holds an entry: its report id cell is set (rows written by the panels, the
// loading and the copy), or any of its shown cells holds text (rows pasted from a spreadsheet
// whose first column was empty: what the list shows is never dropped).
bool detailRowFilled(const TStrColGrid *grid, int row);
// Every filled row in grid order, filled rows below an empty row included.
QVector<QStringList> filledGridRows(const TStrColGrid *grid);
// "削　除" and the menu's "削除": the only data row is emptied; otherwise the selected rows go.
// The grid's edit panel then shows the row that is now current.
void deleteSelectedGridRows(TStrColGrid *grid);
// What the edit panels write into a row besides the panel's own boxes.
struct DetailRowContext {
    QString nikkeiId;
    QString projectNumber;
    QDate workingDate;
};

// The edit panel of a labour page (pl_MRK, pl_Outsourcing): its boxes, "追　加", "修　正",
// "削　除", and the copy of the grid's current row into the panel on every row change.
class DetailEditPanel : public QWidget {
    Q_OBJECT
public:
    DetailEditPanel(DetailFamily family, TStrColGrid *grid, QSqlDatabase db, Prompter &prompter,
                    std::function<DetailRowContext()> context, QWidget *parent = nullptr);
    ~DetailEditPanel() override;
    // The edit panel that follows `grid`, if it has one.
    static DetailEditPanel *of(const TStrColGrid *grid);

    DetailFamily family() const { return family_; }
    // Back to the values of an empty form: empty texts, 8 / 0 / 0 hours, 8:00 and 17:00.
    void reset();
    // Copies the grid's current row into the boxes (empty hour cells 0, empty times 8:00/17:00);
    // an empty row gives the values of an empty form (reset).
    void copyRowFromGrid();
    void addClick();
    void editClick();
    void deleteClick();
    // The first box the user types into (the focus after an add or a correction).
    QWidget *firstBox() const;
    // The last control of the panel in tab order.
    QWidget *lastControl() const;
    // The panel's controls in tab order: the boxes, the hours, the times, "追　加".
    QList<QWidget *> tabChain() const;
    // The line under the panel about the worker's other bookings of the day, with the row marks.
    DayBookingLine *dayBookings() const { return dayBookings_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TextBox {
        QComboBox *box;
        int column;
        QString required;      // message when empty; empty = not required
        QString suggestColumn; // stored column the suggestions come from; empty = fixed items
        bool byVendor;         // suggestions of the vendor typed in the vendor box only
    };

    // The required boxes and the zero-hours check; false after the message (focus on the box).
    bool checkEntry();
    void writeRow(int row);
    void suggest(const TextBox &t);

    DetailFamily family_;
    TStrColGrid *grid_;
    QSqlDatabase db_;
    Prompter &prompter_;
    std::function<DetailRowContext()> context_;
    QVector<TextBox> texts_;
    QComboBox *fixedType_ = nullptr;  // the hidden trade box that every written row fills with "建設業"
    QComboBox *vendor_ = nullptr;
    QDoubleSpinBox *hours_[3] = {};
    QTimeEdit *times_[2] = {};
    QAbstractButton *add_ = nullptr;
    QAbstractButton *edit_ = nullptr;
    QAbstractButton *delete_ = nullptr;
    DayBookingLine *dayBookings_ = nullptr;
    int firstHourColumn_ = 0;
    int firstTimeColumn_ = 0;
    int romuColumn_ = 0;
};
