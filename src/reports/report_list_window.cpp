#include "reports/report_list_window.h"

#include "summaries/work_type_windows.h"
#include "reports/photo_period_window.h"
#include "reports/photo_store.h"
#include "reports/report_editor.h"

#include "common/prompter.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "spreadsheet/attendance_window.h"
#include "db/db.h"
#include "common/clock.h"
#include "search/date_jump.h"
#include "search/report_calendar_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

struct GridColumn {
    ReportColumn column;
    int width;  // 0 hides the column
    bool design; // width given once at creation; the user's later resizing stays
};

// The grid's columns in display order. Only the date, the weather and the three work-type levels
// are visible; the rest are carried for the windows that read the selected row.
const GridColumn kGridColumns[] = {
    {ReportColumn::NikkeiID, 0, false},
    {ReportColumn::ExecutionManagementNumber, 0, false},
    {ReportColumn::WorkingDate, 150, false},
    {ReportColumn::InputMan, 0, false},
    {ReportColumn::Weather, 150, false},
    {ReportColumn::WorkDetail, 0, false},
    {ReportColumn::WorkingStart, 0, false},
    {ReportColumn::WorkingEnd, 0, false},
    {ReportColumn::OverWorkingStart, 0, false},
    {ReportColumn::OverWorkingEnd, 0, false},
    {ReportColumn::NextWorkSchedule, 0, false},
    {ReportColumn::WorkingPlanDate, 0, false},
    {ReportColumn::Kousyu, 150, true},
    {ReportColumn::Syubetu, 200, true},
    {ReportColumn::Saibetu, 200, true},
};

// Titles of all columns of the report list (the stored columns' labels).
QStringList listTitles()
{
    QStringList titles;
    for (int c = 0; c < reportColumnCount; ++c)
        titles << reportColumnTitle(ReportColumn(c));
    return titles;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    return windowButton(name, caption, parent, QSize(120, 36));
}

QLineEdit *hiddenBox(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessibleName);
    e->setVisible(false);
    return e;
}

}  // namespace

TF_NikkeiItiran::TF_NikkeiItiran(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                                 const QString &projectTitle, const QString &companyName, QWidget *parent)
    : QDialog(parent),
      db_(db),
      prompter_(prompter),
      projectNumber_(projectNumber),
      projectTitle_(projectTitle),
      companyName_(companyName),
      list_(std::make_unique<ReportList>(db, projectNumber, SortByDate)),
      hider_(this)
{
    setObjectName(QStringLiteral("F_NikkeiItiran"));
    setWindowTitle(QStringLiteral("工事日報一覧"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    maximizeFillingScreen(this, parent);
    enterPressesButtons();
    buildWindow();
    dbg_NikkeiItiran->setFocus();
}

TF_NikkeiItiran::~TF_NikkeiItiran() = default;

void TF_NikkeiItiran::buildWindow()
{
    auto *root = new QVBoxLayout(this);

    // Top panel: the project's title, the sort choice and the hidden boxes.
    pn_Top = new QWidget(this);
    pn_Top->setObjectName(QStringLiteral("pn_Top"));
    auto *top = new QHBoxLayout(pn_Top);
    caption_ = new QLabel(pn_Top);
    caption_->setObjectName(QStringLiteral("lb_ProjectTitle"));
    QFont titleFont = caption_->font();
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    caption_->setFont(titleFont);
    caption_->setAlignment(Qt::AlignCenter);

    Rg_Sort = new QGroupBox(QStringLiteral("並び順"), pn_Top);
    Rg_Sort->setObjectName(QStringLiteral("Rg_Sort"));
    auto *sortLayout = new QHBoxLayout(Rg_Sort);
    byDate_ = new QRadioButton(QStringLiteral("日付順"), Rg_Sort);
    byDate_->setObjectName(QStringLiteral("rb_SortByDate"));
    byKousyu_ = new QRadioButton(QStringLiteral("工種順"), Rg_Sort);
    byKousyu_->setObjectName(QStringLiteral("rb_SortByKousyu"));
    byDate_->setChecked(true);
    sortLayout->addWidget(byDate_);
    sortLayout->addWidget(byKousyu_);

    DB_NikkeiID = hiddenBox("DB_NikkeiID", QStringLiteral("選択中の日計表ID"), pn_Top);
    DB_NikkeiID->setReadOnly(true);
    DB_ExecutionManagementNumber =
        hiddenBox("DB_ExecutionManagementNumber", QStringLiteral("選択中の日報の製番"), pn_Top);
    DB_ExecutionManagementNumber->setReadOnly(true);
    e_ExecutionManagementNumber = hiddenBox("e_ExecutionManagementNumber", QStringLiteral("工事番号"), pn_Top);
    E_NikkeiID = hiddenBox("E_NikkeiID", QStringLiteral("削除する日計表ID"), pn_Top);

    top->addWidget(caption_, 1);
    // Typing a date moves the list to that day.
    e_JumpDate = new QLineEdit(pn_Top);
    e_JumpDate->setObjectName(QStringLiteral("e_JumpDate"));
    e_JumpDate->setPlaceholderText(QStringLiteral("2024/05/07"));
    e_JumpDate->setMinimumWidth(140);
    e_JumpDate->setMaximumWidth(160);
    lb_JumpDate = new QLabel(pn_Top);
    lb_JumpDate->setObjectName(QStringLiteral("lb_JumpDate"));
    top->addWidget(buddyLabel(QStringLiteral("日付へ移動(&J)"), e_JumpDate, pn_Top));
    top->addWidget(e_JumpDate);
    top->addWidget(lb_JumpDate);
    connect(e_JumpDate, &QLineEdit::textEdited, this, [this] { e_JumpDateChange(); });
    connect(e_JumpDate, &QLineEdit::returnPressed, this, [this] {
        e_JumpDateChange();
        dbg_NikkeiItiran->setFocus();
    });
    top->addWidget(Rg_Sort);
    for (QWidget *w : {static_cast<QWidget *>(DB_NikkeiID), static_cast<QWidget *>(DB_ExecutionManagementNumber),
                       static_cast<QWidget *>(e_ExecutionManagementNumber), static_cast<QWidget *>(E_NikkeiID)})
        top->addWidget(w);
    root->addWidget(pn_Top);

    // The grid over the shared report list.
    RecordSet &records = list_->records();
    dbg_NikkeiItiran = new QTableView(this);
    dbg_NikkeiItiran->setObjectName(QStringLiteral("dbg_NikkeiItiran"));
    dbg_NikkeiItiran->setAccessibleName(QStringLiteral("日報一覧"));
    dbg_NikkeiItiran->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg_NikkeiItiran->setSelectionMode(QAbstractItemView::SingleSelection);
    dbg_NikkeiItiran->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg_NikkeiItiran->verticalHeader()->setVisible(false);
    dbg_NikkeiItiran->setModel(&records);
    dbg_NikkeiItiran->setItemDelegateForColumn(int(ReportColumn::WorkingDate),
                                               new WeekdayDateDelegate(dbg_NikkeiItiran));
    // A double click on a report, or Enter on it, opens it as "選　択" does; Delete asks as
    // "削　除" does. Tab leaves the list for the buttons and the order choice.
    connect(dbg_NikkeiItiran, &QAbstractItemView::activated, this, [this] {
        if (bt_SELECT->isEnabled())
            bt_SELECTClick();
    });
    leaveListWithTab(dbg_NikkeiItiran);
    listKeys(dbg_NikkeiItiran, nullptr, [this] {
        if (bt_DELETE->isEnabled())
            bt_DELETEClick();
    });
    // Display order of the grid; the list's other columns (quantity, unit, overtime flag) are
    // not shown.
    QHeaderView *header = dbg_NikkeiItiran->horizontalHeader();
    for (int visual = 0; visual < int(std::size(kGridColumns)); ++visual) {
        const int logical = int(kGridColumns[visual].column);
        header->moveSection(header->visualIndex(logical), visual);
        if (kGridColumns[visual].design)
            dbg_NikkeiItiran->setColumnWidth(logical, kGridColumns[visual].width);
    }
    for (int c = int(std::size(kGridColumns)); c < records.columnCount(); ++c)
        dbg_NikkeiItiran->setColumnHidden(header->logicalIndex(c), true);
    root->addWidget(dbg_NikkeiItiran, 1);

    // Bottom panel.
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pn_Bottom"));
    auto *buttons = new QHBoxLayout(bottom);
    bt_SELECT = button("bt_SELECT", QStringLiteral("選　択"), bottom);
    bt_Dezura = button("bt_Dezura", QStringLiteral("出面出力"), bottom);
    bt_KousyuPrint = button("bt_KousyuPrint", QStringLiteral("実工数量出力"), bottom);
    bt_DELETE = button("bt_DELETE", QStringLiteral("削　除"), bottom);
    bt_Calendar = button("bt_Calendar", QStringLiteral("日報カレンダー"), bottom);
    bt_Close = button("bt_Close", QStringLiteral("閉じる"), bottom);
    bt_PhotoPeriod = button("bt_PhotoPeriod", QStringLiteral("写真帳"), bottom);
    for (QPushButton *b : {bt_SELECT, bt_Dezura, bt_KousyuPrint, bt_PhotoPeriod, bt_DELETE, bt_Calendar})
        buttons->addWidget(b);
    giveShortcut(bt_SELECT, keys::open());
    giveShortcut(bt_Dezura, QKeySequence(Qt::CTRL | Qt::Key_T));
    giveShortcut(bt_KousyuPrint, QKeySequence(Qt::CTRL | Qt::Key_K));
    giveShortcut(bt_DELETE, keys::remove());
    giveShortcut(bt_Calendar, QKeySequence(Qt::CTRL | Qt::Key_M));
    giveShortcut(bt_Close, keys::close());
    buttons->addStretch(1);
    buttons->addWidget(bt_Close);
    root->addWidget(bottom);

    // Only a change of the order re-reads the list (a click on the order already chosen does not
    // send the list back to its first row).
    for (QRadioButton *rb : {byDate_, byKousyu_})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Rg_SortClick();
        });
    connect(dbg_NikkeiItiran, &QTableView::clicked, this, [this] { dbg_NikkeiItiranCellClick(); });
    connect(dbg_NikkeiItiran->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { gridRowChanged(current); });
    connect(&records, &RecordSet::currentRowChanged, this, [this](int row) { followCurrentRow(row); });
    connect(bt_SELECT, &QPushButton::clicked, this, [this] { bt_SELECTClick(); });
    connect(bt_Dezura, &QPushButton::clicked, this, [this] { bt_DezuraClick(); });
    connect(bt_KousyuPrint, &QPushButton::clicked, this, [this] { bt_KousyuPrintClick(); });
    connect(bt_DELETE, &QPushButton::clicked, this, [this] { bt_DELETEClick(); });
    connect(bt_PhotoPeriod, &QPushButton::clicked, this, [this] { bt_PhotoPeriodClick(); });
    connect(bt_Close, &QPushButton::clicked, this, [this] { bt_CloseClick(); });
    connect(bt_Calendar, &QPushButton::clicked, this, [this] { bt_CalendarClick(); });
}

QString TF_NikkeiItiran::selectedNikkeiId() const
{
    return selectedId_;
}

QString TF_NikkeiItiran::selectedProjectNumber() const
{
    return selectedProject_;
}

// The hidden boxes and the grid's selection follow the list's current row, whoever moves it.
void TF_NikkeiItiran::followCurrentRow(int row)
{
    const RecordSet &records = list_->records();
    const Report report = list_->report(row);
    selectedId_ = row >= 0 ? QString::number(report.NikkeiID) : QString();
    selectedProject_ = report.ExecutionManagementNumber;
    DB_NikkeiID->setText(selectedId_);
    DB_ExecutionManagementNumber->setText(selectedProject_);
    syncing_ = true;
    if (row >= 0) {
        const int column = int(ReportColumn::WorkingDate);
        dbg_NikkeiItiran->selectionModel()->setCurrentIndex(
            records.index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dbg_NikkeiItiran->scrollTo(records.index(row, column));
    } else {
        dbg_NikkeiItiran->selectionModel()->clear();
    }
    syncing_ = false;
}

// A row picked in the grid becomes the list's current row.
void TF_NikkeiItiran::gridRowChanged(const QModelIndex &current)
{
    if (syncing_ || !current.isValid() || current.row() == list_->records().currentRow())
        return;
    list_->records().setCurrentRow(current.row());
}

void TF_NikkeiItiran::setGridColumns()
{
    RecordSet &records = list_->records();
    records.setTitles(listTitles());
    for (const GridColumn &g : kGridColumns) {
        if (g.design)
            continue;
        const int logical = int(g.column);
        dbg_NikkeiItiran->setColumnHidden(logical, g.width == 0);
        if (g.width > 0)
            dbg_NikkeiItiran->setColumnWidth(logical, g.width);
    }
}

void TF_NikkeiItiran::FormShow(const std::optional<QString> &editorNikkeiId)
{
    // A message box shown while re-reading must not start a second re-read.
    if (inFormShow_)
        return;
    inFormShow_ = true;
    list_->setSortOrder(byKousyu_->isChecked() ? SortByKousyu : SortByDate);
    if (const QString message = list_->NikkeiShow(editorNikkeiId); !message.isEmpty())
        prompter_.information(message);
    if (list_->projectGone()) {
        // Nothing to list: close once the show that brought us here has finished.
        QTimer::singleShot(0, this, &QDialog::reject);
        inFormShow_ = false;
        return;
    }
    e_ExecutionManagementNumber->setText(projectNumber_);
    caption_->setText(projectTitle_);
    setGridColumns();
    inFormShow_ = false;
}

bool TF_NikkeiItiran::projectGone() const
{
    return list_->projectGone();
}

void TF_NikkeiItiran::showAgain(const std::optional<QString> &editorNikkeiId)
{
    if (isVisible()) {
        FormShow(editorNikkeiId);
        return;
    }
    pendingEditorId_ = editorNikkeiId;
    // A window opened through runHidden is still on its way out: the list reappears after it.
    if (!hider_.childOpen())
        show();
}

void TF_NikkeiItiran::runHidden(std::function<void()> openChild)
{
    hider_.runHidden(std::move(openChild));
}

int TF_NikkeiItiran::exec()
{
    return hider_.exec();
}

void TF_NikkeiItiran::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    std::optional<QString> editorId;
    editorId.swap(pendingEditorId_);
    FormShow(editorId);
}

void TF_NikkeiItiran::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!isVisible())
        return;
    // A maximised list is resized only by the window system: when it reappears after the editor,
    // the window manager puts it back to full size after the show. Re-reading then would send the
    // list to its first row and lose the report the editor left selected, so that resize only
    // resets the column widths. The user's resizing re-reads as always.
    if (windowState() & Qt::WindowMaximized)
        setGridColumns();
    else
        FormShow();
}

void TF_NikkeiItiran::Rg_SortClick()
{
    FormShow();
}

void TF_NikkeiItiran::dbg_NikkeiItiranCellClick()
{
    deleteId_ = selectedId_;
    E_NikkeiID->setText(deleteId_);
}

void TF_NikkeiItiran::bt_SELECTClick()
{
    // The editor opens on the selected report (the list's current row) with this window hidden;
    // closing, it hands back the report it showed last, and the list reappears on it.
    runHidden([this] {
        TF_Nippou editor(db_, prompter_, *list_, companyName_, this);
        connect(&editor, &TF_Nippou::closing, this, [this](const QString &id) { showAgain(id); });
        editor.exec();
    });
}

void TF_NikkeiItiran::bt_DezuraClick()
{
    // The attendance sheet window, with this list hidden while it is open; the list comes back
    // re-read when it closes.
    const AttendanceProject project{projectNumber_, selectedProjectNumber(), projectTitle_};
    runHidden([this, project] {
        TF_DeduraSettei window(db_, prompter_, project, this);
        window.exec();
    });
}

void TF_NikkeiItiran::bt_KousyuPrintClick()
{
    // The closing-month dialog opens the work-type list of this project; this window stays visible.
    TF_NippouRuikeiSelect select(db_, prompter_, projectNumber_, projectTitle_, this);
    select.exec();
}

void TF_NikkeiItiran::bt_PhotoPeriodClick()
{
    // The period starts as the month of the selected report.
    const QDate around = readDate(list_->records().current(QStringLiteral("WorkingDate")));
    PhotoPeriodWindow window(db_, prompter_, projectNumber_, projectTitle_, around, this);
    window.exec();
}

void TF_NikkeiItiran::bt_DELETEClick()
{
    // The id is taken first: counting re-reads the list and moves it to its first row.
    const QString id = selectedId_;
    const QString date = RecordSet::displayText(list_->records().current(QStringLiteral("WorkingDate")));
    deleteId_ = id;
    E_NikkeiID->setText(id);
    const std::optional<bool> single = list_->NikkeiCount(projectNumber_);
    if (!single)
        prompter_.information(list_->readFailedMessage());
    if (single.value_or(false)) {
        prompter_.information(QStringLiteral("削除対象が１件の場合はメイン画面で工事を削除してください。"));
        return;
    }
    // The user confirms while looking at the report that would go, and keeps it selected after No.
    if (const int row = list_->records().find(QStringLiteral("NikkeiID"), id); row >= 0 && !id.isEmpty())
        list_->records().setCurrentRow(row);
    QString detail = date.isEmpty() ? QString() : QStringLiteral("削除する日報：%1").arg(date);
    int photos = 0;
    try {
        photos = countReportPhotos(db_, id.toInt());
    } catch (const DbError &) {
        // The question goes without the number; the deletion itself reports a failing database.
    }
    if (photos > 0)
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\n"))
                  + QStringLiteral("写真 %1 枚も削除されます。").arg(photos);
    if (!prompter_.deleteQuestion(QStringLiteral("日報データを削除しますか？"), QStringLiteral("削除確認"),
                                   detail))
        return;
    if (deleteId_.isEmpty())
        return;
    // The report and its detail rows go together or not at all, so no labour rows of a deleted
    // report are left behind.
    if (const QString failure = list_->deleteReport(deleteId_); !failure.isEmpty())
        prompter_.information(failure);
}

void TF_NikkeiItiran::bt_CloseClick()
{
    close();
}

void TF_NikkeiItiran::e_JumpDateChange()
{
    RecordSet &records = list_->records();
    const QDate current = list_->currentReport().WorkingDate;
    const QDate day =
        parseJumpDate(e_JumpDate->text(), current.isValid() ? current.year() : Clock::today().year());
    if (!day.isValid()) {
        lb_JumpDate->clear();
        return;
    }
    bool exact = false;
    const int row = rowForDate(records, int(ReportColumn::WorkingDate), day, &exact);
    if (row < 0) {
        lb_JumpDate->setText(QStringLiteral("日報がありません"));
        return;
    }
    records.setCurrentRow(row);
    lb_JumpDate->setText(
        exact ? QString()
              : QStringLiteral("%1の日報はありません（近い日：%2）")
                    .arg(dateWithWeekday(day),
                         dateWithWeekday(records.value(row, int(ReportColumn::WorkingDate)).toDate())));
}

void TF_NikkeiItiran::bt_CalendarClick()
{
    TF_NippouCalendar calendar(db_, prompter_, projectNumber_, projectTitle_,
                               list_->currentReport().WorkingDate, this);
    if (calendar.exec() != QDialog::Accepted)
        return;
    QString id;
    if (calendar.choice() == TF_NippouCalendar::Choice::OpenReport) {
        id = QString::number(calendar.chosenNikkeiId());
    } else if (calendar.choice() == TF_NippouCalendar::Choice::AddReport) {
        // The editor opens on a new report of that day, stored by its first save and not before.
        const QDate day = calendar.chosenDate();
        runHidden([this, day] {
            TF_Nippou editor(db_, prompter_, *list_, companyName_, this);
            editor.startWithNewReport(day);
            connect(&editor, &TF_Nippou::closing, this, [this](const QString &id) { showAgain(id); });
            editor.exec();
        });
        return;
    } else {
        return;
    }
    // Re-read, so a report added here or meanwhile elsewhere is listed, then open it.
    FormShow(id);
    if (list_->currentNikkeiId() != id) {
        prompter_.information(
            QStringLiteral("この日報はもうありません。別のパソコンなどで削除された可能性があります。"));
        return;
    }
    bt_SELECTClick();
}
