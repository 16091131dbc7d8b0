/*
 * Turns the values read by summary_store into SummaryTable grids: text cells, a style per cell,
 * notices, and a completeness flag. Every row goes through addRow, which keeps the texts and the
 * styles the same size. set grows the grid to reach any row it writes. Each builder writes its
 * blocks top to bottom and then pads the grid to a minimum row count. A read that ended early adds
 * a notice and clears `complete` instead of writing further rows.
 */
#include "summaries/summary_table.h"

#include "common/number_text.h"

using Align = TextTable::Align;

// Appends one empty text per column and a matching row of default styles, so table.rows and styles
// stay index-aligned; returns the new row's index.
int SummaryTable::addRow()
{
    const int n = table.columnCount();
    QStringList texts;
    for (int c = 0; c < n; ++c)
        texts << QString();
    table.rows.append(texts);
    styles.append(QVector<CellStyle>(n));
    return table.rowCount() - 1;
}

// Rows up to `row` are created first, so set(5, …) on a two-row grid adds rows 2 to 5; `col` is
// not checked and must be below the column count.
void SummaryTable::set(int row, int col, const QString &text, const CellStyle &style)
{
    while (row >= table.rowCount())
        addRow();
    table.rows[row][col] = text;
    styles[row][col] = style;
}

// Only adds rows; a grid already longer is left as it is.
void SummaryTable::padTo(int dataRows)
{
    while (table.rowCount() < dataRows)
        addRow();
}

namespace {

const QString NoData = QStringLiteral("データはありません");
const QString Invalid = QStringLiteral("無効な状態:");
const QString Hours = QStringLiteral("時  間");  // two ASCII blanks

const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Yellow(255, 255, 0);

SummaryTable withTitles(const QStringList &titles)
{
    SummaryTable t;
    t.table.titles = titles;
    return t;
}

}  // namespace

// ---- Work-type quantity list

QStringList workTypeTitles()
{
    return {QStringLiteral("工　種"), QStringLiteral("種　別"), QStringLiteral("細　別"),
            QStringLiteral("単　位"), QStringLiteral("数　量")};
}

SummaryTable workTypeTable(const WorkTypeList &list)
{
    SummaryTable t = withTitles(workTypeTitles());
    const CellStyle right{Align::Right, {}, {}};
    const CellStyle centre{Align::Center, {}, {}};

    // A labour line under a group: its name in column 2, then the hours, when it has regular hours.
    auto labourLine = [&](const QString &name, const LabourHours &h, Align nameAlign) {
        // A line is skipped when its regular hours are zero or less, even if it has overtime or
        // late-night hours. A shown line carries the sum of all three kinds. For example, normal
        // 8, over 2 and shinya 0 give formatHours(10).
        if (h.normal <= 0)
            return;
        const int r = t.addRow();
        t.set(r, 2, name, {nameAlign, {}, {}});
        t.set(r, 3, Hours, centre);
        t.set(r, 4, formatHours(h.total()), right);
    };
    // The own-company or subcontracted row: its label always, the hours when there are regular ones.
    auto groupLine = [&](const QString &label, const LabourHours &h) {
        const int r = t.addRow();
        t.set(r, 1, label, {Align::Left, Blue, {}});
        if (h.normal > 0) {
            t.set(r, 3, Hours, {Align::Center, Blue, {}});
            t.set(r, 4, formatHours(h.total()), {Align::Right, Blue, {}});
        }
    };

    for (const WorkTypeBlock &b : list.blocks) {
        const int head = t.addRow();
        t.set(head, 0, b.kousyu);
        t.set(head, 1, b.syubetu);
        t.set(head, 2, b.saibetu);

        groupLine(QStringLiteral("自社労務"), b.own);
        // One notice is added per failing block, so notices can repeat the same text.
        if (b.ownTypesFailed)
            t.notices << Invalid;
        for (const NamedHours &type : b.ownTypes)
            labourLine(type.name, type.hours, Align::Right);

        groupLine(QStringLiteral("外注労務"), b.outsourcing);
        if (b.vendorsFailed)
            t.notices << Invalid;
        for (const VendorHours &v : b.vendors) {
            labourLine(v.vendor, v.hours, Align::Left);
            if (v.laborTypesFailed)
                t.notices << Invalid;
            for (const NamedHours &type : v.laborTypes)
                labourLine(type.name, type.hours, Align::Right);
        }

        // Every block closes with this highlighted row, whose quantity is formatted with
        // formatHours like the hours.
        const int total = t.addRow();
        const CellStyle mark{Align::Left, Red, Yellow};
        auto marked = [&](Align a) { return CellStyle{a, Red, Yellow}; };
        t.set(total, 0, QString(), mark);
        t.set(total, 1, QStringLiteral("合　計"), marked(Align::Right));
        t.set(total, 2, QStringLiteral("日報数量"), marked(Align::Right));
        t.set(total, 3, b.unit, marked(Align::Center));
        t.set(total, 4, formatHours(b.quantity), marked(Align::Right));
    }

    // The grid starts with four data rows and grows as rows are written. A finished list gets one
    // empty row below its last block; a list that stopped early ends where it stopped.
    if (list.stoppedAtMissingWorkType) {
        t.notices << NoData;
        t.complete = false;
        t.padTo(4);
    } else {
        t.padTo(std::max(4, t.table.rowCount() + 1));
    }
    return t;
}

// ---- Own-company labour hours

QStringList labourTitles()
{
    return {QStringLiteral("工事名"), QStringLiteral("氏　名"), QStringLiteral("就業時間"),
            QStringLiteral("残業時間"), QStringLiteral("深夜時間")};
}

QStringList labourByPersonTitles()
{
    return {QStringLiteral("氏　名"), QStringLiteral("工事名"), QStringLiteral("就業時間"),
            QStringLiteral("残業時間"), QStringLiteral("深夜時間")};
}

// Titles and `dataRows` empty rows only, with no notice and `complete` unchanged.
SummaryTable emptyLabourTable(int dataRows, bool byPerson)
{
    SummaryTable t = withTitles(byPerson ? labourByPersonTitles() : labourTitles());
    t.padTo(dataRows);
    return t;
}

namespace {

// Each of the three kinds is formatted separately, unlike the work-type list, which shows one sum.
void setHours(SummaryTable &t, int row, const LabourHours &h)
{
    const CellStyle right{Align::Right, {}, {}};
    t.set(row, 2, formatHours(h.normal), right);
    t.set(row, 3, formatHours(h.over), right);
    t.set(row, 4, formatHours(h.shinya), right);
}

// Rows written so far plus the one the next would go to; at least the rows the grid starts with.
void finish(SummaryTable &t, int nextRow)
{
    // For example, three rows written leave nextRow 3, so the grid gets at least four rows, or
    // labourInitialDataRows if that is more.
    t.padTo(std::max(labourInitialDataRows, nextRow + 1));
}

}  // namespace

SummaryTable labourByProjectTable(const std::vector<ProjectLabour> &projects)
{
    SummaryTable t = withTitles(labourTitles());
    int r = 0;  // the row written next
    for (const ProjectLabour &p : projects) {
        // The projects before this one keep their rows; no rows are written for it or for any
        // project after it.
        if (!p.hasReports) {
            t.notices << NoData;
            t.complete = false;
            break;
        }
        t.set(r, 0, p.title);
        for (const NamedHours &w : p.workers) {
            t.set(r, 1, w.name);
            setHours(t, r, w.hours);
            ++r;
        }
        if (p.total.total() > 0) {
            t.set(r, 0, QStringLiteral("合　計"), {Align::Right, {}, {}});
            setHours(t, r, p.total);
            ++r;
        } else {
            // No hours: the title goes again, and the next project writes on this row.
            t.set(r, 0, QString());
        }
    }
    finish(t, r);
    return t;
}

SummaryTable labourByPersonTable(const LabourByPerson &byPerson)
{
    SummaryTable t = withTitles(labourByPersonTitles());
    // With no report in the period, the grid holds only padding and the notice.
    if (!byPerson.anyProject) {
        t.notices << NoData;
        t.complete = false;
        finish(t, 0);
        return t;
    }
    int r = 0;
    for (const PersonLabour &w : byPerson.workers) {
        t.set(r, 0, w.name);
        for (const NamedHours &p : w.projects) {
            // Projects whose regular hours are zero or less are not listed, but their hours stay
            // in the worker's total below.
            if (p.hours.normal <= 0)
                continue;
            t.set(r, 1, p.name);
            setHours(t, r, p.hours);
            ++r;
        }
        // The sum row always follows. A worker with no listed project therefore gets the name and
        // 計 on the same row.
        t.set(r, 1, QStringLiteral("計"));
        setHours(t, r, w.total);
        ++r;
    }
    finish(t, r);
    return t;
}

// daysTo gives the signed day count. A span reaching the same day a year later is 365 days unless
// it crosses a leap day, which makes it 366 and false. An end before the start gives a negative
// count and true.
bool periodWithinOneYear(const QDate &start, const QDate &end)
{
    return start.daysTo(end) <= 365;
}
