#include "common/clock.h"
#include "labour_check/duplicate_windows.h"

#include "db/db.h"
#include "common/date_edit.h"
#include "common/date_helpers.h"
#include "common/grid_routines.h"
#include "common/number_text.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "db/background_connection.h"
#include "printing/print_preview.h"
#include "summaries/summary_output.h"
#include "summaries/summary_progress.h"
#include "labour_check/duplicate_output.h"
#include "labour_check/duplicate_store.h"

#include <QDir>
#include <QHeaderView>
#include <QStandardPaths>
#include <algorithm>

#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProgressDialog>
#include <QTimer>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

// ---------------------------------------------------------------------------------------------
// TF_RepetitionData

TF_RepetitionData::TF_RepetitionData(QSqlDatabase db, Prompter &prompter, const QDate &start, const QDate &end,
                                     QWidget *parent, BackgroundConnection *background,
                                     OpenReportFunction openReport)
    : QDialog(parent),
      db_(std::move(db)),
      prompter_(prompter),
      start_(start),
      end_(end),
      background_(background),
      openReport_(std::move(openReport)),
      hider_(this)
{
    setObjectName(QStringLiteral("F_RepetitionData"));
    setWindowTitle(QStringLiteral("労務重複データ"));

    scg_Duplicates = new TStrColGrid(this);
    scg_Duplicates->setObjectName(QStringLiteral("scg_Duplicates"));
    scg_Duplicates->setAccessibleName(QStringLiteral("労務重複データ"));
    scg_Duplicates->setColCount(5);
    scg_Duplicates->setRowCount(5);  // the title row and four empty rows
    scg_Duplicates->setEditing(false);
    // The whole current row is marked: Enter opens that entry's report.
    scg_Duplicates->setRowSelect(true);
    scg_Duplicates->setCurrentCell(0, 1);
    leaveListWithTab(scg_Duplicates);

    // Enter or a double click on an entry opens its report; a click on a column title sorts.
    listKeys(
        scg_Duplicates, [this] { openCurrentReport(); }, nullptr);
    scg_Duplicates->viewport()->installEventFilter(this);
    QHeaderView *header = scg_Duplicates->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });

    lb_Status = new QLabel(this);
    lb_Status->setObjectName(QStringLiteral("lb_Status"));
    lb_Status->setContentsMargins(6, 3, 6, 3);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pn_Bottom"));
    auto *buttons = new QHBoxLayout(bottom);
    auto button = [bottom](const char *name, const QString &caption, const QKeySequence &key) {
        return windowButton(name, caption, bottom, QSize(120, 36), key);
    };
    bt_Print = button("bt_Print", QStringLiteral("印　　刷"), keys::print());
    bt_PDFOut = button("bt_PDFOut", QStringLiteral("PDFへ出力"), keys::exportPdf());
    bt_ExcelOut = button("bt_ExcelOut", QStringLiteral("エクセルへ出力"), keys::exportXlsx());
    bt_Close = button("bt_Close", QStringLiteral("閉じる"), keys::close());
    buttons->addWidget(lb_Status, 1);
    buttons->addWidget(bt_Print);
    buttons->addWidget(bt_PDFOut);
    buttons->addWidget(bt_ExcelOut);
    buttons->addWidget(bt_Close);
    connect(bt_Print, &QPushButton::clicked, this, [this] { bt_PrintClick(); });
    connect(bt_PDFOut, &QPushButton::clicked, this, [this] { exportList(true); });
    connect(bt_ExcelOut, &QPushButton::clicked, this, [this] { exportList(false); });
    connect(bt_Close, &QPushButton::clicked, this, &QDialog::close);
    enterPressesButtons();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scg_Duplicates);
    layout->addWidget(bottom);

    // A list to read at full size: maximised, with the button to restore it.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    maximizeFillingScreen(this, parent);
}

void TF_RepetitionData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    scg_Duplicates->setAutoScroll(true);
    // The search runs once, when the list is first shown; a window-system show (restoring from
    // the task bar) is no new search.
    if (event->spontaneous() || searched_)
        return;
    FormShow();
}

namespace {

// What the worker hands back: the list's rows, and why it stopped early if it did.
struct SearchOutcome {
    QVector<QStringList> rows;
    QString error;  // the engine's text when the search failed part way
};

// Runs the search on the worker thread over its own connection. The rows are the list's texts;
// equal texts (dates, names, hours) share one copy, so a year's list stays small.
void searchOnWorker(const QSqlDatabase &db, const QDate &start, const QDate &end, const BackgroundConnection &worker,
                    std::atomic<int> &found, SearchOutcome &out)
{
    QHash<QString, QString> shared;
    auto keep = [&shared](const QString &text) -> QString {
        auto it = shared.constFind(text);
        if (it == shared.constEnd())
            it = shared.insert(text, text);
        return *it;
    };
    try {
        searchDuplicateLabour(db, start, end, [&](const DuplicateEntry &e) {
            if (worker.cancelled())
                throw DbError(QStringLiteral("interrupted"));
            out.rows.append({keep(e.date.toString(QStringLiteral("yyyy/MM/dd"))), keep(e.project), keep(e.company),
                             keep(e.laborer), keep(plainNumber(e.hours)), QString::number(e.nikkeiId)});
            found.store(int(out.rows.size()), std::memory_order_relaxed);
        });
    } catch (const DbError &e) {
        out.error = e.text();
    }
}

}  // namespace

bool TF_RepetitionData::FormShow()
{
    if (searched_)
        return true;
    searched_ = true;

    TStrColGrid *g = scg_Duplicates;
    g->setColCount(5);
    g->setCell(0, 0, QStringLiteral("記入年月日"));
    g->setCell(1, 0, QStringLiteral("工 事 番 号"));
    g->setCell(2, 0, QStringLiteral("会　社　名"));
    g->setCell(3, 0, QStringLiteral("氏　　  名"));
    g->setCell(4, 0, QStringLiteral("就 業 時 間"));

    // The search runs on a worker with a connection of its own (the period window's, already
    // open, or one made for this search); this thread's connection stays free for the windows.
    std::unique_ptr<BackgroundConnection> own;
    BackgroundConnection *worker = background_;
    if (!worker) {
        own = std::make_unique<BackgroundConnection>(db_);
        worker = own.get();
    }
    SearchOutcome outcome;
    std::atomic<int> found{0};

    // The progress window is made only when the search takes a moment.
    QWidget *owner = isVisible() ? static_cast<QWidget *>(this) : parentWidget();
    std::unique_ptr<QProgressDialog> progress;
    bool cancelled = false;
    auto showProgress = [&] {
        progress = std::make_unique<QProgressDialog>(owner);
        progress->setObjectName(QStringLiteral("pd_Searching"));
        progress->setWindowTitle(QStringLiteral("労務重複データ"));
        progress->setLabelText(QStringLiteral("労務重複データを検索しています…"));
        progress->setCancelButtonText(QStringLiteral("中止"));
        progress->setRange(0, 0);  // the engine cannot tell how far it is
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        connect(progress.get(), &QProgressDialog::canceled, progress.get(), [&] {
            cancelled = true;
            worker->cancel();
        });
        progress->show();
    };

    QEventLoop loop;
    connect(worker, &BackgroundConnection::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // A short search ends before anything is shown; a long one shows its progress after a moment
    // and counts the entries found so far.
    QTimer tick;
    tick.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!progress && clock.elapsed() >= 200)
            showProgress();
        if (const int n = found.load(std::memory_order_relaxed); progress && !cancelled && n > 0)
            progress->setLabelText(QStringLiteral("労務重複データを検索しています…（%1 件）").arg(n));
    });
    tick.start();
    const QDate start = start_, end = end_;
    worker->start([&, start, end](const QSqlDatabase &db) {
        if (!worker->cancelled())
            searchOnWorker(db, start, end, *worker, found, outcome);
    });
    loop.exec();
    tick.stop();
    progress.reset();

    // Cancelled, also when 中止 came as the search ended: the user wants no list.
    if (cancelled)
        return false;
    if (outcome.error.isEmpty())
        outcome.error = worker->lastError();  // the connection could not be opened

    const int entries = int(outcome.rows.size());
    fillList(std::move(outcome.rows));
    QString status = QStringLiteral("期間 %1 ～ %2　　該当 %3 件")
                         .arg(start_.toString(QStringLiteral("yyyy/MM/dd")), end_.toString(QStringLiteral("yyyy/MM/dd")))
                         .arg(entries);
    if (!outcome.error.isEmpty()) {
        // The search stopped there; what was found so far stays in the list.
        lb_Status->setText(status + QStringLiteral("（検索は途中で止まりました）"));
        prompter_.error(outcome.error);
        return true;
    }
    lb_Status->setText(status);
    prompter_.information(QStringLiteral("検索は終了しました。"));
    return true;
}

bool TF_RepetitionData::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on an entry opens its report (the grid takes the click as its own otherwise).
    if (watched == scg_Duplicates->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = scg_Duplicates->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && at.isValid()) {
            scg_Duplicates->setCurrentCell(at.column(), at.row() + TStrColGrid::fixedRows);
            openCurrentReport();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TF_RepetitionData::exec()
{
    return hider_.exec();
}

void TF_RepetitionData::openCurrentReport()
{
    const int index = scg_Duplicates->row() - 1;
    if (!openReport_ || index < 0 || index >= rows_.size())
        return;
    const QStringList entry = rows_.at(index);
    bool ok = false;
    const int id = entry.value(5).toInt(&ok);
    if (!ok)
        return;
    // The list steps aside for the editor and comes back as it was, on the same entry.
    const int row = scg_Duplicates->row();
    hider_.runHidden([this, entry, id, row] {
        openReport_(entry.value(1), id);
        scg_Duplicates->setCurrentCell(scg_Duplicates->col(), row);
    });
}

void TF_RepetitionData::sortByColumn(int column)
{
    if (column < 0 || column >= 5 || rows_.isEmpty())
        return;
    sortDescending_ = column == sortColumn_ ? !sortDescending_ : false;
    sortColumn_ = column;
    // Hours compare as numbers; dates (yyyy/MM/dd), numbers and names as texts.
    const auto less = [column](const QStringList &a, const QStringList &b) {
        if (column == 4)
            return a.value(4).toDouble() < b.value(4).toDouble();
        return a.value(column) < b.value(column);
    };
    if (sortDescending_)
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&less](const QStringList &a, const QStringList &b) { return less(b, a); });
    else
        std::stable_sort(rows_.begin(), rows_.end(), less);
    scg_Duplicates->horizontalHeader()->setSortIndicatorShown(true);
    scg_Duplicates->horizontalHeader()->setSortIndicator(column, sortDescending_ ? Qt::DescendingOrder
                                                                                  : Qt::AscendingOrder);
    showRows();
    scg_Duplicates->setCurrentCell(scg_Duplicates->col(), 1);
    scg_Duplicates->scrollToTop();
}

void TF_RepetitionData::showRows()
{
    scg_Duplicates->setRows(1, rows_);
}

TF_RepetitionData::Shown TF_RepetitionData::shownList() const
{
    Shown shown;
    for (int c = 0; c < 5; ++c)
        shown.titles << scg_Duplicates->cell(c, 0);
    for (const QStringList &row : rows_)
        shown.rows << row.mid(0, 5);
    return shown;
}

namespace {

DuplicateReport reportOf(const TF_RepetitionData::Shown &shown, const QDate &start, const QDate &end)
{
    DuplicateReport report;
    report.start = start;
    report.end = end;
    report.table.titles = shown.titles;
    report.table.rows = shown.rows;
    report.table.alignments = {TextTable::Align::Left, TextTable::Align::Left, TextTable::Align::Left,
                               TextTable::Align::Left, TextTable::Align::Right};
    report.printDate = Clock::today();
    return report;
}

}  // namespace

void TF_RepetitionData::bt_PrintClick()
{
    const DuplicateReport report = reportOf(shownList(), start_, end_);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    printing::showPrintPreview(this, prompter_, printing::paginate(duplicateLayout(report)), duplicateListTitle(),
                               QDir(desktop).filePath(duplicateFileName() + QStringLiteral(".pdf")));
}

void TF_RepetitionData::exportList(bool pdf)
{
    exportListFile(this, prompter_, pdf ? ExportFormat::Pdf : ExportFormat::Xlsx, duplicateFileName(),
                   [&](const QString &path, QString *error) {
                       const DuplicateReport report = reportOf(shownList(), start_, end_);
                       return pdf ? writeDuplicatePdf(report, path, error)
                                  : writeDuplicateXlsx(report, path, error);
                   });
}

void TF_RepetitionData::fillList(QVector<QStringList> rows)
{
    TStrColGrid *g = scg_Duplicates;
    // As entries added one by one would leave it: one empty row below the entries, and that row
    // current. The view starts at the first entries all the same.
    const int n = int(rows.size());
    rows_ = rows;
    g->setRows(1, std::move(rows));
    g->setRowCount(std::max(g->rowCount(), n + 2));
    // A view scrolls to its current cell when it is first shown; this one opens at the top and
    // takes up scrolling to the current cell again once it is shown (showEvent).
    g->setAutoScroll(false);
    g->setCurrentCell(g->col(), n + 1);
    AutoSizeColumnSG(g, 100);
    g->scrollToTop();
}

// ---------------------------------------------------------------------------------------------
// TF_Repetition

TF_Repetition::TF_Repetition(QSqlDatabase db, Prompter &prompter, QWidget *parent, OpenReportFunction openReport)
    : QDialog(parent),
      db_(std::move(db)),
      prompter_(prompter),
      openReport_(std::move(openReport)),
      hider_(this)
{
    setObjectName(QStringLiteral("F_Repetition"));
    setWindowTitle(QStringLiteral("労務重複データ確認"));

    bv_period = new QFrame(this);
    bv_period->setObjectName(QStringLiteral("bv_period"));
    bv_period->setFrameShape(QFrame::Box);
    bv_period->setFrameShadow(QFrame::Sunken);

    // The program's date editor: dates typed as 2024/05/07 (or pasted) are taken as they are.
    auto makeDateEdit = [this](const char *name, const QString &accessibleName) {
        auto *edit = new DateEdit(bv_period);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(accessibleName);
        setInputMethod(edit, false);
        return edit;
    };
    dtp_duplicationStart = makeDateEdit("dtp_duplicationStart", QStringLiteral("期間選択 開始日"));
    dtp_duplicationEnd = makeDateEdit("dtp_duplicationEnd", QStringLiteral("期間選択 終了日"));

    lb_period = buddyLabel(QStringLiteral("期間選択"), dtp_duplicationStart, bv_period);
    lb_period->setObjectName(QStringLiteral("lb_period"));
    lb_duplicationStart = buddyLabel(QStringLiteral("～"), dtp_duplicationEnd, bv_period);
    lb_duplicationStart->setObjectName(QStringLiteral("lb_duplicationStart"));

    bt_duplication = windowButton("bt_duplication", QStringLiteral("重複ﾃﾞｰﾀ抽出"), this, QSize(120, 0));
    bt_close = windowButton("bt_close", QStringLiteral("閉じる"), this, QSize(120, 0));
    // No default button: Enter in a date box does not start a search or close the window.
    for (QPushButton *b : {bt_duplication, bt_close})
        b->setDefault(false);

    auto *dates = new QHBoxLayout;
    dates->addWidget(dtp_duplicationStart);
    dates->addWidget(lb_duplicationStart);
    dates->addWidget(dtp_duplicationEnd);
    auto *frameLayout = new QVBoxLayout(bv_period);
    frameLayout->addWidget(lb_period);
    frameLayout->addLayout(dates);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bt_duplication);
    buttons->addWidget(bt_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bv_period);
    layout->addLayout(buttons);

    connect(bt_duplication, &QPushButton::clicked, this, &TF_Repetition::bt_duplicationClick);
    connect(bt_close, &QPushButton::clicked, this, &TF_Repetition::bt_closeClick);

    giveShortcut(bt_duplication, keys::run());
    giveShortcut(bt_close, keys::close());
    enterPressesButtons();
    // Enter moves from the first date to the second and on to "重複ﾃﾞｰﾀ抽出"; on a focused button
    // it presses that button (keyPressEvent).
    auto *enter = new EnterMovesFocus(this);
    enter->exclude(bt_duplication);
    enter->exclude(bt_close);

    FormCreate();

    // The searches' own connection starts opening now, while the user chooses the period.
    background_ = new BackgroundConnection(db_, this);

    // Fixed size, centred on the screen.
    setFixedSize(sizeHint());
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TF_Repetition::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (focusWidget() == bt_duplication || focusWidget() == bt_close)) {
        event->accept();
        static_cast<QPushButton *>(focusWidget())->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Repetition::FormCreate()
{
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    dtp_duplicationStart->setDate(QDate(today.year(), today.month(), 1));
    dtp_duplicationEnd->setDate(lastDayOfMonthTold(now, prompter_));
}

int TF_Repetition::exec()
{
    return hider_.exec();
}

void TF_Repetition::bt_duplicationClick()
{
    hider_.runHidden([this] { showResults(); });
}

void TF_Repetition::showResults()
{
    TF_RepetitionData data(db_, prompter_, dtp_duplicationStart->date(), dtp_duplicationEnd->date(),
                           parentWidget(), background_, openReport_);
    // The list appears with its rows; a cancelled search shows none and the period comes back.
    if (data.FormShow())
        data.exec();
}

void TF_Repetition::bt_closeClick()
{
    close();
}
