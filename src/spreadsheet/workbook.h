#pragma once
// A small .xlsx workbook layer: exactly what filling a copy of a template sheet needs.
//
// A workbook is read whole into memory (its zip entries, the XML parts parsed when first used),
// changed there, and written as a new file. The template itself is never written. Rows and
// columns are counted from 1, as a spreadsheet shows them.

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// Every failure of the layer: the message is Japanese and meant for the user.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

// What a cell holds, as a reader of the sheet sees it.
struct CellValue {
    enum Kind {
        Empty,    // no cell, or a cell without a value
        Number,   // numbers, dates (as serial numbers) and the cached result of a numeric formula
        Text,
        Boolean,
        Error,    // an error value such as #N/A
        Null,     // a stored value that cannot be read (a broken string index, a number that is not one)
    };
    Kind kind = Empty;
    double number = 0;
    QString text;

    bool isEmpty() const { return kind == Empty; }
    bool isNull() const { return kind == Null; }
};

// The date of a serial number of the 1900 date system (day zero is 1899-12-30).
QDate serialToDate(double serial);
double dateToSerial(const QDate &date);

// "A1" form of a row and column, and back (0 when the text is not a cell reference).
QString cellName(int row, int column);
QString columnName(int column);
bool parseCellName(const QString &name, int *row, int *column);

// Rewrites a formula given in R1C1 form (RC[-31], R2C3, R[1]C) into A1 form for the cell at
// `row`, `column`. A leading "=" is dropped.
QString formulaR1C1ToA1(const QString &formula, int row, int column);

// `text` without the characters an XML part of a workbook cannot hold (see Worksheet::setText).
QString workbookSafeText(const QString &text);

class Workbook;

// One worksheet of an open workbook; valid as long as its workbook is.
class Worksheet {
public:
    QString name() const;

    CellValue value(int row, int column) const;
    // The formula of a cell in A1 form without "=", or empty.
    QString formula(int row, int column) const;

    void setNumber(int row, int column, double value);
    // An empty text empties the cell. Characters no workbook can hold (control characters other
    // than tab and line breaks, as a paste may bring along, U+FFFE, U+FFFF and half surrogate
    // pairs) are left out, so the file stays readable; the workbook lists the cells where that
    // happened (cleanedCells).
    void setText(int row, int column, const QString &text);
    // A date as its serial number. A cell whose number format shows no date gets a date format.
    void setDate(int row, int column, const QDate &date);
    // A formula given in R1C1 form ("=SUM(RC[-31]:RC[-1])"), stored in A1 form.
    void setFormulaR1C1(int row, int column, const QString &formula);

    // Copies rows first..first+count-1 and inserts the copy at row `at` (at > first+count-1),
    // moving the rows from `at` on down by `count`: their cells, heights, merged ranges,
    // formulas that point at them and the sheet's print ranges follow.
    void insertCopiedRows(int first, int count, int at);

    // Sets the background of a cell to a colour of the workbook's palette by its colour index
    // (1..56, as the spreadsheet application numbers the palette: 35 light green, 34 light
    // turquoise, 19 light yellow). The cell keeps its font, borders, alignment and number format.
    void setFillIndex(int row, int column, int paletteIndex);
    // The colour index of a cell's solid palette background, or -1.
    int fillIndex(int row, int column) const;
    // The cell's number format code ("General" for the default), for checks.
    QString numberFormat(int row, int column) const;
    // The identity of the cell's font and border (their positions in the style table).
    int fontId(int row, int column) const;
    int borderId(int row, int column) const;

    // The row's height in points, or 0 when the row has the sheet's default height.
    double rowHeight(int row) const;
    // The merged ranges in A1 form ("A4:A8").
    QStringList mergedRanges() const;

private:
    friend class Workbook;
    Worksheet(Workbook *book, int index) : book_(book), index_(index) {}
    Workbook *book_;
    int index_;
};

class Workbook {
public:
    // Opens an .xlsx file. An .xls file is converted first when LibreOffice is installed.
    // Throws WorkbookError with a message for the user.
    // A workbook is a file from outside: one that is not a zip package, is saved with a
    // password, holds macros, names parts outside the package, expands to more than 100 MB or
    // has a sheet of more than 65,536 rows is refused with a message saying which.
    static std::unique_ptr<Workbook> open(const QString &path);
    // The same for a workbook already read into memory; `fileName` names it in messages.
    static std::unique_ptr<Workbook> openData(const QByteArray &bytes, const QString &fileName);
    ~Workbook();

    int sheetCount() const;
    QString sheetName(int index) const;
    int findSheet(const QString &name) const;  // -1 when there is none
    Worksheet sheet(int index);
    // Copies a sheet to after the last one, named like "Sheet1 (2)"; it becomes the active sheet.
    // Returns the copy's index.
    int copySheetToEnd(int index);

    // The cells ("Sheet1 (2)!A9") whose text setText wrote without characters a workbook cannot hold.
    QStringList cleanedCells() const;

    // Writes the workbook to `path`, which must not exist yet: the file is written beside it
    // under a temporary name and renamed at the end, so no half-written file is ever left and
    // nothing is overwritten. Throws WorkbookError.
    void saveAs(const QString &path);

    struct Impl;

private:
    friend class Worksheet;
    Workbook();
    std::unique_ptr<Impl> d;
};
