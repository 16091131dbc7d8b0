// Qt's model tester over the two models the windows show: the shared result set (project and
// report lists) and the cell-parameter grid. Each goes through the changes the windows make, and
// every announced change must agree with what the model reports afterwards.
#include "common/grid_routines.h"
#include "common/record_set.h"
#include "common/str_col_grid.h"
#include "common/text_table.h"
#include "support/model_checks.h"

#include <QDate>
#include <QTableView>
#include <QTime>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString faultsText(const ModelChecks &checks)
{
    return checks.faults().join(QLatin1Char('\n'));
}

}  // namespace

TEST(ItemModels, TheSharedResultSetAnnouncesWhatItChanges)
{
    RecordSet rs({QStringLiteral("NikkeiID"), QStringLiteral("WorkingDate"), QStringLiteral("Weather"),
                  QStringLiteral("Start")});
    QTableView view;  // a view keeps persistent indexes on the rows, as the windows' lists do
    view.setModel(&rs);
    ModelChecks checks(&rs);

    rs.setRows({{30, QDate(2024, 9, 3), QStringLiteral("晴れ"), QTime(8, 0)},
                {10, QDate(2024, 9, 1), QVariant(), QTime(8, 30)},
                {20, QDate(2024, 9, 2), QStringLiteral("雨"), QVariant()}});
    view.setCurrentIndex(rs.index(2, 1));
    rs.setCurrentRow(2);
    rs.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(view.currentIndex().row(), 1) << "the view's current row follows its record";
    rs.sort(2, Qt::DescendingOrder);
    rs.setTitles({QStringLiteral("番号"), QStringLiteral("日付"), QStringLiteral("天気"), QStringLiteral("始業")});
    rs.next();
    rs.first();
    rs.setRows({{40, QDate(2024, 9, 4), QStringLiteral("曇り"), QTime(9, 0)}});
    rs.sort(0);
    rs.clear();
    rs.sort(0);
    rs.setRows({});

    // A result set without columns (a query that was never opened) says so too.
    RecordSet none({});
    ModelChecks noneChecks(&none);
    none.setTitles({});
    none.setRows({});
    EXPECT_TRUE(noneChecks.faults().isEmpty()) << faultsText(noneChecks).toStdString();
    EXPECT_TRUE(checks.faults().isEmpty()) << faultsText(checks).toStdString();
}

TEST(ItemModels, TheGridAnnouncesWhatItChanges)
{
    auto g = std::make_unique<TStrColGrid>();
    ModelChecks checks(g->model());

    g->setColCount(4);
    g->setRowCount(5);
    g->setRowTexts(
        0, {QStringLiteral("日付"), QStringLiteral("氏名"), QStringLiteral("時間"), QStringLiteral("区分")});
    g->setCell(1, 2, QStringLiteral("山田"));
    g->setCell(7, 2, QStringLiteral("列の外"));
    g->setCell(1, 9, QStringLiteral("行の外"));
    g->setCurrentCell(1, 3);
    g->setSelection(QRect(0, 1, 2, 3));

    // Bulk fills over existing rows and past the end, then rows inserted and deleted in the middle.
    QVector<QStringList> rows;
    for (int i = 0; i < 40; ++i)
        rows << QStringList{QStringLiteral("2024/09/%1").arg(i % 28 + 1), QStringLiteral("作業員%1").arg(i),
                            QString::number(i % 9), QStringLiteral("自社")};
    g->setRows(2, rows);
    insRows(g.get(), 3, 5);
    DelRows(g.get(), 10, 20);
    DelRows(g.get(), 1, g->rowCount() - 1);  // all rows: one empty data row stays
    g->setRowCount(30);
    SGAllClear(g.get());
    g->setRowCount(2);

    g->setColCount(8);
    g->setEditing(true);
    g->setRowSelect(true);
    g->setColCount(2);

    TextTable t;
    t.titles = {QStringLiteral("工事名"), QStringLiteral("氏　名"), QStringLiteral("就業時間")};
    t.rows = {{QStringLiteral("第一工区"), QStringLiteral("山田"), QStringLiteral("8.00")}};
    t.alignments = {TextTable::Align::Left, TextTable::Align::Left, TextTable::Align::Right};
    g->setTable(t);
    g->setTable(TextTable{});

    EXPECT_TRUE(checks.faults().isEmpty()) << faultsText(checks).toStdString();
}
