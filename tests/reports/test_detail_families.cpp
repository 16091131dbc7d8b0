// The one description of the four detail families: it matches the database, and the grids fitted
// with it hide exactly the bookkeeping columns.
#include "db/db.h"
#include "report_fixture.h"

#include "common/grid_routines.h"
#include "common/str_col_grid.h"

#include <QSqlRecord>
#include <memory>

namespace {

// Adds nothing to ReportFixture; it gives these tests their own suite name.
class DetailFamilies : public ReportFixture {};

}  // namespace

TEST_F(DetailFamilies, EveryFamilysColumnsAreItsTablesColumnsInOrder)
{
    for (const DetailTable &t : detailTables()) {
        SCOPED_TRACE(qPrintable(t.table));
        // WHERE 1 = 0 returns no rows, but the record still lists every column of the table in its
        // stored order, so the comparison needs no data.
        const QSqlRecord stored = runQuery(db(), QStringLiteral("SELECT * FROM ") + t.table + QStringLiteral(" WHERE 1 = 0")).record();
        QStringList names;
        for (int i = 0; i < stored.count(); ++i)
            names << stored.fieldName(i);
        // The server keeps unquoted names in lower case; SQL finds them under either spelling.
        EXPECT_EQ(t.columns.join(QLatin1Char(',')).toLower(), names.join(QLatin1Char(',')).toLower());
        // Each family has one title per column, and its first three columns are the report id,
        // project number and date that every family shares.
        EXPECT_EQ(t.titles().size(), t.columnCount());
        EXPECT_EQ(t.columnOf(DetailColumnKind::ReportId), 0);
        EXPECT_EQ(t.columnOf(DetailColumnKind::ProjectNumber), 1);
        EXPECT_EQ(t.columnOf(DetailColumnKind::ReportDate), 2);
    }
}

TEST_F(DetailFamilies, GridsHideTheirBookkeepingColumns)
{
    // Each case gives the grid's object name, the columns the fitted grid must hide, and the
    // indexes of the row-number and hour columns. For Mrk, {0, 1, 2, 5} is the three shared keys
    // plus row number 5. ExistsQualification has no hour columns, so its list is empty.
    const struct {
        DetailFamily family;
        const char *grid;
        QList<int> hidden;
        int romuId;
        QList<int> hours;
    } cases[] = {
        {DetailFamily::Mrk, "scg_MRK", {0, 1, 2, 5}, 5, {6, 7, 8}},
        {DetailFamily::Outsourcing, "scg_Outsourcing", {0, 1, 2, 7}, 7, {8, 9, 10}},
        {DetailFamily::ExistsQualification, "scg_ExistsQualificationPerson", {0, 1, 2, 4}, 4, {}},
        {DetailFamily::UsingHeavyMachine, "scg_UsingHeavyMachinery", {0, 1, 2, 6, 10, 11}, 6, {7, 8, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grid);
        const DetailTable &t = detailTable(c.family);
        EXPECT_EQ(t.grid, QLatin1String(c.grid));
        EXPECT_EQ(t.hiddenColumns(), c.hidden);
        EXPECT_EQ(t.columnOf(DetailColumnKind::RowNumber), c.romuId);
        EXPECT_EQ(t.columnsOf(DetailColumnKind::Hours), c.hours);

        // A two-row grid whose first row holds the titles is enough for AutoSizeColumnSG to
        // measure. With 100 passed, every shown column must come out at least 100 wide and every
        // hidden one at 0.
        auto g = std::make_unique<TStrColGrid>();
        g->setColCount(t.columnCount());
        g->setRowCount(2);
        g->setRowTexts(0, t.titles());
        AutoSizeColumnSG(g.get(), 100, t.hiddenColumns());
        for (int col = 0; col < t.columnCount(); ++col) {
            if (c.hidden.contains(col))
                EXPECT_EQ(g->colWidth(col), 0) << col;
            else
                EXPECT_GE(g->colWidth(col), 100) << col;
        }
    }
    // Titles at these indexes are checked by their text, which fixes which label each family uses
    // for that column.
    EXPECT_EQ(detailTable(DetailFamily::Outsourcing).titles().at(3), QStringLiteral("工事種別"));
    EXPECT_EQ(detailTable(DetailFamily::UsingHeavyMachine).titles().at(4), QStringLiteral("重機種別"));
}

TEST_F(DetailFamilies, KeptQuirkSubcontractedHoursAreWholeWithHalvesToTheEvenNeighbour)
{
    // Each case gives what is typed, what the own-company families store, and what the
    // subcontracted family stores. Own hours keep fractions. Subcontracted hours become whole:
    // 7.25 gives 7, 7.5 gives 8, 6.5 gives 6 and 1234.5 gives 1234, so halves go to the even
    // neighbour.
    const struct {
        double entered, own, subcontracted;
    } cases[] = {{7.25, 7.25, 7}, {7.5, 7.5, 8}, {6.5, 6.5, 6}, {0, 0, 0}, {1234.5, 1234.5, 1234}};
    for (const auto &c : cases) {
        EXPECT_EQ(detailTable(DetailFamily::Mrk).storedHours(c.entered), c.own) << c.entered;
        EXPECT_EQ(detailTable(DetailFamily::UsingHeavyMachine).storedHours(c.entered), c.own) << c.entered;
        EXPECT_EQ(detailTable(DetailFamily::Outsourcing).storedHours(c.entered), c.subcontracted) << c.entered;
    }
}
