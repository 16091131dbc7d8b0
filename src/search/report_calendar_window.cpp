/*
 * Shows one month of a project's reports as a 6 by 7 grid, Sunday first, each cell holding the
 * day's number and its note and coloured by report, missing report, day off or outside the
 * construction period. showMonth reads the month's days into days_, and fillGrid places them
 * through cellOf, recounts the missing days and puts the keyboard cursor back. A click or Enter on
 * a day reaches dayActivated, which records the choice and closes the window, asking first for a
 * day without a report. The closed-day settings are kept in an INI file, edited in a small dialog
 * and applied by re-reading the month; the printed month is built from the same days_.
 */
#include "search/report_calendar_window.h"

#include "search/calendar_cursor_delegate.h"

#include "common/clock.h"
#include "common/prompter.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "printing/layout.h"
#include "printing/print_preview.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Empty unless setSettingsFile was called; then openSettings falls back to the user-scope
// settings.
QString g_settingsFile;

// A new QSettings each call: loadSettings and saveSettings use it once and drop it, and destroying
// a QSettings writes out whatever was set on it.
std::unique_ptr<QSettings> openSettings()
{
    if (!g_settingsFile.isEmpty())
        return std::make_unique<QSettings>(g_settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("sitelog"),
                                       QStringLiteral("sitelog"));
}

// Sunday first, the same order as columnOf, so the grid's header, its columns and the printed
// weekday row all line up.
const QStringList &weekdayTitles()
{
    static const QStringList titles = {QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"),
                                       QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
                                       QStringLiteral("土")};
    return titles;
}

// dayOfWeek is 1 for Monday up to 7 for Sunday; taking it mod 7 puts Sunday at 0 and Saturday at
// 6, and a Wednesday (3) stays at 3.
int columnOf(const QDate &d)
{
    return d.dayOfWeek() % 7;  // Sunday first
}

// The settings window: Saturdays off, and the closed days as text.
class CalendarSettingsDialog : public QDialog {
public:
    // result_ keeps its defaults until tryAccept succeeds, so settings() means something only
    // after exec() has returned Accepted.
    CalendarSettingsDialog(const CalendarSettings &settings, Prompter &prompter, QWidget *parent)
        : QDialog(parent), prompter_(prompter)
    {
        setObjectName(QStringLiteral("F_CalendarSettings"));
        setWindowTitle(QStringLiteral("休業日設定"));
        auto *form = new QFormLayout(this);
        saturday_ = new QCheckBox(QStringLiteral("土曜日を休日とする(&S)"), this);
        saturday_->setObjectName(QStringLiteral("chk_SaturdayOff"));
        saturday_->setChecked(settings.saturdayOff);
        form->addRow(saturday_);
        closed_ = new QPlainTextEdit(this);
        closed_->setObjectName(QStringLiteral("e_ClosedDays"));
        closed_->setPlainText(settings.closedText());
        // Tab moves on to the buttons instead of typing a tab character into the ranges.
        closed_->setTabChangesFocus(true);
        form->addRow(buddyLabel(QStringLiteral("会社の休業日(&C)"), closed_, this), closed_);
        form->addRow(
            new QLabel(QStringLiteral("毎年の月/日で、期間は「12/29-1/3」のように、区切りは「,」"), this));
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
        form->addRow(buttons);
        // OK goes through tryAccept rather than straight to accept, so text that cannot be read
        // keeps the dialog open.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { tryAccept(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    CalendarSettings settings() const { return result_; }

private:
    // The text is parsed before result_ is touched: on a bad entry the user is told which one,
    // focus goes back to the text, and result_ is unchanged.
    void tryAccept()
    {
        QVector<ClosedRange> ranges;
        QString bad;
        if (!CalendarSettings::parseClosed(closed_->toPlainText(), &ranges, &bad)) {
            prompter_.information(
                QStringLiteral("休業日「%1」が読めません。12/29-1/3 や 8/15 のように入力して下さい。").arg(bad));
            closed_->setFocus();
            return;
        }
        result_.saturdayOff = saturday_->isChecked();
        result_.closed = ranges;
        accept();
    }
    Prompter &prompter_;
    QCheckBox *saturday_ = nullptr;
    QPlainTextEdit *closed_ = nullptr;
    CalendarSettings result_;
};
}  // namespace

// A holiday's name wins over 休業日, so a holiday inside a closed range shows only its name. Reports
// come before the missing test: two reports give 日報あり（2件）. A day off without a report, or a future
// day, gives an empty string.
QString calendarDayNote(const CalendarDay &day)
{
    QStringList lines;
    if (!day.holiday.isEmpty())
        lines << day.holiday;
    else if (day.kind == DayKind::Closed)
        lines << QStringLiteral("休業日");
    if (day.reportCount > 0)
        lines << (day.reportCount > 1 ? QStringLiteral("日報あり（%1件）").arg(day.reportCount)
                                      : QStringLiteral("日報あり"));
    else if (day.missing())
        lines << QStringLiteral("未入力");
    return lines.join(QLatin1Char('\n'));
}

void TF_NippouCalendar::setSettingsFile(const QString &path)
{
    g_settingsFile = path;
}

CalendarSettings TF_NippouCalendar::loadSettings()
{
    auto s = openSettings();
    return CalendarSettings::load(*s);
}

void TF_NippouCalendar::saveSettings(const CalendarSettings &settings)
{
    auto s = openSettings();
    settings.save(*s);
}

// If the period cannot be read, the user is told and period_ keeps its invalid dates, but the
// window still opens and shows the month.
TF_NippouCalendar::TF_NippouCalendar(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                                     const QString &projectTitle, const QDate &shownDay, QWidget *parent)
    : QDialog(parent),
      db_(std::move(db)),
      prompter_(prompter),
      projectNumber_(projectNumber),
      projectTitle_(projectTitle),
      settings_(loadSettings())
{
    setObjectName(QStringLiteral("F_NippouCalendar"));
    setWindowTitle(QStringLiteral("日報カレンダー"));
    buildWindow();
    try {
        period_ = projectPeriod(db_, projectNumber_);
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QLatin1Char('\n') + e.text());
    }
    // cursorDay_ is set before showMonth, because fillGrid places the cursor from it.
    const QDate day = shownDay.isValid() ? shownDay : Clock::today();
    cursorDay_ = day;
    showMonth(day.year(), day.month());
    resize(900, 640);
    // Focus starts on the grid, so the arrow keys and Enter act on the days at once.
    sg_Calendar->setFocus();
}

TF_NippouCalendar::~TF_NippouCalendar() = default;

void TF_NippouCalendar::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("%1　%2").arg(projectNumber_, projectTitle_), this);
    title->setObjectName(QStringLiteral("lb_Project"));
    QFont tf = title->font();
    tf.setPointSize(14);
    tf.setBold(true);
    title->setFont(tf);
    root->addWidget(title);

    auto *nav = new QHBoxLayout;
    bt_PrevMonth = new QPushButton(QStringLiteral("◀ 前月(&P)"), this);
    bt_PrevMonth->setObjectName(QStringLiteral("bt_PrevMonth"));
    lb_Month = new QLabel(this);
    lb_Month->setObjectName(QStringLiteral("lb_Month"));
    lb_Month->setAlignment(Qt::AlignCenter);
    QFont mf = lb_Month->font();
    mf.setPointSize(16);
    mf.setBold(true);
    lb_Month->setFont(mf);
    bt_NextMonth = new QPushButton(QStringLiteral("翌月(&N) ▶"), this);
    bt_NextMonth->setObjectName(QStringLiteral("bt_NextMonth"));
    nav->addWidget(bt_PrevMonth);
    nav->addWidget(lb_Month, 1);
    nav->addWidget(bt_NextMonth);
    root->addLayout(nav);

    // Six rows are enough for any month: 31 days starting on a Saturday (column 6) take (6 + 31 +
    // 6) / 7 = 6 weeks.
    sg_Calendar = new QTableWidget(6, 7, this);
    sg_Calendar->setObjectName(QStringLiteral("sg_Calendar"));
    sg_Calendar->setAccessibleName(QStringLiteral("日報カレンダー"));
    sg_Calendar->setHorizontalHeaderLabels(weekdayTitles());
    sg_Calendar->verticalHeader()->setVisible(false);
    sg_Calendar->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sg_Calendar->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sg_Calendar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No selection colour: the current day is framed (the keyboard's cursor), and the arrows move
    // it over the month's days while Tab leaves the calendar.
    sg_Calendar->setSelectionMode(QAbstractItemView::NoSelection);
    sg_Calendar->setItemDelegate(new CalendarCursorDelegate(sg_Calendar));
    sg_Calendar->setTabKeyNavigation(false);
    sg_Calendar->setWordWrap(true);
    root->addWidget(sg_Calendar, 1);

    auto *legend = new QLabel(
        QStringLiteral("緑：日報あり（クリック・Enterで開く）　黄：未入力の稼働日（クリック・Enterで日報の追加）　"
                       "白：明日以降　赤：日曜・祝日　灰：休日・工期外"),
        this);
    legend->setObjectName(QStringLiteral("lb_Legend"));
    root->addWidget(legend);

    auto *bottom = new QHBoxLayout;
    lb_Missing = new QLabel(this);
    lb_Missing->setObjectName(QStringLiteral("lb_Missing"));
    bt_Settings = windowButton("bt_Settings", QStringLiteral("休業日設定(&S)"), this);
    bt_Print = windowButton("bt_Print", QStringLiteral("印刷(&R)"), this);
    bt_Close = windowButton("bt_Close", QStringLiteral("閉じる"), this);
    // Without this, a focused navigation button would become the dialog's default and could take
    // Enter as a press.
    for (QPushButton *b : {bt_PrevMonth, bt_NextMonth})
        b->setAutoDefault(false);
    bottom->addWidget(lb_Missing, 1);
    bottom->addWidget(bt_Settings);
    bottom->addWidget(bt_Print);
    bottom->addWidget(bt_Close);
    root->addLayout(bottom);

    connect(bt_PrevMonth, &QPushButton::clicked, this, &TF_NippouCalendar::bt_PrevMonthClick);
    connect(bt_NextMonth, &QPushButton::clicked, this, &TF_NippouCalendar::bt_NextMonthClick);
    connect(sg_Calendar, &QTableWidget::cellClicked, this, &TF_NippouCalendar::dayActivated);
    // Only cells that carry a date update cursorDay_; the blank cells around the month leave it on
    // the last real day.
    connect(sg_Calendar, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (const QTableWidgetItem *item = sg_Calendar->item(row, column))
            if (item->data(Qt::UserRole).toDate().isValid())
                cursorDay_ = item->data(Qt::UserRole).toDate();
    });
    // Enter on the framed day does what a click on it does.
    listKeys(sg_Calendar, [this] { dayActivated(sg_Calendar->currentRow(), sg_Calendar->currentColumn()); }, {});
    connect(bt_Settings, &QPushButton::clicked, this, &TF_NippouCalendar::bt_SettingsClick);
    connect(bt_Print, &QPushButton::clicked, this, &TF_NippouCalendar::bt_PrintClick);
    connect(bt_Close, &QPushButton::clicked, this, &QDialog::reject);
    giveShortcut(bt_Close, keys::close());
}

// year_ and month_ change even when reading fails; then days_ is empty and the grid shows only
// blank cells, with no cursor.
void TF_NippouCalendar::showMonth(int year, int month)
{
    year_ = year;
    month_ = month;
    try {
        days_ =
            calendarMonth(db_, projectNumber_, year, month, period_.start, period_.end, settings_, Clock::today());
    } catch (const DbError &e) {
        days_.clear();
        prompter_.information(dbInvalidMessage() + QLatin1Char('\n') + e.text());
    }
    fillGrid();
}

// The offset counts cells from the top-left: the 1st's column plus the days since the 1st. A month
// starting on a Wednesday (column 3) puts the 10th at offset 3 + 9 = 12, which is column 5, row 1.
QPoint TF_NippouCalendar::cellOf(const QDate &d) const
{
    const QDate first(year_, month_, 1);
    const int offset = columnOf(first) + int(first.daysTo(d));
    return {offset % 7, offset / 7};  // x = column, y = row
}

// Every cell first gets an item with no flags and no date, so the cells before the 1st and after
// the last day can be neither selected nor activated; dayActivated and the cursor handler check
// for that date.
void TF_NippouCalendar::fillGrid()
{
    lb_Month->setText(QStringLiteral("%1年%2月").arg(year_).arg(month_));
    sg_Calendar->clearContents();
    for (int r = 0; r < sg_Calendar->rowCount(); ++r)
        for (int c = 0; c < 7; ++c) {
            auto *empty = new QTableWidgetItem;
            empty->setFlags(Qt::NoItemFlags);
            sg_Calendar->setItem(r, c, empty);
        }
    for (const CalendarDay &day : days_) {
        const QPoint at = cellOf(day.date);
        auto *item =
            new QTableWidgetItem(QString::number(day.date.day()) + QLatin1Char('\n') + calendarDayNote(day));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        QColor ink = Qt::black;
        // Saturdays are blue by weekday alone, even when they are working days; a holiday that
        // falls on a Saturday stays red.
        if (day.kind == DayKind::Sunday || day.kind == DayKind::Holiday)
            ink = QColor(200, 0, 0);
        else if (day.date.dayOfWeek() == Qt::Saturday)
            ink = QColor(0, 0, 200);
        // The first test that matches picks the background: outside the period grey, even with
        // reports; then reports green, missing yellow, other days off a light grey. A future
        // working day keeps white and only has black ink greyed.
        QColor back = Qt::white;
        if (!day.inPeriod)
            back = QColor(225, 225, 225);
        else if (day.reportCount > 0)
            back = QColor(200, 240, 200);
        else if (day.missing())
            back = QColor(255, 240, 150);
        else if (day.kind != DayKind::Working)
            back = QColor(240, 240, 240);
        else if (day.future)
            ink = ink == Qt::black ? QColor(90, 90, 90) : ink;
        item->setForeground(ink);
        item->setBackground(back);
        // The date stored under UserRole is how clicks, Enter and cursor moves find the day.
        item->setData(Qt::UserRole, day.date);
        item->setData(Qt::AccessibleTextRole, dateWithWeekday(day.date) + QLatin1Char(' ') + calendarDayNote(day));
        sg_Calendar->setItem(at.y(), at.x(), item);
    }
    const int missing = missingDays(days_);
    const bool withFuture = std::any_of(days_.begin(), days_.end(), [](const CalendarDay &d) { return d.future; });
    // Checking the first day is enough: the days after today are marked future, so a future 1st
    // means the whole month is.
    const bool allFuture = !days_.isEmpty() && days_.first().future;
    // Days after today are not missing yet: the count says up to which day it counts.
    lb_Missing->setText(allFuture    ? QStringLiteral("この月の未入力日数：0日（これからの月）")
                        : withFuture ? QStringLiteral("この月の未入力日数：%1日（%2まで）")
                                           .arg(missing)
                                           .arg(dateWithWeekday(Clock::today()))
                                     : QStringLiteral("この月の未入力日数：%1日").arg(missing));
    // The cursor stays on the same day of the month when the month changes (the last day of a
    // shorter month), and starts on the day the window was opened for.
    if (!days_.isEmpty()) {
        // The day is clamped to the month's length: a cursor on the 31st moving into a 30-day
        // month lands on the 30th; days_.size() here is taken as the number of days in the month.
        const int day = std::min<int>(cursorDay_.isValid() ? cursorDay_.day() : 1, int(days_.size()));
        const QPoint at = cellOf(QDate(year_, month_, day));
        sg_Calendar->setCurrentCell(at.y(), at.x());
    }
}

// Stepping from the 1st means the day never overflows; January goes to December of the year
// before.
void TF_NippouCalendar::bt_PrevMonthClick()
{
    const QDate d = QDate(year_, month_, 1).addMonths(-1);
    showMonth(d.year(), d.month());
}

void TF_NippouCalendar::bt_NextMonthClick()
{
    const QDate d = QDate(year_, month_, 1).addMonths(1);
    showMonth(d.year(), d.month());
}

void TF_NippouCalendar::dayActivated(int row, int column)
{
    QTableWidgetItem *item = sg_Calendar->item(row, column);
    if (!item || !item->data(Qt::UserRole).toDate().isValid())
        return;
    const QDate date = item->data(Qt::UserRole).toDate();
    // Looks the day up by its day of the month, which relies on days_ holding the month's days in
    // order from the 1st.
    const CalendarDay day = days_.value(date.day() - 1);
    // A day with reports opens its first report straight away, even when it lies outside the
    // period or on a day off.
    if (day.reportCount > 0) {
        choice_ = Choice::OpenReport;
        chosenId_ = day.nikkeiId;
        chosenDate_ = date;
        accept();
        return;
    }
    // The question names the first reason that applies: outside the period, then the holiday's
    // name, then a closed day, else a plain day off such as a Sunday.
    if (!day.inPeriod || day.kind != DayKind::Working) {
        // A day off or outside the period: a report can still be added, but only when asked.
        const QString why = !day.inPeriod                 ? QStringLiteral("工期外")
                            : !day.holiday.isEmpty()      ? day.holiday
                            : day.kind == DayKind::Closed ? QStringLiteral("休業日")
                                                          : QStringLiteral("休日");
        if (!prompter_.question(
                QStringLiteral("%1は%2です。日報の追加をしますか？").arg(dateWithWeekday(date), why)))
            return;
    } else if (!prompter_.question(
                   QStringLiteral("%1の日報はありません。日報の追加をしますか？").arg(dateWithWeekday(date)))) {
        return;
    }
    choice_ = Choice::AddReport;
    chosenDate_ = date;
    accept();
}

// The new settings are saved at once and the month is read again, so day kinds, colours and
// missing counts follow them.
void TF_NippouCalendar::bt_SettingsClick()
{
    CalendarSettingsDialog dialog(settings_, prompter_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings_ = dialog.settings();
    saveSettings(settings_);
    showMonth(year_, month_);
}

// Prints days_ as last read; the PDF name carries the project and the month, for example
// _2026年5月.pdf after the project number.
void TF_NippouCalendar::bt_PrintClick()
{
    const printing::PaginatedReport pages =
        printing::paginate(calendarPrintLayout(projectNumber_, projectTitle_, year_, month_, days_));
    printing::showPrintPreview(
        this, prompter_, pages, QStringLiteral("日報カレンダー"),
        QStringLiteral("日報カレンダー_%1_%2年%3月.pdf").arg(projectNumber_).arg(year_).arg(month_));
}

// Builds one list: a header band of weekdays, a band per week, and a footer with the missing
// count, each cell a seventh of the band's width.
printing::ReportLayout calendarPrintLayout(const QString &projectNumber, const QString &projectTitle, int year,
                                           int month, const QVector<CalendarDay> &days)
{
    using namespace printing;
    ReportLayout layout;
    layout.pageSize = QPageSize(QPageSize::A4);
    layout.margins = QMarginsF(12, 12, 12, 12);
    const double width = layout.bandWidth();
    const double cellW = width / 7;

    layout.title.height = 22;
    layout.title.cells << Cell{QRectF(0, 0, width, 10),
                               QStringLiteral("日報カレンダー　%1年%2月").arg(year).arg(month),
                               CellFont{Face::Title, 16, true},
                               HAlign::Center,
                               true,
                               false,
                               false};
    layout.title.cells << Cell{QRectF(0, 12, width, 8),
                               QStringLiteral("%1　%2").arg(projectNumber, projectTitle),
                               CellFont{Face::Gothic, 11, false},
                               HAlign::Left,
                               true,
                               false,
                               false};

    ListSection weeks;
    weeks.header.height = 8;
    for (int c = 0; c < 7; ++c)
        weeks.header.cells << Cell{QRectF(c * cellW, 0, cellW, 8),
                                   weekdayTitles().at(c),
                                   CellFont{Face::Gothic, 10, true},
                                   HAlign::Center,
                                   true,
                                   true,
                                   false};
    if (!days.isEmpty()) {
        const QDate first = days.first().date;
        const int lead = columnOf(first);
        // Rounds up the weeks needed: 30 days starting on a Sunday give (0 + 30 + 6) / 7 = 5
        // bands, starting on a Saturday (6 + 30 + 6) / 7 = 6.
        const int weekCount = (lead + int(days.size()) + 6) / 7;
        for (int w = 0; w < weekCount; ++w) {
            Band band;
            band.height = 30;
            for (int c = 0; c < 7; ++c) {
                // Days are counted from the first cell of the first week; a negative index or one
                // past the last day leaves a blank cell.
                const int index = w * 7 + c - lead;
                QString text;
                if (index >= 0 && index < days.size()) {
                    const CalendarDay &d = days.at(index);
                    text = QString::number(d.date.day());
                    const QString note = calendarDayNote(d);
                    // Paper has no grey, so days outside the period say 工期外, after the note or on
                    // a line of their own.
                    if (!note.isEmpty())
                        text += QLatin1Char('\n') + (d.inPeriod ? note : note + QStringLiteral("（工期外）"));
                    else if (!d.inPeriod)
                        text += QStringLiteral("\n工期外");
                }
                band.cells << Cell{QRectF(c * cellW, 0, cellW, 30),
                                   text,
                                   CellFont{Face::Gothic, 9, false},
                                   HAlign::Left,
                                   false,
                                   true,
                                   true};
            }
            weeks.rows << band;
        }
    }
    weeks.footer.height = 10;
    // The count is over every day in days, the same number the window shows for the month.
    weeks.footer.cells << Cell{QRectF(0, 2, width, 8),
                               QStringLiteral("未入力日数：%1日").arg(missingDays(days)),
                               CellFont{Face::Gothic, 10, false},
                               HAlign::Right,
                               true,
                               false,
                               false};
    layout.lists << weeks;
    return layout;
}
