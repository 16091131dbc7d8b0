/*
 * A dialog that sums own-company labour hours over a chosen period, per project or per person,
 * shows the result in a grid and prints it through a preview. The constructor builds the widgets
 * and shows an empty table. The first show that the program itself triggers sets the period
 * pickers. The run button empties the grid, checks the period, reads from the database under a
 * progress dialog and shows the result. summary_ is the one copy of what the grid holds: showTable
 * replaces it and pads it to the grid's row count, and printing reads it back.
 */
#include "summaries/labour_summary_window.h"

#include "common/clock.h"
#include "common/date_edit.h"
#include "common/date_helpers.h"
#include "common/grid_routines.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "printing/print_preview.h"
#include "summaries/summary_grid.h"
#include "summaries/summary_output.h"
#include "summaries/summary_progress.h"
#include "summaries/summary_store.h"

#include <QCheckBox>
#include <QDir>
#include <QStandardPaths>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TF_RoumuSUM::TF_RoumuSUM(QSqlDatabase db, Prompter &prompter, QWidget *parent)
    : QDialog(parent), db_(std::move(db)), prompter_(prompter)
{
    setObjectName(QStringLiteral("F_RoumuSUM"));
    setWindowTitle(QStringLiteral("自社労務時数"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    // Top panel: the caption on the left, the period and the mode on the right.
    pn_Top = new QWidget(this);
    pn_Top->setObjectName(QStringLiteral("pn_Top"));
    lb_Caption = new QLabel(QStringLiteral("　　自社労務時数"), pn_Top);
    lb_Caption->setObjectName(QStringLiteral("lb_Caption"));
    lb_Caption->setFont(QFont(QStringLiteral("IPAexMincho"), 24));
    lb_Caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto makeDateEdit = [this](const char *name, const QString &accessibleName) {
        auto *edit = new DateEdit(pn_Top);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(accessibleName);
        return edit;
    };
    dtp_start = makeDateEdit("dtp_start", QStringLiteral("期間選択 開始日"));
    dtp_end = makeDateEdit("dtp_end", QStringLiteral("期間選択 終了日"));
    lb_Kikan = buddyLabel(QStringLiteral("期間選択"), dtp_start, pn_Top);
    lb_Kikan->setObjectName(QStringLiteral("lb_Kikan"));
    lb_Bar = buddyLabel(QStringLiteral("｜"), dtp_end, pn_Top);
    lb_Bar->setObjectName(QStringLiteral("lb_Bar"));
    lb_Bar->setAlignment(Qt::AlignCenter);
    ckb_ByPersonal = new QCheckBox(QStringLiteral("個人別集計"), pn_Top);
    ckb_ByPersonal->setObjectName(QStringLiteral("ckb_ByPersonal"));

    auto *period = new QGridLayout;
    period->addWidget(lb_Kikan, 0, 0);
    period->addWidget(dtp_start, 0, 1);
    period->addWidget(lb_Bar, 1, 1);
    period->addWidget(dtp_end, 2, 1);
    period->addWidget(ckb_ByPersonal, 0, 2);
    period->setVerticalSpacing(0);
    auto *top = new QHBoxLayout(pn_Top);
    top->addWidget(lb_Caption, 1);
    top->addLayout(period);

    SG_Kousyu = new TStrColGrid(this);
    SG_Kousyu->setObjectName(QStringLiteral("SG_Kousyu"));
    SG_Kousyu->setAccessibleName(QStringLiteral("自社労務時数"));
    SG_Kousyu->setColCount(5);
    // One row above the data rows holds the column titles, as showSummary writes them at row 0.
    SG_Kousyu->setRowCount(labourInitialDataRows + 1);
    SG_Kousyu->setEditing(false);
    SG_Kousyu->setRowSelect(true);
    SG_Kousyu->setDefaultRowHeight(24);
    SG_Kousyu->setFocusCellColor(QColor(0, 255, 255));  // aqua
    // Column 0, row 1 is the first data row, below the title row.
    SG_Kousyu->setCurrentCell(0, 1);
    leaveListWithTab(SG_Kousyu);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pn_Bottom"));
    auto *buttons = new QHBoxLayout(bottom);
    auto button = [bottom](const char *name, const QString &caption) {
        return windowButton(name, caption, bottom, QSize(120, 36));
    };
    B_RomuSQL = button("B_RomuSQL", QStringLiteral("実　行"));
    bt_Print = button("bt_Print", QStringLiteral("印　　刷"));
    bt_Close = button("bt_Close", QStringLiteral("閉じる"));
    buttons->addWidget(B_RomuSQL);
    buttons->addWidget(bt_Print);
    buttons->addStretch(1);
    buttons->addWidget(bt_Close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pn_Top);
    layout->addWidget(SG_Kousyu, 1);
    layout->addWidget(bottom);

    giveShortcut(B_RomuSQL, keys::run());
    giveShortcut(bt_Print, keys::print());
    giveShortcut(bt_Close, keys::close());
    enterPressesButtons();
    connect(B_RomuSQL, &QPushButton::clicked, this, [this] { B_RomuSQLClick(); });
    // An empty list takes the titles of the mode chosen; a list shown keeps the titles of what
    // its columns hold until the next run.
    connect(ckb_ByPersonal, &QCheckBox::toggled, this, [this](bool byPerson) {
        // Every cell of every row must be empty; a table with no rows counts as empty, so its
        // titles switch too.
        bool empty = true;
        for (const QStringList &row : summary_.table.rows)
            for (const QString &text : row)
                empty = empty && text.isEmpty();
        if (empty)
            showTable(emptyLabourTable(SG_Kousyu->rowCount() - TStrColGrid::fixedRows, byPerson));
    });
    connect(bt_Print, &QPushButton::clicked, this, [this] { bt_PrintClick(); });
    connect(bt_Close, &QPushButton::clicked, this, [this] { bt_CloseClick(); });

    // Enter moves to the next control; on a button it presses the button.
    enterMoves_ = new EnterMovesFocus(this);
    // The grid only shows results and has nothing to edit, so Enter leaves it as it leaves every
    // other control (the window-wide rule leaves grids alone, where Enter edits a cell).
    SG_Kousyu->installEventFilter(this);

    // Built with the default arguments before the first show, so the grid already has titles and
    // rows when the window appears.
    summary_ = emptyLabourTable();
    showSummary(SG_Kousyu, summary_);
    maximizeFillingScreen(this, parent);
}

void TF_RoumuSUM::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. shown_
    // lets FormShow run once, so showing the window again never resets a period the user picked.
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    FormShow();
}

bool TF_RoumuSUM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SG_Kousyu && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Moves to the next control in tab order; returning true keeps the key from reaching
            // the grid.
            focusNextPrevChild(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_RoumuSUM::FormShow()
{
    showSummary(SG_Kousyu, summary_);
    AutoSizeColumnSG(SG_Kousyu, 100);
    const QDateTime now = Clock::now();
    // The period starts on the first day of the clock's current month.
    dtp_start->setDate(QDate(now.date().year(), now.date().month(), 1));
    dtp_end->setDate(lastDayOfMonthTold(now, prompter_));
}

void TF_RoumuSUM::showTable(const SummaryTable &table)
{
    // For example, a grid with 30 data rows and a result of 12 rows keeps 30 rows, the last 18 of
    // them empty, and summary_ holds those empty rows too.
    summary_ = table;
    // The grid only grows: a shorter result keeps the rows the grid has, empty.
    summary_.padTo(SG_Kousyu->rowCount() - TStrColGrid::fixedRows);
    showSummary(SG_Kousyu, summary_);
}

void TF_RoumuSUM::AllClear()
{
    // Takes the row count from the grid so it stays the same, and the mode from the checkbox so
    // the titles match the mode a run would use.
    showTable(emptyLabourTable(SG_Kousyu->rowCount() - TStrColGrid::fixedRows, ckb_ByPersonal->isChecked()));
}

void TF_RoumuSUM::B_RomuSQLClick()
{
    // Clearing comes first, so a rejected period, a cancel or a database error each leave an empty
    // grid rather than the previous result.
    AllClear();
    const QDate start = dtp_start->date();
    const QDate end = dtp_end->date();
    if (!periodWithinOneYear(start, end)) {
        prompter_.information(QStringLiteral("検索期間は1年以内にしてください。"));
        return;
    }

    SummaryTable result;
    try {
        // The progress dialog lives only inside this block, so it is gone before any message below
        // is shown.
        RunProgress progress(this, QStringLiteral("集計しています…"));
        // Cancelled: the grid stays empty.
        if (ckb_ByPersonal->isChecked()) {
            const std::optional<LabourByPerson> labour = readLabourByPerson(db_, start, end, progress.callback());
            if (!labour)
                return;
            result = labourByPersonTable(*labour);
        } else {
            const auto labour = readLabourByProject(db_, start, end, progress.callback());
            if (!labour)
                return;
            result = labourByProjectTable(*labour);
        }
    } catch (const DbError &e) {
        prompter_.error(e.text());
        return;
    }

    // The result goes into the grid before its notices are shown.
    showTable(result);
    for (const QString &notice : result.notices)
        prompter_.information(notice);
    // Columns are resized only for a complete result; otherwise they keep their widths.
    if (result.complete)
        AutoSizeColumnSG(SG_Kousyu, 100);
}

QString TF_RoumuSUM::printKikan() const
{
    const QString format = QStringLiteral("yyyy/MM/dd");
    return QStringLiteral(" 出 力 期 間:  ") + dtp_start->date().toString(format) + QStringLiteral("～") +
           dtp_end->date().toString(format);
}

void TF_RoumuSUM::bt_PrintClick()
{
    // What the grid holds now, with the period as the pickers show it now.
    // The preview offers printing, zoom and PDF保存.
    const LabourReport report{printKikan(), summary_.table, Clock::today()};
    // The preview's PDF file is offered on the desktop under the window's title.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    printing::showPrintPreview(this, prompter_, printing::paginate(labourLayout(report)),
                               QStringLiteral("自社労務時数"),
                               QDir(desktop).filePath(QStringLiteral("自社労務時数.pdf")));
}

void TF_RoumuSUM::bt_CloseClick()
{
    close();
}
