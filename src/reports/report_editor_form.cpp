// The editor's form: its controls with their names, captions and layout, the detail pages and the
// grids' pop-up menu. What the controls do is in report_editor.cpp.
#include "reports/report_editor.h"

#include "common/combo_routines.h"
#include "common/grid_routines.h"
#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "reports/detail_tabs.h"
#include "reports/photo_page.h"
#include "reports/weather.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The one place that makes the editor's date pickers: typed as 2024/05/07, with a calendar.
DatePicker *makeDatePicker(const char *name, QWidget *parent)
{
    // Each picker gets its own object name, the same as the member it is stored in, so code and
    // tests can find it by name; the calendar pop-up lets the day be picked with the mouse as well
    // as typed.
    auto *picker = new DatePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    setInputMethod(picker, false);
    return picker;
}

// Makes a time picker shown as H:mm, so the hour has no leading zero (8:00, 17:00), right aligned,
// and set to `design`, the time it shows until other code sets one; buildHeader passes 8:00 and
// 17:00.
TimeEdit *makeTimePicker(const char *name, const QTime &design, QWidget *parent)
{
    auto *picker = new TimeEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("H:mm"));
    picker->setTime(design);
    picker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethod(picker, false);
    return picker;
}

// Makes a drop-down whose typed text is capped at 255 characters; lineEdit() is used at once, so
// the box must come out of its constructor editable, and `inputMethod` goes to the box and to its
// line edit, where the typing actually happens.
DropDownComboBox *makeCombo(const char *name, bool inputMethod, QWidget *parent)
{
    auto *box = new DropDownComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->lineEdit()->setMaxLength(255);
    setInputMethod(box, inputMethod);
    setInputMethod(box->lineEdit(), inputMethod);
    return box;
}

// Entered from the keyboard (Enter or Tab from the field before), a memo puts its cursor after
// its text, so what is typed next continues it; a click still puts the cursor where it clicks.
class MemoCursorToEnd : public QObject {
public:
    // Parented to the memo, so the filter is deleted with it; makeMemo creates it with new and
    // keeps no pointer.
    explicit MemoCursorToEnd(QPlainTextEdit *memo) : QObject(memo), memo_(memo)
    {
        memo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only focus that arrives from the keyboard or from code (Tab, Shift+Tab, a shortcut such
        // as a heading's mnemonic, or setFocus with no reason) moves the cursor; MouseFocusReason,
        // ActiveWindowFocusReason and PopupFocusReason leave it where it was, so coming back to
        // the window or closing a pop-up keeps the user's place.
        if (watched == memo_ && event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
                memo_->moveCursor(QTextCursor::End);
        }
        // False lets the focus event go on to the memo, which still draws its cursor and focus
        // frame as usual.
        return false;
    }

private:
    QPlainTextEdit *memo_;
};

// Makes a plain-text memo with the input method on and the cursor-to-end filter attached.
QPlainTextEdit *makeMemo(const char *name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    // Enter starts a new line; Tab moves on as in every other field.
    memo->setTabChangesFocus(true);
    setInputMethod(memo, true);
    new MemoCursorToEnd(memo);
    return memo;
}

// Makes a line edit that is both disabled and invisible: it only carries text put there by other
// code (showOpenReport) and read through its object and accessible names; the user can neither see
// nor change it.
QLineEdit *hiddenBox(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessibleName);
    e->setEnabled(false);
    e->setVisible(false);
    return e;
}

// A heading bar of the memo panel.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    // The raised panel frame, centred text and a minimum height of 28 pixels make the label a bar
    // over its memo.
    l->setMinimumHeight(28);
    return l;
}

}  // namespace

// ---- ReportTabBar

ReportTabBar::ReportTabBar(QWidget *parent) : QTabBar(parent)
{
}

QSize ReportTabBar::tabSizeHint(int index) const
{
    // Room for the caption in bold, 4 pixels in from the tab's corner.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const QSize base = QTabBar::tabSizeHint(index);
    // Width: the caption's advance in bold plus 24 pixels, never less than the style's own hint;
    // height: the bold font's height plus 12. A caption 60 pixels wide in bold gets a tab at least
    // 84 wide. Sizing every tab for bold means no caption is cut off when it becomes the front
    // one.
    return QSize(std::max(base.width(), fm.horizontalAdvance(tabText(index)) + 24),
                 std::max(base.height(), fm.height() + 12));
}

// Draws every tab itself and does not call QTabBar::paintEvent, so the style's own tab shapes are
// not drawn; hidden tabs are skipped, so the hidden pages show no caption.
void ReportTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        const QRect given = tabRect(i);
        QFont f = font();
        QRect fill;
        if (i == currentIndex()) {
            // The front tab is filled one pixel inside its rectangle; the others are shifted 2
            // pixels down, so the front tab stands higher than the rest.
            fill = given.adjusted(1, 1, -1, -1);
            p.fillRect(fill, QColor(0x00, 0xFF, 0xFF));  // aqua
            p.setPen(Qt::blue);
            f.setBold(true);
        } else {
            fill = given.translated(0, 2);
            p.fillRect(fill, Qt::white);
            p.setPen(Qt::black);
        }
        p.setFont(f);
        // The caption starts 4 pixels right of and below the tab's corner, the margin tabSizeHint
        // allows for; the pen and font set above decide its colour and weight.
        p.drawText(given.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
    }
}

// The bar is set in the constructor, before any page is added, as QTabWidget expects; setTabBar
// makes the widget its owner.
ReportPages::ReportPages(QWidget *parent) : QTabWidget(parent)
{
    auto *bar = new ReportTabBar(this);
    bar->setObjectName(QStringLiteral("pgc_ConstructionSitelogTabs"));
    setTabBar(bar);
}

// ---- TF_Nippou's form

void TF_Nippou::buildWindow()
{
    // Top to bottom: the title panel, the header, the memos beside the pages (2 to 7 of the width)
    // and the buttons; only the middle row takes spare height.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    // Title panel with the hidden boxes of the report on screen.
    pn_Top = new QWidget(this);
    pn_Top->setObjectName(QStringLiteral("pn_Top"));
    auto *top = new QHBoxLayout(pn_Top);
    top->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("工　事　日　報"), pn_Top);
    title->setObjectName(QStringLiteral("lb_Title"));
    QFont titleFont(QStringLiteral("IPAexMincho"));
    titleFont.setPointSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title, 1);
    e_NikkeiID = hiddenBox("e_NikkeiID", QStringLiteral("日計表ID"), pn_Top);
    e_ExecutionManagementNumber = hiddenBox("e_ExecutionManagementNumber", QStringLiteral("製番"), pn_Top);
    db_ExecutionManagementNumber =
        hiddenBox("db_ExecutionManagementNumber", QStringLiteral("一覧で選択中の日報の製番"), pn_Top);
    root->addWidget(pn_Top);

    root->addWidget(buildHeader());

    pl_Main = new QWidget(this);
    pl_Main->setObjectName(QStringLiteral("pl_Main"));
    auto *main = new QHBoxLayout(pl_Main);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(buildMemos(), 2);
    main->addWidget(buildPages(), 7);
    root->addWidget(pl_Main, 1);
    root->addWidget(buildButtons());

    // Tab (and Enter) walk the header in its order, then the memos, then the detail pages.
    QList<QWidget *> order{Dtp_WorkingDate,
                           C_InputMan,
                           C_Weather,
                           C_Kosyu,
                           C_Syubetu,
                           C_Saibetu,
                           C_Suryou,
                           C_Tani,
                           tp_WorkingStart,
                           tp_WorkingEnd,
                           tp_OverWorkingStart,
                           tp_OverWorkingEnd,
                           m_WorkDetail,
                           dtp_WorkingPlanDate,
                           m_NextWorkSchedule,
                           grids_[0]};
    order << pl_MRK->tabChain() << grids_[1] << pl_Outsourcing->tabChain();
    // Links each widget to the next: the 16 listed, then the own-company panel's chain, the second
    // grid and the outsourcing panel's chain. The hidden pages' grids and the photo page are not
    // in the chain. Every control must exist by now, so this runs after all four build routines.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

// Lays the header out in a grid of four rows, each label in an even column with its field right of
// it; spare width goes to the field columns 1, 3 and 5 and to the empty column 7.
QWidget *TF_Nippou::buildHeader()
{
    pl_ConstructionSitelog = new QWidget(this);
    pl_ConstructionSitelog->setObjectName(QStringLiteral("pl_ConstructionSitelog"));
    auto *g = new QGridLayout(pl_ConstructionSitelog);
    g->setContentsMargins(0, 4, 0, 4);
    QWidget *p = pl_ConstructionSitelog;

    Dtp_WorkingDate = makeDatePicker("Dtp_WorkingDate", p);
    C_InputMan = makeCombo("C_InputMan", true, p);
    C_Weather = makeCombo("C_Weather", false, p);
    C_Weather->addItems(weatherItems());
    // Index -1 leaves the weather empty instead of showing the first item before anything sets it.
    C_Weather->setCurrentIndex(-1);
    C_Weather->setMaxVisibleItems(16);
    ImageWeather = new QLabel(p);
    ImageWeather->setObjectName(QStringLiteral("ImageWeather"));
    ImageWeather->setAccessibleName(QStringLiteral("天気の絵"));
    ImageWeather->setScaledContents(true);
    ImageWeather->setFixedSize(64, 64);
    C_Kosyu = makeCombo("C_Kosyu", true, p);
    C_Syubetu = makeCombo("C_Syubetu", true, p);
    C_Saibetu = makeCombo("C_Saibetu", true, p);
    C_Suryou = new QDoubleSpinBox(p);
    C_Suryou->setObjectName(QStringLiteral("C_Suryou"));
    // The C locale makes the box read and show a point as the decimal separator with no group
    // separators, whatever the system's locale.
    C_Suryou->setLocale(QLocale::c());
    // Two decimals, as the printout shows a quantity and the phone takes it: what is stored is
    // shown and kept unchanged.
    C_Suryou->setDecimals(2);
    // The widest range two decimals allow below a thousand million either way; the spin box clamps
    // any value set outside it.
    C_Suryou->setRange(-999999999.99, 999999999.99);
    C_Suryou->setButtonSymbols(QAbstractSpinBox::NoButtons);
    C_Suryou->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethod(C_Suryou, false);
    C_Tani = makeCombo("C_Tani", false, p);
    // The cumulative total starts as 0.00, with the same two decimals as the quantity.
    lb_RuikeiSUM = new QLabel(QStringLiteral("0.00"), p);
    lb_RuikeiSUM->setObjectName(QStringLiteral("lb_RuikeiSUM"));
    lb_RuikeiSUM->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_RuikeiSUM->setFrameShape(QFrame::StyledPanel);
    lb_RuikeiSUM->setMinimumWidth(140);
    tp_WorkingStart = makeTimePicker("tp_WorkingStart", QTime(8, 0), p);
    tp_WorkingEnd = makeTimePicker("tp_WorkingEnd", QTime(17, 0), p);
    chk_OverWorking = new QCheckBox(QStringLiteral("時間外作業時間あり"), p);
    chk_OverWorking->setObjectName(QStringLiteral("chk_OverWorking"));
    // Click focus keeps the check box out of the Tab walk, so buildWindow's chain goes from the
    // working end time straight to the overtime start.
    chk_OverWorking->setFocusPolicy(Qt::ClickFocus);
    // Both overtime pickers start at 17:00, the design time of the working end.
    tp_OverWorkingStart = makeTimePicker("tp_OverWorkingStart", QTime(17, 0), p);
    tp_OverWorkingEnd = makeTimePicker("tp_OverWorkingEnd", QTime(17, 0), p);
    lb_OverWorkingSpan = new QLabel(QStringLiteral("～"), p);
    lb_OverWorkingSpan->setObjectName(QStringLiteral("lb_OverWorkingSpan"));
    tp_OverWorkingStart->setAccessibleName(QStringLiteral("時間外作業開始時間"));
    tp_OverWorkingEnd->setAccessibleName(QStringLiteral("時間外作業終了時間"));
    tp_WorkingEnd->setAccessibleName(QStringLiteral("作業終了時間"));

    // Puts the label buddyLabel makes for `w` in column `col`, right aligned, and `w` in `col` +
    // 1, spanning `span` columns; field(1, 4, …) puts the label of 細別 in column 4 and its box in
    // column 5.
    auto field = [&](int row, int col, const QString &label, QWidget *w, int span = 1) {
        g->addWidget(buddyLabel(label, w, p), row, col, Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(w, row, col + 1, 1, span);
    };
    field(0, 0, QStringLiteral("作業年月日"), Dtp_WorkingDate);
    field(0, 2, QStringLiteral("記入者"), C_InputMan);
    field(0, 4, QStringLiteral("天気"), C_Weather);
    // The weather picture, 64 pixels square, spans rows 0 and 1 in column 6, right of 天気 and 細別.
    g->addWidget(ImageWeather, 0, 6, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    field(1, 0, QStringLiteral("工種"), C_Kosyu);
    field(1, 2, QStringLiteral("種別"), C_Syubetu);
    field(1, 4, QStringLiteral("細別"), C_Saibetu);
    field(2, 0, QStringLiteral("数　量"), C_Suryou);
    field(2, 2, QStringLiteral("単位"), C_Tani);
    auto *sumLabel = new QLabel(QStringLiteral("累計"), p);
    sumLabel->setBuddy(lb_RuikeiSUM);
    lb_RuikeiSUM->setAccessibleName(QStringLiteral("累計"));
    g->addWidget(sumLabel, 2, 4, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(lb_RuikeiSUM, 2, 5);

    auto *times = new QHBoxLayout;
    times->addWidget(tp_WorkingStart);
    times->addWidget(new QLabel(QStringLiteral("～"), p));
    times->addWidget(tp_WorkingEnd);
    times->addSpacing(24);
    times->addWidget(chk_OverWorking);
    times->addWidget(tp_OverWorkingStart);
    times->addWidget(lb_OverWorkingSpan);
    times->addWidget(tp_OverWorkingEnd);
    times->addStretch(1);
    g->addWidget(buddyLabel(QStringLiteral("作業時間"), tp_WorkingStart, p), 3, 0,
                 Qt::AlignRight | Qt::AlignVCenter);
    // One label in column 0 for the whole time row; the row itself is a nested layout spanning
    // columns 1 to 6.
    g->addLayout(times, 3, 1, 1, 6);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    g->setColumnStretch(7, 1);
    // Run once here, while the check box is still in its initial state, so the overtime controls
    // match it before anything is loaded.
    chk_OverWorkingClick();
    return pl_ConstructionSitelog;
}

// Stacks the work memo under its heading, then a bar with the plan heading and the planned date,
// then the plan memo; the two memos share the spare height equally.
QWidget *TF_Nippou::buildMemos()
{
    pl_WorkDetail = new QWidget(this);
    pl_WorkDetail->setObjectName(QStringLiteral("pl_WorkDetail"));
    auto *v = new QVBoxLayout(pl_WorkDetail);
    v->setContentsMargins(0, 0, 0, 0);
    m_WorkDetail = makeMemo("m_WorkDetail", pl_WorkDetail);
    QLabel *workHeading = heading(QStringLiteral("本日の作業内容"), pl_WorkDetail);
    workHeading->setBuddy(m_WorkDetail);
    m_WorkDetail->setAccessibleName(QStringLiteral("本日の作業内容"));
    v->addWidget(workHeading);
    v->addWidget(m_WorkDetail, 1);

    auto *planBar = new QWidget(pl_WorkDetail);
    planBar->setObjectName(QStringLiteral("pl_NextWorkSchedule"));
    auto *h = new QHBoxLayout(planBar);
    h->setContentsMargins(0, 0, 0, 0);
    dtp_WorkingPlanDate = makeDatePicker("dtp_WorkingPlanDate", planBar);
    // Parented to the panel rather than the bar, since it is laid out below the bar in the panel's
    // column.
    m_NextWorkSchedule = makeMemo("m_NextWorkSchedule", pl_WorkDetail);
    QLabel *planHeading = heading(QStringLiteral("次回の作業予定"), planBar);
    planHeading->setBuddy(m_NextWorkSchedule);
    m_NextWorkSchedule->setAccessibleName(QStringLiteral("次回の作業予定"));
    dtp_WorkingPlanDate->setAccessibleName(QStringLiteral("次回の作業予定日"));
    h->addWidget(planHeading, 1);
    h->addWidget(dtp_WorkingPlanDate);
    v->addWidget(planBar);
    v->addWidget(m_NextWorkSchedule, 1);

    // These two memos are made hidden and placed in no layout or Tab walk.
    m_WorkDetailPrint = makeMemo("m_WorkDetailPrint", pl_WorkDetail);
    m_NextWorkSchedulePrint = makeMemo("m_NextWorkSchedulePrint", pl_WorkDetail);
    m_WorkDetailPrint->setVisible(false);
    m_NextWorkSchedulePrint->setVisible(false);
    return pl_WorkDetail;
}

// Makes the four detail pages in the order of kFamilies and the photo page fifth; grid i lands in
// grids_[i] and on tab i, so one index names the family, its grid and its tab.
QWidget *TF_Nippou::buildPages()
{
    pgc_ConstructionSitelog = new ReportPages(this);
    pgc_ConstructionSitelog->setObjectName(QStringLiteral("pgc_ConstructionSitelog"));

    const struct {
        DetailFamily family;
        const char *page;
        const char *caption;
    } pages[] = {
        {DetailFamily::Mrk, "tb_MRK", "自社労務"},
        {DetailFamily::Outsourcing, "tb_Outsourcing", "外注労務"},
        {DetailFamily::ExistsQualification, "tb_ExistsQualification", "有資格者"},
        {DetailFamily::UsingHeavyMachine, "tb__UsingHeavyMachinery", "使用重機"},
    };
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Makes a menu command owned by the editor; a hint like "コピー|選択部分をコピーし、クリップボードに送る" gives the
    // tool tip コピー, the part before the bar, and the status tip, the rest; an empty hint sets
    // neither.
    auto action = [this](const char *name, const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty()) {
            // "short hint|long hint"
            a->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
            a->setStatusTip(hint.section(QLatin1Char('|'), 1));
        }
        PopupMenu->addAction(a);
        return a;
    };
    Copy1 = action("Copy1", QStringLiteral("コピー(&C)"),
                   QStringLiteral("コピー|選択部分をコピーし、クリップボードに送る"));
    Paste1 = action("Paste1", QStringLiteral("貼り付け(&P)"),
                    QStringLiteral("貼り付け|クリップボードの内容を貼り付ける"));
    N1 = action("N1", QStringLiteral("追加"), QString());
    N2 = action("N2", QStringLiteral("挿入"), QString());
    N3 = action("N3", QStringLiteral("削除"), QString());
    N4 = action("N4", QStringLiteral("すべての項目のクリア"), QString());
    // The shortcuts are shown in the menu; on a grid the grid's own keys run them (eventFilter),
    // elsewhere (a memo, a box) Ctrl+C and Ctrl+V keep their usual meaning.
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // Widget context limits each key to the widget the action was added to, the menu, so Ctrl+C
    // and Ctrl+V in a memo or box are not taken by these commands.
    Copy1->setShortcutContext(Qt::WidgetShortcut);
    Paste1->setShortcutContext(Qt::WidgetShortcut);
    // The handlers are ordinary member functions, so lambdas connect them and drop the bool that
    // triggered carries.
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    connect(Paste1, &QAction::triggered, this, [this] { Paste1Click(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
    connect(N4, &QAction::triggered, this, [this] { N4Click(); });

    for (int i = 0; i < 4; ++i) {
        auto *page = new QWidget(pgc_ConstructionSitelog);
        page->setObjectName(QString::fromLatin1(pages[i].page));
        auto *h = new QHBoxLayout(page);
        h->setContentsMargins(4, 4, 4, 4);
        TStrColGrid *grid = makeDetailGrid(pages[i].family, page);
        grids_[i] = grid;
        h->addWidget(grid, 1);
        // Only the two labour pages, i 0 and 1, get an edit panel beside the grid; it receives
        // detailContext as a callback, so it reads the editor's state whenever it asks rather than
        // once here.
        if (i < 2) {
            auto *panel = new DetailEditPanel(
                pages[i].family, grid, db_, prompter_, [this] { return detailContext(); }, page);
            // Narrow enough that the list beside it shows all its columns at 1280 × 720.
            panel->setFixedWidth(230);
            (i == 0 ? pl_MRK : pl_Outsourcing) = panel;
            h->addWidget(panel);
        }
        // The menu acts on the grid it was opened over (a press of any button gives the grid the
        // focus); the shortcuts act on the focused grid.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The focus is set before PopupMenuPopup, which picks the grid the menu acts on; the
        // position arrives in the viewport's coordinates, hence the mapping through the viewport,
        // and exec waits until a command is chosen or the menu closes.
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            grid->setFocus(Qt::MouseFocusReason);
            PopupMenuPopup();
            PopupMenu->exec(grid->viewport()->mapToGlobal(pos));
        });
        // The editor's own eventFilter sees each of the grid's events before the grid does.
        grid->installEventFilter(this);
        pgc_ConstructionSitelog->addTab(page, QString::fromUtf8(pages[i].caption));
    }
    // Pages 2 and 3 (有資格者, 使用重機) are built like the others, grids included, but their tabs are
    // hidden.
    pgc_ConstructionSitelog->setTabVisible(2, false);
    pgc_ConstructionSitelog->setTabVisible(3, false);
    // The site photos, beside the labour lists; saved with the report.
    pg_Photos = new PhotoPage(
        db_, prompter_,
        [this] {
            // Called whenever the photo page asks, so it gets the open report's project, the day
            // now in the picker and the three work-type texts as they stand on screen, saved or
            // not.
            return PhotoReportFacts{open_.projectNumber, Dtp_WorkingDate->date(), C_Kosyu->currentText(),
                                    C_Syubetu->currentText(), C_Saibetu->currentText()};
        },
        pgc_ConstructionSitelog);
    pgc_ConstructionSitelog->addTab(pg_Photos, QStringLiteral("写真"));
    return pgc_ConstructionSitelog;
}

// Every button takes focus only from a click, so Tab never lands on one and the walk of
// buildWindow stays within the fields.
QWidget *TF_Nippou::buildButtons()
{
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("alBottom"));
    auto *h = new QHBoxLayout(bottom);
    h->setContentsMargins(0, 4, 0, 0);
    auto button = [&](const char *name, const QString &caption) {
        auto *b = windowButton(name, caption, bottom, QSize(120, 40));
        b->setFocusPolicy(Qt::ClickFocus);
        h->addWidget(b);
        return b;
    };
    bt_Registration = button("bt_Registration", QStringLiteral("登　録"));
    bt_Add = button("bt_Add", QStringLiteral("日報の追加"));
    bt_Copy = button("bt_Copy", QStringLiteral("他の日報のコピー"));
    bt_PreviousDay = button("bt_PreviousDay", QStringLiteral("前日"));
    bt_NextDay = button("bt_NextDay", QStringLiteral("翌日"));
    bt_NippouPrint = button("bt_NippouPrint", QStringLiteral("印刷"));
    h->addStretch(1);
    // The status line: who saved the report last, when, and from where.
    lb_SaveRecord = new QLabel(bottom);
    lb_SaveRecord->setObjectName(QStringLiteral("lb_SaveRecord"));
    lb_SaveRecord->setAccessibleName(QStringLiteral("最終登録"));
    h->addWidget(lb_SaveRecord);
    bt_Close = button("bt_Close", QStringLiteral("終　了"));
    // The arrows come from the current style's standard icons.
    bt_PreviousDay->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    bt_NextDay->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // The arrow of "翌日" stands right of its caption.
    bt_NextDay->setLayoutDirection(Qt::RightToLeft);
    return bottom;
}
