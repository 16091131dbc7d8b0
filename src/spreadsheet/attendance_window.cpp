/*
 * Chooser for the attendance sheet: a calendar and a date box pick the month, and a tree lists the
 * project's own-company workers and its subcontractors with their workers who have labour rows in
 * that month, each with a check box. Every change of the chosen date reaches FormShow, which takes
 * the month from the calendar and rebuilds the tree, clearing the ticks. settingChecks_ is set
 * while the code changes ticks itself, so only user ticks raise a parent. The output button hands
 * the nodes in tree order with their ticks, the chosen template and the month to
 * writeAttendanceWorkbook under a progress dialog, then opens the file written.
 */
#include "spreadsheet/attendance_window.h"

#include "common/clock.h"
#include "common/date_edit.h"
#include "common/prompter.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "spreadsheet/attendance_store.h"
#include "spreadsheet/attendance_template.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

AttendanceTree::AttendanceTree(QWidget *parent) : QTreeWidget(parent) {}

// Emitted for any release over an item, not only over its check box; tickParentOf ignores items
// that are not ticked.
void AttendanceTree::mouseReleaseEvent(QMouseEvent *event)
{
    // The view handles the click first, so a click on a check box has changed it already.
    QTreeWidget::mouseReleaseEvent(event);
    if (QTreeWidgetItem *item = itemAt(event->position().toPoint()))
        emit nodeReleased(item);
}

TF_DeduraSettei::TF_DeduraSettei(QSqlDatabase db, Prompter &prompter, AttendanceProject project, QWidget *parent)
    : QDialog(parent), db_(db), prompter_(prompter), project_(std::move(project))
{
    setObjectName(QStringLiteral("F_DeduraSettei"));
    setWindowTitle(QStringLiteral("出面表設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The default opener hands the file to the desktop's program for it.
    openDocument_ = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    buildWindow();
    // The window is not visible yet, so the selectionChanged handler does not rebuild here;
    // showEvent builds the tree.
    MonthCalendar1->setSelectedDate(Clock::today());
    dtp_Month->setDate(Clock::today());
    resize(640, 520);
    // Centred on the parent's screen, or on the primary screen when there is no parent.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TF_DeduraSettei::buildWindow()
{
    // The left column holds the label, date box, calendar and buttons; the tree on the right takes
    // all spare width (stretch 1).
    auto *root = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Month and weekday names as a Japanese calendar shows them, whatever the machine's locale.
    MonthCalendar1->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    MonthCalendar1->setFirstDayOfWeek(Qt::Sunday);
    // The calendar's own typing box reads dates in a form of its own (2019/05/10 became month
    // -2147483648): a date is typed into the date box above it instead, which takes it as every
    // date box does; digits typed on the calendar go there.
    MonthCalendar1->setDateEditEnabled(false);
    dtp_Month = new DateEdit(this);
    dtp_Month->setObjectName(QStringLiteral("dtp_Month"));
    Label2 = new QLabel(QStringLiteral("出力月選択"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(dtp_Month);
    MonthCalendar1->setAccessibleName(Label2->text());
    left->addWidget(Label2);
    left->addWidget(dtp_Month);
    left->addWidget(MonthCalendar1);
    left->addStretch(1);

    auto *buttons = new QHBoxLayout;
    // SP_CustomBase stands for "no icon", so a button without an icon keeps only its caption.
    auto makeButton = [this](const char *name, const QString &caption, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        QPushButton *b = windowButton(name, caption, this, QSize(0, 32));
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(icon));
        return b;
    };
    bt_AllSelect = makeButton("bt_AllSelect", QStringLiteral("全て選択する。"));
    bt_AllCancel = makeButton("bt_AllCancel", QStringLiteral("全て解除する。"));
    B_DeduraSQL = makeButton("B_DeduraSQL", QStringLiteral("エクセルへ出力"), QStyle::SP_DialogSaveButton);
    bt_Close = makeButton("bt_Close", QStringLiteral("終　了"), QStyle::SP_DialogCloseButton);
    left->addWidget(bt_AllSelect);
    left->addWidget(bt_AllCancel);
    buttons->addWidget(B_DeduraSQL);
    buttons->addWidget(bt_Close);
    left->addLayout(buttons);
    root->addLayout(left);

    tv_Dedura = new AttendanceTree(this);
    tv_Dedura->setObjectName(QStringLiteral("tv_Dedura"));
    tv_Dedura->setAccessibleName(QStringLiteral("出面表に載せる人"));
    tv_Dedura->setHeaderHidden(true);
    tv_Dedura->setColumnCount(1);
    root->addWidget(tv_Dedura, 1);

    // The calendar's date changes by mouse and keyboard alike; a click on the day already chosen
    // rebuilds as well (and so clears the ticks).
    connect(MonthCalendar1, &QCalendarWidget::selectionChanged, this, [this] {
        if (isVisible())
            FormShow();
    });
    // selectionChanged does not fire when the chosen day is clicked again, so the date recorded at
    // mouse press tells this case apart; a click on a new day is rebuilt by selectionChanged
    // alone.
    connect(MonthCalendar1, &QCalendarWidget::clicked, this, [this](QDate date) {
        if (date == dateAtPress_)
            FormShow();
    });
    // The month arrows and the month and year choosers move the chosen date along, keeping its
    // day where the month has it: the output month is always the month the calendar shows.
    connect(MonthCalendar1, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        // Picking 31 and moving to a 29-day month gives day min(31, 29) = 29. When the page
        // already shows the chosen date's month, for example after setSelectedDate moved the page,
        // nothing is done.
        const QDate selected = MonthCalendar1->selectedDate();
        if (selected.year() == year && selected.month() == month)
            return;
        const QDate first(year, month, 1);
        MonthCalendar1->setSelectedDate(first.addDays(std::min(selected.day(), first.daysInMonth()) - 1));
    });
    // The calendar's internal day table: its viewport receives the mouse presses and the view
    // itself the key presses. If it is not found, no filter is installed.
    if (auto *days = MonthCalendar1->findChild<QTableView *>()) {
        days->viewport()->installEventFilter(this);
        days->installEventFilter(this);
    }
    // The date box and the calendar show one date; a date typed and taken moves the calendar,
    // which rebuilds the tree.
    connect(MonthCalendar1, &QCalendarWidget::selectionChanged, this, [this] {
        // Comparing first stops the date box and the calendar from setting each other back and
        // forth.
        if (dtp_Month->date() != MonthCalendar1->selectedDate())
            dtp_Month->setDate(MonthCalendar1->selectedDate());
    });
    connect(dtp_Month, &QDateEdit::dateChanged, this, [this](QDate date) {
        // Invalid dates, such as a half-typed one, do not move the calendar.
        if (date.isValid() && date != MonthCalendar1->selectedDate())
            MonthCalendar1->setSelectedDate(date);
    });
    connect(tv_Dedura, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        // Keyboard and mouse ticks both arrive here and as nodeReleased; the second call finds the
        // parent already ticked and does nothing.
        if (!settingChecks_)
            tickParentOf(item);
    });
    connect(tv_Dedura, &AttendanceTree::nodeReleased, this, [this](QTreeWidgetItem *item) { tickParentOf(item); });
    giveShortcut(bt_AllSelect, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    giveShortcut(bt_AllCancel, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    giveShortcut(B_DeduraSQL, keys::exportXlsx());
    giveShortcut(bt_Close, keys::close());
    enterPressesButtons();
    connect(bt_AllSelect, &QPushButton::clicked, this, [this] { bt_AllSelectClick(); });
    connect(bt_AllCancel, &QPushButton::clicked, this, [this] { bt_AllCancelClick(); });
    connect(B_DeduraSQL, &QPushButton::clicked, this, [this] { B_DeduraSQLClick(); });
    connect(bt_Close, &QPushButton::clicked, this, [this] { bt_CloseClick(); });
}

bool TF_DeduraSettei::eventFilter(QObject *watched, QEvent *event)
{
    // Recorded before the calendar acts on the click, so clicked can compare against the date
    // chosen before it.
    if (event->type() == QEvent::MouseButtonPress)
        dateAtPress_ = MonthCalendar1->selectedDate();
    if (event->type() == QEvent::KeyPress) {
        // A digit typed on the calendar starts typing a date in the date box.
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys with Ctrl, Alt or Meta pass through, so shortcuts still reach the calendar.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && key->text().size() == 1 && key->text().front().isDigit()) {
            dtp_Month->setFocus(Qt::OtherFocusReason);
            // A copy of the key is sent to the date box after it takes focus; returning true keeps
            // the calendar from also handling the digit.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(dtp_Month, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_DeduraSettei::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only the show made by the program rebuilds, so the ticks survive a restore.
    if (!event->spontaneous())
        FormShow();
}

void TF_DeduraSettei::FormShow()
{
    DD = MonthCalendar1->selectedDate();
    // Any day of a 30-day month gives DispDate on day 1 and EndOfMonth on day 30, one day before
    // the next month's first.
    DispDate = QDate(DD.year(), DD.month(), 1);
    WorkDate = DispDate;
    EndOfMonth = WorkDate.addMonths(1).addDays(-1);
    try {
        TreeViewShow(project_.number, DispDate, EndOfMonth);
    } catch (const DbError &e) {
        // The nodes read so far stay.
        prompter_.error(e.text());
    }
}

QTreeWidgetItem *TF_DeduraSettei::addNode(QTreeWidgetItem *parent, const QString &text)
{
    // A null parent makes a top-level node. Every node can be ticked and starts unticked.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv_Dedura);
    item->setText(0, text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

void TF_DeduraSettei::TreeViewShow(const QString &ExecutionManagementNumber, const QDate &StartDate,
                                   const QDate &EndDate)
{
    // Set before clearing, so the itemChanged signals raised by addNode do not tick parents.
    settingChecks_ = true;
    struct Reset {
        TF_DeduraSettei *w;
        // The destructor runs on a normal return and when a query throws alike, so the tree is
        // expanded, its last node made current and the guard cleared in both cases.
        ~Reset()
        {
            w->tv_Dedura->expandAll();
            QTreeWidgetItem *last = nullptr;
            for (QTreeWidgetItemIterator it(w->tv_Dedura); *it; ++it)
                last = *it;
            if (last)
                w->tv_Dedura->setCurrentItem(last);
            w->settingChecks_ = false;
        }
    } reset{this};
    tv_Dedura->clear();

    const QStringList own = ownCompanyWorkers(db_, ExecutionManagementNumber, StartDate, EndDate);
    // A category node appears only when it has rows below it; own-company labour comes before
    // subcontracted, and this tree order is the order nodes() hands to the sheet.
    if (!own.isEmpty()) {
        QTreeWidgetItem *category = addNode(nullptr, ownLabourCategory());
        for (const QString &worker : own)
            addNode(category, worker);
    }
    const std::vector<SubcontractorWorkers> vendors =
        subcontractorsWithWorkers(db_, ExecutionManagementNumber, StartDate, EndDate);
    if (!vendors.empty()) {
        QTreeWidgetItem *category = addNode(nullptr, subcontractedLabourCategory());
        // Three levels: the category, each vendor, then that vendor's workers.
        for (const SubcontractorWorkers &vendor : vendors) {
            QTreeWidgetItem *node = addNode(category, vendor.vendor);
            for (const QString &worker : vendor.workers)
                addNode(node, worker);
        }
    }
}

// A ticked node ticks its parent; one level only, and unticking changes nothing else.
void TF_DeduraSettei::tickParentOf(QTreeWidgetItem *item)
{
    if (!item || item->checkState(0) != Qt::Checked)
        return;
    QTreeWidgetItem *parent = item->parent();
    if (!parent || parent->checkState(0) == Qt::Checked)
        return;
    // Without the guard, the parent's own itemChanged would tick the grandparent, and ticking
    // would climb more than one level.
    settingChecks_ = true;
    parent->setCheckState(0, Qt::Checked);
    settingChecks_ = false;
}

void TF_DeduraSettei::setAllChecks(Qt::CheckState state)
{
    // With the guard, no parent-raising runs for each item; every node ends in the same state
    // anyway.
    settingChecks_ = true;
    for (QTreeWidgetItemIterator it(tv_Dedura); *it; ++it)
        (*it)->setCheckState(0, state);
    settingChecks_ = false;
}

void TF_DeduraSettei::bt_AllSelectClick()
{
    setAllChecks(Qt::Checked);
}

void TF_DeduraSettei::bt_AllCancelClick()
{
    setAllChecks(Qt::Unchecked);
}

void TF_DeduraSettei::bt_CloseClick()
{
    close();
}

std::vector<AttendanceNode> TF_DeduraSettei::nodes() const
{
    std::vector<AttendanceNode> out;
    // The iterator visits depth first, each parent before its children, which is the tree order
    // the sheet reads.
    for (QTreeWidgetItemIterator it(tv_Dedura); *it; ++it)
        out.push_back({(*it)->text(0), (*it)->checkState(0) == Qt::Checked});
    return out;
}

void TF_DeduraSettei::B_DeduraSQLClick()
{
    // Cleared first, so it holds a path only after a successful write.
    lastOutput_.clear();
    AttendanceRequest request;
    request.nodes = nodes();
    // With nothing ticked, the user is told before any file is asked for.
    if (std::none_of(request.nodes.begin(), request.nodes.end(), [](const AttendanceNode &n) { return n.ticked; })) {
        prompter_.information(QStringLiteral("最低一つ以上の項目を選択して下さい。"));
        return;
    }
    prompter_.information(QStringLiteral("すべての描画が終わるまで、プログラム操作は行わないで下さい。"));
    // The dialog starts in the folder of the template chosen last while the program runs, at
    // first where the program's own template lies.
    static QString lastFolder;
    const QString templatePath =
        prompter_.openFile(QStringLiteral("出面表のひな形を選択"),
                           lastFolder.isEmpty() ? sampleTemplateFolder(db_.databaseName()) : lastFolder,
                           QStringLiteral("Excelブック (*.xlsx);;Excelブック　97-2003 ブック (*.xls)"));
    // An empty path means the file dialog was cancelled.
    if (templatePath.isEmpty())
        return;
    lastFolder = QFileInfo(templatePath).absolutePath();
    request.projectNumber = project_.selectedNumber;
    request.projectTitle = project_.title;
    // The month of the last rebuild, which is the month the tree shows.
    request.firstDay = DispDate;

    // The range 0..1 is a placeholder; the progress callback sets the real maximum each time it is
    // called.
    QProgressDialog progress(QStringLiteral("出面表を作成しています…"), QStringLiteral("中止"), 0, 1, this);
    progress.setObjectName(QStringLiteral("pd_Dedura"));
    progress.setWindowTitle(Prompter::applicationTitle());
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only when the work lasts longer than 300 ms.
    progress.setMinimumDuration(300);
    // Reaching the maximum neither hides nor resets the dialog; it is closed explicitly on every
    // path below.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QString written;
    QStringList cleaned;
    try {
        written = writeAttendanceWorkbook(
            templatePath, db_, request, [this] { prompter_.information(QStringLiteral("無効な状態:\r")); },
            [&progress](int done, int total) {
                progress.setMaximum(total);
                progress.setValue(done);
                // Returning false cancels; writeAttendanceWorkbook then writes nothing and returns
                // an empty text.
                return !progress.wasCanceled();
            },
            &cleaned);
    } catch (const WorkbookError &e) {
        // The progress dialog is closed before the error box so it does not stay over it.
        progress.close();
        prompter_.error(e.message());
        return;
    }
    progress.close();
    if (written.isEmpty())
        return;  // cancelled: nothing was written
    lastOutput_ = written;
    QString text = QStringLiteral("終了しました。\r\n出面表を次のファイルに保存しました。\r\n") + written;
    // Lists the cells whose names lost characters a workbook cannot hold, so the user knows what
    // changed.
    if (!cleaned.isEmpty())
        text +=
            QStringLiteral("\r\n（ブックに書けない制御文字（貼り付けで紛れ込んだ文字など）を、次のセルの名前から"
                           "取り除きました：%1）")
                .arg(cleaned.join(QStringLiteral("、")));
    // When the desktop cannot open the file, the message asks the user to open it themselves.
    if (!openDocument_(written))
        text += QStringLiteral("\r\n（表計算ソフトで自動的に開けませんでした。このファイルを開いて下さい。）");
    prompter_.information(text);
}
