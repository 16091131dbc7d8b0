#include "reports/report_copy_window.h"

#include "common/comma_text.h"
#include "common/grid_routines.h"
#include "common/number_text.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "reports/detail_grid_store.h"
#include "reports/report_store.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Columns of the list; cells beyond the last column keep the planned work (11) and the work memo
// as stored (12), which the copy takes; column 10 shows the memo's lines joined by "／".
const char *const kTitles[] = {"製番", "日計ID", "作業日", "記入者", "天　候", "工　種",
                               "種　別", "細　別", "数　量", "単　位", "作業内容", "作業内容"};
constexpr int kColumns = 11;
constexpr int kStoredWorkDetail = 12;

}  // namespace

TF_NippouCOPY::TF_NippouCOPY(QSqlDatabase db, Prompter &prompter, const QString &projectNumber, int sortOrder,
                             std::function<void(const CopiedReport &)> paste, QWidget *parent)
    : QDialog(parent),
      db_(std::move(db)),
      prompter_(prompter),
      projectNumber_(projectNumber),
      sortOrder_(sortOrder),
      paste_(std::move(paste))
{
    setObjectName(QStringLiteral("F_NippouCOPY"));
    setWindowTitle(QStringLiteral("日報データのコピー"));
    auto *root = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("日報データのコピー"), this);
    title->setObjectName(QStringLiteral("pn_Title"));
    QFont f = title->font();
    f.setPointSize(16);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    title->setMinimumHeight(40);
    root->addWidget(title);

    SG_NippouCOPY = new TStrColGrid(this);
    SG_NippouCOPY->setObjectName(QStringLiteral("SG_NippouCOPY"));
    SG_NippouCOPY->setAccessibleName(QStringLiteral("日報の一覧"));
    SG_NippouCOPY->setOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                              goRowSelect);
    SG_NippouCOPY->setColCount(kColumns);
    SG_NippouCOPY->setRowCount(5);  // the title row and four empty rows
    SG_NippouCOPY->setCurrentCell(0, 1);
    leaveListWithTab(SG_NippouCOPY);
    root->addWidget(SG_NippouCOPY, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bt_Copy = windowButton("bt_Copy", QStringLiteral("複　写"), this, QSize(120, 36));
    BitBtn2 = windowButton("BitBtn2", QStringLiteral("取り消し"), this, QSize(120, 36));
    for (QPushButton *b : {bt_Copy, BitBtn2})
        buttons->addWidget(b);
    // Enter on the list copies as well.
    giveShortcut(bt_Copy, keys::confirm());
    nameKeyInTooltip(bt_Copy, QKeySequence(Qt::Key_Return));
    nameKeyInTooltip(BitBtn2, keys::cancel());
    enterPressesButtons();
    root->addLayout(buttons);
    resize(1000, 560);

    connect(bt_Copy, &QPushButton::clicked, this, [this] { bt_CopyClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    SG_NippouCOPY->viewport()->installEventFilter(this);
    SG_NippouCOPY->installEventFilter(this);
    FormShow();
    SG_NippouCOPY->setFocus();
}

void TF_NippouCOPY::FormShow()
{
    TStrColGrid *g = SG_NippouCOPY;
    g->setColCount(kColumns);
    for (int c = 0; c < int(std::size(kTitles)); ++c)
        g->setCell(c, 0, QString::fromUtf8(kTitles[c]));
    QVector<Report> reports;
    try {
        reports = selectReports(db_, projectNumber_, sortOrder_);
    } catch (const DbError &e) {
        prompter_.failure(QStringLiteral("無効な状態:\n"), e);
    }
    QVector<QStringList> rows;
    rows.reserve(reports.size());
    for (const Report &r : reports)
        rows << QStringList{r.ExecutionManagementNumber,
                            QString::number(r.NikkeiID),
                            r.WorkingDate.toString(QStringLiteral("yyyy/MM/dd")),
                            r.InputMan,
                            r.Weather,
                            r.Kousyu,
                            r.Syubetu,
                            r.Saibetu,
                            plainNumber(r.Suryou),
                            r.Tani,
                            commaTextToLines(r.WorkDetail).join(QStringLiteral("／")),
                            r.NextWorkSchedule,
                            r.WorkDetail};
    if (!rows.isEmpty()) {
        g->setRows(1, rows);
        // Once the design rows are used up the list ends with one empty row.
        if (g->rowCount() == int(rows.size()) + 1)
            g->setRowCount(g->rowCount() + 1);
    }
    AutoSizeColumnSG(g, 100, copyListHiddenColumns());
}

void TF_NippouCOPY::selectLatestOtherThan(int nikkeiId, const QDate &date)
{
    // The latest report other than the one on screen, on or before its day (usually the day
    // before); when there is none before it, the latest other one.
    TStrColGrid *g = SG_NippouCOPY;
    int best = -1, bestBefore = -1;
    QDate bestDate, bestBeforeDate;
    int bestId = 0, bestBeforeId = 0;
    for (int row = 1; row < g->rowCount(); ++row) {
        bool ok = false;
        const int id = g->cell(1, row).toInt(&ok);
        if (!ok || id == nikkeiId)
            continue;
        const QDate d = QDate::fromString(g->cell(2, row), QStringLiteral("yyyy/MM/dd"));
        const auto later = [&](const QDate &than, int thanId) { return d > than || (d == than && id > thanId); };
        if (best < 0 || later(bestDate, bestId)) {
            best = row;
            bestDate = d;
            bestId = id;
        }
        if ((!date.isValid() || d <= date) && (bestBefore < 0 || later(bestBeforeDate, bestBeforeId))) {
            bestBefore = row;
            bestBeforeDate = d;
            bestBeforeId = id;
        }
    }
    const int row = bestBefore >= 0 ? bestBefore : best;
    if (row >= 0)
        g->setCurrentCell(g->col(), row);
}

void TF_NippouCOPY::bt_CopyClick()
{
    const int row = SG_NippouCOPY->row();
    auto cell = [&](int c) { return SG_NippouCOPY->cell(c, row); };
    CopiedReport copy;
    copy.InputMan = cell(3);
    copy.Weather = cell(4);
    copy.Kousyu = cell(5);
    copy.Syubetu = cell(6);
    copy.Saibetu = cell(7);
    copy.workDetail = commaTextToLines(cell(kStoredWorkDetail));
    copy.nextWorkSchedule = commaTextToLines(cell(11));
    // An empty row (the last one) copies empty lists.
    bool ok = false;
    const int source = cell(1).toInt(&ok);
    for (const DetailTable &t : detailTables()) {
        DetailRows list{t.family, {}};
        if (ok) {
            try {
                list.rows = selectDetailRows(db_, t.family, source);
            } catch (const DbError &e) {
                // This list stays empty; the others are still copied.
                prompter_.failure(QStringLiteral("無効な状態:"), e);
            }
        }
        copy.lists << list;
    }
    accept();
    paste_(copy);
}

bool TF_NippouCOPY::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the list copies its current row: the buttons are no tab stops, so this is how the
    // keyboard copies.
    if (watched == SG_NippouCOPY && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bt_CopyClick();
            return true;
        }
    }
    // A double click on a row copies it (after its first click has made it current).
    if (watched == SG_NippouCOPY->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = SG_NippouCOPY->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && at.isValid()) {
            SG_NippouCOPY->setCurrentCell(at.column(), at.row() + TStrColGrid::fixedRows);
            SG_NippouCOPYDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_NippouCOPY::SG_NippouCOPYDblClick()
{
    bt_CopyClick();
}

void TF_NippouCOPY::BitBtn2Click()
{
    reject();
}

void TF_NippouCOPY::reject()
{
    // "取り消し", Escape and the title bar's close box all cancel the same way.
    prompter_.information(QStringLiteral("取り消しました。"));
    QDialog::reject();
}
