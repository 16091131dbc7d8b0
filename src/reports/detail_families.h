#pragma once
// The four detail families of a report (own-company labour, subcontracted labour, qualified
// persons, heavy machinery), described once: table, the editor's grid, and per column the stored
// name, the grid title, what it holds, whether it is a hidden bookkeeping column, its alignment and
// colour, and how the family stores hours. The detail-row store, the editor's grids and the outputs
// all read this table.
//
// In every family grid column i shows database column i, so one list describes both.

#include "common/text_table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

enum class DetailFamily { Mrk, Outsourcing, ExistsQualification, UsingHeavyMachine };

// What a column holds.
enum class DetailColumnKind {
    ReportId,       // NikkeiID: the report the row belongs to
    ProjectNumber,  // the report's project number (a copy)
    ReportDate,     // the report's date (a copy)
    RowNumber,      // RomuId: the row's position in the report's list, 1 for the first
    Text,           // a text as entered
    Hours,          // an hour count, shown "#,0.00"
    Time,           // a time of day, shown "hh:mm"
};

// How a family stores the hour counts it is given.
enum class HourRounding {
    AsEntered,        // kept as entered (own-company labour, machinery)
    WholeHalfToEven,  // whole hours, a value exactly halfway going to the even neighbour
};

struct DetailColumn {
    QString name;   // stored column, e.g. "LaborType"
    QString title;  // grid title, e.g. "労務種別"
    DetailColumnKind kind;
    bool hidden;                // a bookkeeping column: never shown (width 0)
    TextTable::Align alignment;
    bool blue;                  // its text is blue (the times of the labour lists)
};

struct DetailTable {
    DetailFamily family;
    QString table;         // e.g. "T_MrkLaborer"
    QString grid;          // the editor's grid, e.g. "scg_MRK"
    HourRounding rounding;
    QVector<DetailColumn> gridColumns;
    QStringList columns;   // the stored names of gridColumns, in order (what the queries select)

    int columnCount() const { return int(gridColumns.size()); }
    // Grid columns that are never shown, ascending.
    QList<int> hiddenColumns() const;
    // The grid's title row.
    QStringList titles() const;
    // Grid columns of a kind, ascending; empty when the family has none.
    QList<int> columnsOf(DetailColumnKind kind) const;
    // The first grid column of a kind, or -1.
    int columnOf(DetailColumnKind kind) const;
    // An entered hour count as this family stores it.
    double storedHours(double entered) const;
};

// The four families in the order the editor loads and saves them.
const QVector<DetailTable> &detailTables();
const DetailTable &detailTable(DetailFamily family);
// The name of a family's list as its tab shows it ("自社労務", "外注労務", "有資格者", "使用重機").
QString detailListName(DetailFamily family);

// The copy window's list of other days' reports hides its project number, report id, author and
// weather columns.
const QList<int> &copyListHiddenColumns();
