#include "reports/report_editor.h"

#include "common/combo_routines.h"
#include "common/comma_text.h"
#include "common/grid_routines.h"
#include "common/number_text.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "db/reconnect.h"
#include "labour_check/day_booking_line.h"
#include "labour_check/day_bookings_store.h"
#include "labour_check/over_limit_question.h"
#include "printing/daily_report_preview.h"
#include "reports/detail_clipboard.h"
#include "reports/detail_grid_store.h"
#include "reports/detail_values.h"
#include "reports/entry_progress.h"
#include "reports/photo_page.h"
#include "reports/report_copy_window.h"
#include "reports/report_day_store.h"
#include "reports/report_list.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "reports/report_suggestion_store.h"
#include "reports/report_save_record.h"
#include "common/clock.h"
#include "reports/weather.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr DetailFamily kFamilies[] = {DetailFamily::Mrk, DetailFamily::Outsourcing,
                                      DetailFamily::ExistsQualification, DetailFamily::UsingHeavyMachine};

// The one place that makes the editor's date pickers: typed as 2024/05/07, with a calendar.
DatePicker *makeDatePicker(const char *name, QWidget *parent)
{
    auto *picker = new DatePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    setInputMethod(picker, false);
    return picker;
}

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
    explicit MemoCursorToEnd(QPlainTextEdit *memo) : QObject(memo), m_memo(memo)
    {
        memo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_memo && event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
                m_memo->moveCursor(QTextCursor::End);
        }
        return false;
    }

private:
    QPlainTextEdit *m_memo;
};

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
    l->setMinimumHeight(28);
    return l;
}

}  // namespace

// ---- ReportTabBar

ReportTabBar::ReportTabBar(QWidget *parent) : QTabBar(parent) {}

QSize ReportTabBar::tabSizeHint(int index) const
{
    // Room for the caption in bold, 4 pixels in from the tab's corner.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const QSize base = QTabBar::tabSizeHint(index);
    return QSize(std::max(base.width(), fm.horizontalAdvance(tabText(index)) + 24),
                 std::max(base.height(), fm.height() + 12));
}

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
        p.drawText(given.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
    }
}

ReportPages::ReportPages(QWidget *parent) : QTabWidget(parent)
{
    auto *bar = new ReportTabBar(this);
    bar->setObjectName(QStringLiteral("pgc_ConstructionSitelogTabs"));
    setTabBar(bar);
}

// ---- TF_Nippou

TF_Nippou::TF_Nippou(QSqlDatabase db, Prompter &prompter, ReportList &list, const QString &companyName,
                     QWidget *parent)
    : QDialog(parent),
      m_db(std::move(db)),
      m_prompter(prompter),
      m_list(list),
      m_companyName(companyName),
      m_iconFolder(defaultWeatherIconFolder())
{
    setObjectName(QStringLiteral("F_Nippou"));
    setWindowTitle(QStringLiteral("工事日報入力"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    buildWindow();
    maximizeFillingScreen(this, parent);
}

TF_Nippou::~TF_Nippou()
{
    // The boxes are destroyed after this window's own part: a box that loses the focus then
    // says its editing finished, and nothing of this window may answer any more.
    for (QWidget *w : findChildren<QWidget *>())
        disconnect(w, nullptr, this, nullptr);
}

void TF_Nippou::buildWindow()
{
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
    QList<QWidget *> order{Dtp_WorkingDate, C_InputMan, C_Weather, C_Kosyu, C_Syubetu, C_Saibetu, C_Suryou, C_Tani,
                           tp_WorkingStart, tp_WorkingEnd, tp_OverWorkingStart, tp_OverWorkingEnd, m_WorkDetail,
                           dtp_WorkingPlanDate, m_NextWorkSchedule, m_grids[0]};
    order << pl_MRK->tabChain() << m_grids[1] << pl_Outsourcing->tabChain();
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));

    // Enter moves to the next field, except in the memos and the grids (which take it themselves)
    // and on the panels' "追　加", which it presses.
    auto *enter = new EnterMovesFocus(this);
    for (DetailEditPanel *panel : {pl_MRK, pl_Outsourcing})
        enter->exclude(panel->lastControl());

    connect(Dtp_WorkingDate, &QDateEdit::dateChanged, this, [this] {
        if (!m_loading)
            Dtp_WorkingDateChange();
    });
    for (QTimeEdit *t : {tp_WorkingStart, tp_WorkingEnd, tp_OverWorkingStart, tp_OverWorkingEnd}) {
        // Checked when the user has finished with the picker, not at every typed digit (typing
        // 18 would otherwise complain about 1:00 on the way).
        connect(t, &QTimeEdit::timeChanged, this, [this, t] {
            if (!m_loading)
                t->setProperty("changedByUser", true);
        });
        connect(t, &QTimeEdit::editingFinished, this, [this, t] {
            if (t->property("changedByUser").toBool()) {
                t->setProperty("changedByUser", false);
                checkTimes(t);
            }
        });
    }
    connect(chk_OverWorking, &QCheckBox::toggled, this, [this] { chk_OverWorkingClick(); });
    connect(C_InputMan, &DropDownComboBox::dropDown, this, [this] { C_InputManDropDown(); });
    connect(C_Kosyu, &DropDownComboBox::dropDown, this, [this] { C_KosyuDropDown(); });
    connect(C_Syubetu, &DropDownComboBox::dropDown, this, [this] { C_SyubetuDropDown(); });
    connect(C_Saibetu, &DropDownComboBox::dropDown, this, [this] { C_SaibetuDropDown(); });
    connect(C_Weather, &QComboBox::currentTextChanged, this, [this] { C_WeatherChange(); });
    C_Tani->installEventFilter(this);
    C_Suryou->installEventFilter(this);

    connect(bt_Registration, &QPushButton::clicked, this, [this] { bt_RegistrationClick(); });
    connect(bt_Add, &QPushButton::clicked, this, [this] { bt_AddClick(); });
    connect(bt_Copy, &QPushButton::clicked, this, [this] { bt_CopyClick(); });
    connect(bt_PreviousDay, &QPushButton::clicked, this, [this] { bt_PreviousDayClick(); });
    connect(bt_NextDay, &QPushButton::clicked, this, [this] { bt_NextDayClick(); });
    connect(bt_NippouPrint, &QPushButton::clicked, this, [this] { bt_NippouPrintClick(); });
    connect(bt_Close, &QPushButton::clicked, this, [this] { bt_CloseClick(); });

    // The buttons are no tab stops; from the keyboard they answer to these keys.
    enterPressesButtons();
    giveShortcut(bt_Registration, keys::registration());
    giveShortcut(bt_Add, keys::newItem());
    giveShortcut(bt_Copy, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    giveShortcut(bt_PreviousDay, QKeySequence(Qt::ALT | Qt::Key_Left));
    giveShortcut(bt_NextDay, QKeySequence(Qt::ALT | Qt::Key_Right));
    giveShortcut(bt_NippouPrint, keys::print());
    giveShortcut(bt_Close, keys::close());
    // The overtime box is no tab stop either: Alt+O ticks it and goes on to the overtime start,
    // or clears it and goes back to the working end.
    const QKeySequence overtimeKey(Qt::ALT | Qt::Key_O);
    auto *overtime = new QShortcut(overtimeKey, this);
    chk_OverWorking->setToolTip(overtimeKey.toString(QKeySequence::NativeText));
    connect(overtime, &QShortcut::activated, this, [this] {
        chk_OverWorking->toggle();
        (chk_OverWorking->isChecked() ? tp_OverWorkingStart : tp_WorkingEnd)->setFocus(Qt::ShortcutFocusReason);
    });
}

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
    C_Suryou->setLocale(QLocale::c());
    C_Suryou->setDecimals(1);
    C_Suryou->setRange(-999999999.9, 999999999.9);
    C_Suryou->setButtonSymbols(QAbstractSpinBox::NoButtons);
    C_Suryou->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethod(C_Suryou, false);
    C_Tani = makeCombo("C_Tani", false, p);
    lb_RuikeiSUM = new QLabel(QStringLiteral("0.00"), p);
    lb_RuikeiSUM->setObjectName(QStringLiteral("lb_RuikeiSUM"));
    lb_RuikeiSUM->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_RuikeiSUM->setFrameShape(QFrame::StyledPanel);
    lb_RuikeiSUM->setMinimumWidth(140);
    tp_WorkingStart = makeTimePicker("tp_WorkingStart", QTime(8, 0), p);
    tp_WorkingEnd = makeTimePicker("tp_WorkingEnd", QTime(17, 0), p);
    chk_OverWorking = new QCheckBox(QStringLiteral("時間外作業時間あり"), p);
    chk_OverWorking->setObjectName(QStringLiteral("chk_OverWorking"));
    chk_OverWorking->setFocusPolicy(Qt::ClickFocus);
    tp_OverWorkingStart = makeTimePicker("tp_OverWorkingStart", QTime(17, 0), p);
    tp_OverWorkingEnd = makeTimePicker("tp_OverWorkingEnd", QTime(17, 0), p);
    lb_OverWorkingSpan = new QLabel(QStringLiteral("～"), p);
    lb_OverWorkingSpan->setObjectName(QStringLiteral("lb_OverWorkingSpan"));
    tp_OverWorkingStart->setAccessibleName(QStringLiteral("時間外作業開始時間"));
    tp_OverWorkingEnd->setAccessibleName(QStringLiteral("時間外作業終了時間"));
    tp_WorkingEnd->setAccessibleName(QStringLiteral("作業終了時間"));

    auto field = [&](int row, int col, const QString &label, QWidget *w, int span = 1) {
        g->addWidget(buddyLabel(label, w, p), row, col, Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(w, row, col + 1, 1, span);
    };
    field(0, 0, QStringLiteral("作業年月日"), Dtp_WorkingDate);
    field(0, 2, QStringLiteral("記入者"), C_InputMan);
    field(0, 4, QStringLiteral("天気"), C_Weather);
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
    g->addWidget(buddyLabel(QStringLiteral("作業時間"), tp_WorkingStart, p), 3, 0, Qt::AlignRight | Qt::AlignVCenter);
    g->addLayout(times, 3, 1, 1, 6);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    g->setColumnStretch(7, 1);
    chk_OverWorkingClick();
    return pl_ConstructionSitelog;
}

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
    m_NextWorkSchedule = makeMemo("m_NextWorkSchedule", pl_WorkDetail);
    QLabel *planHeading = heading(QStringLiteral("次回の作業予定"), planBar);
    planHeading->setBuddy(m_NextWorkSchedule);
    m_NextWorkSchedule->setAccessibleName(QStringLiteral("次回の作業予定"));
    dtp_WorkingPlanDate->setAccessibleName(QStringLiteral("次回の作業予定日"));
    h->addWidget(planHeading, 1);
    h->addWidget(dtp_WorkingPlanDate);
    v->addWidget(planBar);
    v->addWidget(m_NextWorkSchedule, 1);

    m_WorkDetailPrint = makeMemo("m_WorkDetailPrint", pl_WorkDetail);
    m_NextWorkSchedulePrint = makeMemo("m_NextWorkSchedulePrint", pl_WorkDetail);
    m_WorkDetailPrint->setVisible(false);
    m_NextWorkSchedulePrint->setVisible(false);
    return pl_WorkDetail;
}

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
    Copy1 = action("Copy1", QStringLiteral("コピー(&C)"), QStringLiteral("コピー|選択部分をコピーし、クリップボードに送る"));
    Paste1 = action("Paste1", QStringLiteral("貼り付け(&P)"), QStringLiteral("貼り付け|クリップボードの内容を貼り付ける"));
    N1 = action("N1", QStringLiteral("追加"), QString());
    N2 = action("N2", QStringLiteral("挿入"), QString());
    N3 = action("N3", QStringLiteral("削除"), QString());
    N4 = action("N4", QStringLiteral("すべての項目のクリア"), QString());
    // The shortcuts are shown in the menu; on a grid the grid's own keys run them (eventFilter),
    // elsewhere (a memo, a box) Ctrl+C and Ctrl+V keep their usual meaning.
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    Copy1->setShortcutContext(Qt::WidgetShortcut);
    Paste1->setShortcutContext(Qt::WidgetShortcut);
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
        m_grids[i] = grid;
        h->addWidget(grid, 1);
        if (i < 2) {
            auto *panel = new DetailEditPanel(pages[i].family, grid, m_db, m_prompter,
                                              [this] { return detailContext(); }, page);
            // Narrow enough that the list beside it shows all its columns at 1280 × 720.
            panel->setFixedWidth(230);
            (i == 0 ? pl_MRK : pl_Outsourcing) = panel;
            h->addWidget(panel);
        }
        // The menu acts on the grid it was opened over (a press of any button gives the grid the
        // focus); the shortcuts act on the focused grid.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            grid->setFocus(Qt::MouseFocusReason);
            PopupMenuPopup();
            PopupMenu->exec(grid->viewport()->mapToGlobal(pos));
        });
        grid->installEventFilter(this);
        pgc_ConstructionSitelog->addTab(page, QString::fromUtf8(pages[i].caption));
    }
    pgc_ConstructionSitelog->setTabVisible(2, false);
    pgc_ConstructionSitelog->setTabVisible(3, false);
    // The site photos, beside the labour lists; saved with the report.
    pg_Photos = new PhotoPage(
        m_db, m_prompter,
        [this] {
            return PhotoReportFacts{e_ExecutionManagementNumber->text(), Dtp_WorkingDate->date(),
                                    C_Kosyu->currentText(), C_Syubetu->currentText(), C_Saibetu->currentText()};
        },
        pgc_ConstructionSitelog);
    pgc_ConstructionSitelog->addTab(pg_Photos, QStringLiteral("写真"));
    return pgc_ConstructionSitelog;
}

QWidget *TF_Nippou::buildButtons()
{
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("alBottom"));
    auto *h = new QHBoxLayout(bottom);
    h->setContentsMargins(0, 4, 0, 0);
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, bottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
        b->setMinimumSize(120, 40);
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
    bt_PreviousDay->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    bt_NextDay->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    // The arrow of "翌日" stands right of its caption.
    bt_NextDay->setLayoutDirection(Qt::RightToLeft);
    return bottom;
}

QString TF_Nippou::nikkeiId() const
{
    return e_NikkeiID->text();
}

TStrColGrid *TF_Nippou::grid(DetailFamily family) const
{
    for (int i = 0; i < 4; ++i)
        if (kFamilies[i] == family)
            return m_grids[i];
    return nullptr;
}

DetailRowContext TF_Nippou::detailContext() const
{
    return {e_NikkeiID->text(), e_ExecutionManagementNumber->text(), Dtp_WorkingDate->date()};
}

// ---- showing and closing

void TF_Nippou::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The report is loaded when the window first appears and after every move; a resize, or the
    // window system showing the window again, never reloads it (that would throw away edits).
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TF_Nippou::closeEvent(QCloseEvent *event)
{
    // The title bar's close box asks like "終　了", so that nothing typed is lost unasked.
    if (m_closeConfirmed) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    bt_CloseClick();
}

void TF_Nippou::reject()
{
    // Escape too asks before the editor closes.
    if (m_closeConfirmed)
        QDialog::reject();
    else
        bt_CloseClick();
}

void TF_Nippou::done(int result)
{
    if (!m_closingSignalled) {
        m_closingSignalled = true;
        emit closing(e_NikkeiID->text());
    }
    QDialog::done(result);
}

bool TF_Nippou::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == C_Tani && event->type() == QEvent::FocusIn)
        C_TaniEnter();
    else if (watched == C_Suryou && event->type() == QEvent::FocusOut)
        C_SuryouExit();
    else if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // Ctrl+C and Ctrl+V on a grid run the menu's items for that grid.
        auto *grid = qobject_cast<TStrColGrid *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (grid && (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste))) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                PopupMenuPopup();
                if (key->matches(QKeySequence::Copy))
                    Copy1Click();
                else
                    Paste1Click();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the grids' pop-up menu

void TF_Nippou::PopupMenuPopup()
{
    // The window's focus widget: a grid keeps it while a menu of its own is open.
    for (TStrColGrid *g : m_grids)
        if (g == focusWidget()) {
            m_tGrid = g;
            return;
        }
}

void TF_Nippou::Copy1Click()
{
    if (m_tGrid)
        copyDetailRows(m_tGrid);
}

void TF_Nippou::Paste1Click()
{
    if (m_tGrid)
        pasteIntoDetailGrid(m_tGrid, m_prompter);
}

void TF_Nippou::N1Click()
{
    if (m_tGrid)
        m_tGrid->setRowCount(m_tGrid->rowCount() + 1);
}

void TF_Nippou::N2Click()
{
    if (!m_tGrid)
        return;
    const QRect sel = m_tGrid->selection();
    insRows(m_tGrid, sel.top(), sel.bottom() - sel.top() + 1);
}

void TF_Nippou::N3Click()
{
    if (m_tGrid)
        deleteSelectedGridRows(m_tGrid);
}

void TF_Nippou::N4Click()
{
    // A detail list is emptied in one go and keeps its columns' look (right-aligned hours, blue times).
    if (m_tGrid && detailFamilyOfGrid(m_tGrid))
        clearDetailGrid(m_tGrid);
    else if (m_tGrid)
        SGAllClear(m_tGrid);
}

// ---- loading a report

namespace {

// The lines of a memo: none for an empty memo, and a final line break starts no further line.
QStringList memoLines(const QPlainTextEdit *memo)
{
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void setMemoLines(QPlainTextEdit *memo, const QStringList &lines)
{
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

}  // namespace

void TF_Nippou::SGGridClear()
{
    for (TStrColGrid *g : m_grids)
        clearDetailGrid(g);
    pl_MRK->reset();
    pl_Outsourcing->reset();
}

void TF_Nippou::FormShow()
{
    m_loading = true;
    SGGridClear();
    e_NikkeiID->setText(m_list.currentNikkeiId());
    e_ExecutionManagementNumber->setText(m_list.currentProjectNumber());
    db_ExecutionManagementNumber->setText(m_list.currentProjectNumber());
    // A project without a company name shows the page's own caption.
    pgc_ConstructionSitelog->setTabText(0, m_companyName.isEmpty() ? QStringLiteral("自社労務") : m_companyName);
    const QString id = e_NikkeiID->text();
    m_loadedDigest.clear();
    m_loadedShown.reset();
    bool loaded = false;
    if (!id.isEmpty()) {
        try {
            m_loadedDigest = reportFingerprint(m_db, id.toInt());
        } catch (const DbError &) {
            // Without it the next save simply writes; the header load below reports the error.
        }
        loaded = loadHeader(id) && !m_loadedDigest.isEmpty();
    }
    // The header as stored, before the cumulative quantity puts its unit in (a unit changed that
    // way is saved by the next move, as it always was).
    const Report loadedHeader = reportFromControls();
    showSaveRecord();
    SuryouSUM();
    for (int i = 0; i < 4; ++i)
        setDetailGridTitles(m_grids[i], kFamilies[i]);
    if (!id.isEmpty())
        loadDetails();
    pg_Photos->load(id.toInt());
    for (int i = 0; i < 4; ++i)
        fitDetailGrid(m_grids[i], kFamilies[i]);
    showWeatherPicture(C_Weather->currentText());
    pgc_ConstructionSitelog->setTabVisible(2, false);
    pgc_ConstructionSitelog->setTabVisible(3, false);
    if (loaded) {
        m_loadedShown = shownReport();
        m_loadedShown->header = loadedHeader;
    }
    m_loading = false;
}

bool TF_Nippou::loadHeader(const QString &id)
{
    std::optional<Report> stored;
    try {
        stored = readReport(m_db, id.toInt());
    } catch (const DbError &) {
        m_prompter.information(QStringLiteral("無効な状態:\n") + id);
        return false;
    }
    if (!stored)
        return false;
    const Report &r = *stored;
    m_loadedDate = r.WorkingDate;
    Dtp_WorkingDate->setDate(r.WorkingDate);
    C_InputMan->setEditText(r.InputMan);
    C_Weather->setCurrentIndex(int(weatherItems().indexOf(r.Weather)));
    C_Weather->setEditText(r.Weather);
    C_Suryou->setValue(r.Suryou);
    C_Tani->setEditText(r.Tani);
    C_Kosyu->setEditText(r.Kousyu);
    C_Syubetu->setEditText(r.Syubetu);
    C_Saibetu->setEditText(r.Saibetu);
    tp_WorkingStart->setTime(r.WorkingStart);
    tp_WorkingEnd->setTime(r.WorkingEnd);
    chk_OverWorking->setChecked(r.OverWorkingFlg == 1);
    chk_OverWorkingClick();
    tp_OverWorkingStart->setTime(r.OverWorkingStart);
    tp_OverWorkingEnd->setTime(r.OverWorkingEnd);
    setMemoLines(m_WorkDetail, commaTextToLines(r.WorkDetail));
    dtp_WorkingPlanDate->setDate(r.WorkingPlanDate);
    setMemoLines(m_NextWorkSchedule, commaTextToLines(r.NextWorkSchedule));
    for (QTimeEdit *t : {tp_WorkingStart, tp_WorkingEnd, tp_OverWorkingStart, tp_OverWorkingEnd})
        t->setProperty("changedByUser", false);
    return true;
}

void TF_Nippou::loadDetails()
{
    const QString id = e_NikkeiID->text();
    for (int i = 0; i < 4; ++i) {
        // The list of a family is read only when the report has rows there.
        if (detailDeleteCount(m_db, m_prompter, kFamilies[i], id) != RowPresence::Present)
            continue;
        try {
            showDetailRowsInGrid(m_grids[i], kFamilies[i],
                                 selectDetailRows(m_db, kFamilies[i], id.toInt(), e_ExecutionManagementNumber->text()));
        } catch (const DbError &) {
            m_prompter.information(dbInvalidMessage() + QStringLiteral("\n") + id);
        }
    }
}

void TF_Nippou::showSaveRecord()
{
    QString caption;
    try {
        if (!e_NikkeiID->text().isEmpty())
            caption = saveRecordCaption(readSaveRecord(m_db, e_NikkeiID->text().toInt()));
    } catch (const DbError &) {
        // Only the status line stays empty.
    }
    lb_SaveRecord->setText(caption);
}

void TF_Nippou::showWeatherPicture(const QString &weather)
{
    const QString file = weatherIconFileFor(weather);
    QPixmap picture;
    // A missing or unreadable icon shows no picture and disturbs nothing else.
    if (!file.isEmpty())
        picture.load(QDir(m_iconFolder).filePath(file));
    if (picture.isNull())
        ImageWeather->clear();
    else
        ImageWeather->setPixmap(picture);
}

// ---- the report as a value

TF_Nippou::ShownReport TF_Nippou::shownReport() const
{
    ShownReport shown{reportFromControls(), {}};
    for (const TStrColGrid *g : m_grids)
        shown.details.push_back(filledGridRows(g));
    return shown;
}

Report TF_Nippou::reportFromControls() const
{
    Report r;
    r.NikkeiID = e_NikkeiID->text().toInt();
    r.ExecutionManagementNumber = e_ExecutionManagementNumber->text();
    r.WorkingDate = Dtp_WorkingDate->date();
    r.InputMan = C_InputMan->currentText();
    r.Weather = C_Weather->currentText();
    r.Suryou = C_Suryou->value();
    r.Tani = C_Tani->currentText();
    r.WorkDetail = linesToCommaText(memoLines(m_WorkDetail));
    r.WorkingStart = tp_WorkingStart->time();
    r.WorkingEnd = tp_WorkingEnd->time();
    // Without overtime its pickers are hidden and not stored: 17:00 stands for "none".
    r.OverWorkingFlg = chk_OverWorking->isChecked() ? 1 : 0;
    r.OverWorkingStart = r.OverWorkingFlg ? tp_OverWorkingStart->time() : QTime(17, 0);
    r.OverWorkingEnd = r.OverWorkingFlg ? tp_OverWorkingEnd->time() : QTime(17, 0);
    r.Kousyu = C_Kosyu->currentText();
    r.Syubetu = C_Syubetu->currentText();
    r.Saibetu = C_Saibetu->currentText();
    r.NextWorkSchedule = linesToCommaText(memoLines(m_NextWorkSchedule));
    r.WorkingPlanDate = dtp_WorkingPlanDate->date();
    return r;
}

// ---- saving

bool TF_Nippou::NikkeiCheckFlg()
{
    // The checks see what is being typed in a date or time box, however the save was started.
    if (!finishTypedValues())
        return false;
    const HeaderFault fault = checkReportHeader(reportFromControls());
    if (fault == HeaderFault::None) {
        // Then the lists' values, before anything (a warning about the day's hours) reads them.
        QVector<DetailRows> details;
        for (int i = 0; i < 4; ++i)
            details.push_back({kFamilies[i], filledGridRows(m_grids[i])});
        return checkDetailValues(details);
    }
    m_prompter.information(headerFaultMessage(fault));
    QWidget *focus = nullptr;
    switch (fault) {
    case HeaderFault::None:
        break;
    case HeaderFault::NoInputMan:
        focus = C_InputMan;
        break;
    case HeaderFault::NoWeather:
        focus = C_Weather;
        break;
    case HeaderFault::WorkingTimes:
        focus = tp_WorkingStart;
        break;
    case HeaderFault::OverWorkingStart:
    case HeaderFault::OverWorkingOrder:
        focus = tp_OverWorkingStart;
        break;
    case HeaderFault::NoKousyu:
        focus = C_Kosyu;
        break;
    case HeaderFault::Suryou:
        focus = C_Suryou;
        break;
    }
    if (focus && focus->isVisible())
        focus->setFocus();
    return false;
}

namespace {
// The user chose to keep the report on screen unsaved.
struct SaveKeptOnScreen {};

SaveRecord officeRecord()
{
    return {officeUserName(), Clock::now(), SaveVia::Office};
}
}  // namespace

bool TF_Nippou::Registration(bool MoveDay)
{
    // Without a report on screen (the list could not be read) there is nothing to save.
    if (e_NikkeiID->text().isEmpty())
        return true;
    // What is being typed in a date or time box counts, however the save was started.
    if (!finishTypedValues())
        return false;
    QVector<DetailRows> details;
    for (int i = 0; i < 4; ++i)
        details.push_back({kFamilies[i], filledGridRows(m_grids[i])});
    if (!checkDetailValues(details))
        return false;
    const Report report = reportFromControls();
    if (!confirmDay(report.WorkingDate, m_loadedDate))
        return false;
    int rowCount = 0;
    for (const DetailRows &d : details)
        rowCount += int(d.rows.size());
    EntryProgress progress(this, QStringLiteral("日報を登録しています…"));
    int written = 0;
    const RowProgress onRows = [&](int rows) {
        written += rows;
        return progress.step(written, rowCount);
    };
    RecordSet &records = m_list.records();
    const int remembered = records.currentRow();
    bool saved = false;
    bool reload = false;
    try {
        const QVector<ReportPhoto> photos = pg_Photos->photosToSave();
        const QVector<ReportPhoto> *photoList = pg_Photos->available() ? &photos : nullptr;
        try {
            // A server connection that broke meanwhile is opened again and the save run once more;
            // what was typed stays on screen whatever happens.
            runReconnecting(m_db, [&] {
                m_loadedDigest = saveReport(m_db, report, details, m_loadedDigest, onRows, photoList, officeRecord());
            });
        } catch (const ReportChangedElsewhere &) {
            // Someone else saved this report after it was loaded here: the user decides. Escape
            // (キャンセル) keeps everything on screen and saves nothing.
            const Prompter::SaveAnswer answer = m_prompter.overwriteQuestion(
                QStringLiteral("この日報は、開いた後に他の人が登録し直しました。\n"
                               "この画面の内容で上書きしますか？\n"
                               "（いいえ：登録されている内容を読み直します。この画面での変更は失われます）"));
            if (answer == Prompter::SaveAnswer::Yes)
                runReconnecting(m_db, [&] {
                    m_loadedDigest = saveReport(m_db, report, details, QByteArray(), onRows, photoList, officeRecord());
                });
            else if (answer == Prompter::SaveAnswer::No)
                reload = true;
            else
                throw SaveKeptOnScreen{};
        }
        saved = !reload;
    } catch (const SaveKeptOnScreen &) {
        // Nothing stored; what was typed stays.
    } catch (const SaveCancelled &) {
        m_prompter.information(QStringLiteral("登録を中止しました。登録済みの内容は変わっていません。"));
    } catch (const ReportDeletedElsewhere &) {
        m_prompter.information(QStringLiteral("この日報は、開いた後に他の人が削除しました。登録できません。\n"
                                              "この画面の内容は登録されていません。工事日報一覧に戻ります。"));
        // Nothing on screen can be saved any more, and every move would save first: back to the
        // list, which is read again without the deleted report. The caller finishes first.
        m_closeConfirmed = true;
        QTimer::singleShot(0, this, [this] { QDialog::reject(); });
    } catch (const DbError &e) {
        m_prompter.information(QStringLiteral("無効な状態:\n日報を登録できませんでした。登録済みの内容は変わっていません。\n") +
                               e.text());
    } catch (const DetailValueError &e) {
        m_prompter.information(QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n") + e.text());
    }
    if (saved) {
        m_loadedDate = report.WorkingDate;
        m_loadedShown = ShownReport{report, {}};
        for (const DetailRows &d : details)
            m_loadedShown->details.push_back(d.rows);
        pg_Photos->markSaved();
        showSaveRecord();
        SuryouSUM();
        if (!MoveDay)
            m_prompter.information(QStringLiteral("正常に登録されました"));
    }
    // Back to the report's row of the list; this clears the list's position markers.
    records.setCurrentRow(remembered);
    if (reload)
        FormShow();
    return saved;
}

bool TF_Nippou::finishTypedValues()
{
    for (DateEdit *d : {Dtp_WorkingDate, dtp_WorkingPlanDate})
        if (!d->finishTyping()) {
            d->setFocus();
            return false;
        }
    for (TimeEdit *t : {tp_WorkingStart, tp_WorkingEnd, tp_OverWorkingStart, tp_OverWorkingEnd})
        if (!t->finishTyping()) {
            t->setFocus();
            return false;
        }
    return true;
}

bool TF_Nippou::checkDetailValues(const QVector<DetailRows> &details)
{
    for (int i = 0; i < details.size(); ++i) {
        const DetailRows &d = details.at(i);
        for (int r = 0; r < d.rows.size(); ++r) {
            const QString fault = detailRowFault(d.family, d.rows.at(r), r + 1);
            if (fault.isEmpty())
                continue;
            m_prompter.information(
                QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n") + fault);
            // The list and its row in front, so the user sees what to correct.
            TStrColGrid *g = grid(d.family);
            int seen = 0;
            for (int gr = TStrColGrid::fixedRows; gr < g->rowCount(); ++gr)
                if (detailRowFilled(g, gr) && seen++ == r) {
                    pgc_ConstructionSitelog->setCurrentWidget(g->parentWidget());
                    g->setCurrentCell(g->col(), gr);
                    g->setFocus();
                    break;
                }
            return false;
        }
    }
    return true;
}

bool TF_Nippou::confirmDay(const QDate &day, const QDate &storedDay, bool newReport)
{
    // Only a report moved to another day (or added onto one) can meet another report there.
    if (day == storedDay)
        return true;
    std::optional<QString> author;
    try {
        // A report added is a further one even beside the report on screen.
        author = otherReportOnDay(m_db, e_ExecutionManagementNumber->text(), day,
                                  newReport ? 0 : e_NikkeiID->text().toInt());
    } catch (const DbError &e) {
        m_prompter.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
        return false;
    }
    if (!author)
        return true;
    // Two reports on one day stay possible; いいえ keeps everything on screen unsaved.
    return m_prompter.cautionQuestion(QStringLiteral("この日付の日報は既にあります。"), QString(),
                                     QStringLiteral("記入者：%1\n\n登録しますか？").arg(*author));
}

void TF_Nippou::SuryouSUM()
{
    try {
        const CumulativeQuantity total =
            cumulativeQuantity(m_db, m_list.currentProjectNumber(), C_Kosyu->currentText(),
                               C_Syubetu->currentText(), C_Saibetu->currentText());
        lb_RuikeiSUM->setText(total.caption());
        C_Tani->setEditText(total.unit);
    } catch (const DbError &) {
        // The label and the unit keep what they showed.
        m_prompter.information(QStringLiteral("無効な状態:\n"));
    }
}

bool TF_Nippou::overLimitAccepted()
{
    // The labour as it will be stored: the report's stored rows are replaced, not added to.
    std::vector<ReportLabourRow> rows;
    for (DetailFamily family : {DetailFamily::Mrk, DetailFamily::Outsourcing})
        for (const ReportLabourRow &row : reportLabourRows(family, filledGridRows(grid(family))))
            rows.push_back(row);
    return ::overLimitAccepted(m_db, m_prompter, Dtp_WorkingDate->date(), e_NikkeiID->text().toInt(), rows);
}

void TF_Nippou::bt_RegistrationClick()
{
    if (NikkeiCheckFlg() && overLimitAccepted())
        Registration(false);
}

// ---- moving between days, adding, closing

bool TF_Nippou::moveDay(bool towardsStart)
{
    RecordSet &records = m_list.records();
    if (towardsStart ? records.atStart() : records.atEnd()) {
        m_prompter.information(QStringLiteral("データはありません。"));
        return false;
    }
    // The report on screen is saved quietly first, unless nothing changed since it was loaded or
    // saved (then there is nothing to write, and no commit to wait for); when the save fails the
    // report stays on screen, so nothing typed is lost.
    if (!finishTypedValues())
        return false;
    const bool unchanged = m_loadedShown && !pg_Photos->isChanged() && shownReport() == *m_loadedShown;
    if (!unchanged && !Registration(true))
        return false;
    SGGridClear();
    if (towardsStart)
        records.prior();
    else
        records.next();
    FormShow();
    pgc_ConstructionSitelog->setCurrentIndex(0);
    return true;
}

void TF_Nippou::bt_NextDayClick()
{
    moveDay(true);
}

void TF_Nippou::bt_PreviousDayClick()
{
    moveDay(false);
}

bool TF_Nippou::addReport()
{
    if (!finishTypedValues() || !NikkeiCheckFlg())
        return false;
    const QDate day = dtp_WorkingPlanDate->date();
    // The new report's day asked about before anything is saved: いいえ leaves all as it is.
    if (!confirmDay(day, QDate(), true))
        return false;
    if (!Registration(true))
        return false;
    int newId = 0;
    try {
        newId = NikkeiInsert(m_db, firstReport(e_ExecutionManagementNumber->text(), day));
        m_list.refresh();
    } catch (const DbError &e) {
        m_prompter.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
        return false;
    }
    m_list.records().walkTo(QStringLiteral("NikkeiID"), QString::number(newId));
    // The new report is shown as stored: its own quantity (0), no work type, and the unit and
    // cumulative figure of that.
    FormShow();
    // The new day starts with its author (the first thing it needs), not on the pressed button.
    C_InputMan->setFocus(Qt::OtherFocusReason);
    return true;
}

void TF_Nippou::bt_AddClick()
{
    addReport();
}

void TF_Nippou::bt_CloseClick()
{
    const Prompter::SaveAnswer answer = m_prompter.saveQuestion(QStringLiteral("データを更新しますか？"));
    // キャンセル (or Escape on the question) goes back to the report with everything typed.
    if (answer == Prompter::SaveAnswer::Cancel)
        return;
    if (answer == Prompter::SaveAnswer::Yes) {
        if (!NikkeiCheckFlg() || !overLimitAccepted())
            return;
        // A failed save keeps the window open with everything typed.
        if (!Registration(false))
            return;
    }
    m_closeConfirmed = true;
    QDialog::reject();
}

void TF_Nippou::bt_CopyClick()
{
    if (!m_prompter.question(QStringLiteral("現在の日報に書き込みますか？"))) {
        if (!m_prompter.question(QStringLiteral("日報を追加しますか？"))) {
            m_prompter.information(QStringLiteral("取り消しました。"));
            return;
        }
        // When the checks refuse, no report is added and the copy goes into the report on screen.
        addReport();
    }
    TF_NippouCOPY copy(m_db, m_prompter, m_list.projectNumber(), m_list.sortOrder(),
                       [this](const CopiedReport &c) { pasteCopiedReport(c); }, this);
    copy.selectLatestOtherThan(nikkeiId().toInt(), Dtp_WorkingDate->date());
    copy.exec();
}

void TF_Nippou::pasteCopiedReport(const CopiedReport &copy)
{
    // Dates, working hours and the planned day stay as they are; nothing is saved here.
    C_InputMan->setEditText(copy.InputMan);
    C_Weather->setCurrentIndex(int(weatherItems().indexOf(copy.Weather)));
    C_Weather->setEditText(copy.Weather);
    C_Kosyu->setEditText(copy.Kousyu);
    C_Syubetu->setEditText(copy.Syubetu);
    C_Saibetu->setEditText(copy.Saibetu);
    C_Suryou->setValue(0);
    C_Tani->setEditText(QString());
    setMemoLines(m_WorkDetail, copy.workDetail);
    setMemoLines(m_NextWorkSchedule, copy.nextWorkSchedule);
    for (const DetailRows &list : copy.lists) {
        TStrColGrid *g = grid(list.family);
        clearDetailGrid(g);
        // The rows belong to this report now; their date is set when it is saved.
        QVector<QStringList> rows = list.rows;
        for (QStringList &cells : rows) {
            cells[0] = e_NikkeiID->text();
            cells[2].clear();
        }
        showDetailRowsInGrid(g, list.family, rows, 1, DetailRowLook::Copied);
    }
    for (int i = 0; i < 4; ++i)
        fitDetailGrid(m_grids[i], kFamilies[i]);
}

void TF_Nippou::bt_NippouPrintClick()
{
    // The printout shows the controls as they stand, saved or not.
    DailyReportPrintInput input;
    input.projectNumber = e_ExecutionManagementNumber->text();
    input.listProjectNumber = db_ExecutionManagementNumber->text();
    input.reportId = e_NikkeiID->text().toInt();
    input.workingDate = Dtp_WorkingDate->date();
    input.weather = C_Weather->currentText();
    input.ruikei = lb_RuikeiSUM->text();
    showDailyReportPreview(this, m_prompter, m_db, input);
    // The photo sheet is handed in after the daily report.
    if (const int photos = pg_Photos->count();
        photos > 0
        && m_prompter.question(QStringLiteral("続けて写真帳（写真 %1 枚）を表示しますか？").arg(photos)))
        pg_Photos->printSheet();
}

// ---- header handlers

void TF_Nippou::Dtp_WorkingDateChange()
{
    dtp_WorkingPlanDate->setDate(Dtp_WorkingDate->date().addDays(1));
    // Another day has other bookings: the labour pages look again.
    for (DetailEditPanel *panel : {pl_MRK, pl_Outsourcing})
        panel->dayBookings()->dayChanged();
}

void TF_Nippou::checkTimes(QTimeEdit *changed)
{
    if (changed == tp_WorkingStart || changed == tp_WorkingEnd)
        tp_WorkingEndChange();
    else if (changed == tp_OverWorkingStart)
        tp_OverWorkingStartChange();
    else
        tp_OverWorkingEndChange();
}

void TF_Nippou::tp_WorkingEndChange()
{
    if (tp_WorkingStart->time() > tp_WorkingEnd->time())
        m_prompter.information(QStringLiteral("始業時間または終業時間が不正です。"));
}

void TF_Nippou::tp_OverWorkingStartChange()
{
    if (tp_WorkingEnd->time() > tp_OverWorkingStart->time())
        m_prompter.information(QStringLiteral("時間外作業時間が不正です。"));
}

void TF_Nippou::tp_OverWorkingEndChange()
{
    if (tp_OverWorkingEnd->time() < tp_OverWorkingStart->time())
        m_prompter.information(QStringLiteral("時間外作業時間が不正です。"));
}

void TF_Nippou::chk_OverWorkingClick()
{
    const bool on = chk_OverWorking->isChecked();
    tp_OverWorkingStart->setVisible(on);
    lb_OverWorkingSpan->setVisible(on);
    tp_OverWorkingEnd->setVisible(on);
}

void TF_Nippou::C_InputManDropDown()
{
    Clear_ComboBoxitems(C_InputMan);
    Add_ComboBoxitems(m_db, m_prompter, QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog"), C_InputMan);
}

void TF_Nippou::C_KosyuDropDown()
{
    Clear_ComboBoxitems(C_Kosyu);
    Add_ComboBoxitems(m_db, m_prompter, QStringLiteral("Kousyu"), QStringLiteral("T_ConstructionSitelog"), C_Kosyu);
}

namespace {

// Replaces a box's items (the text typed stays); used once the new items have been read.
void replaceItems(QComboBox *box, const QStringList &items)
{
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEditText(text);
}

}  // namespace

void TF_Nippou::C_SyubetuDropDown()
{
    try {
        replaceItems(C_Syubetu, syubetuSuggestions(m_db, C_Kosyu->currentText()));
    } catch (const DbError &) {
        m_prompter.information(QStringLiteral("無効な状態:\n"));
    }
}

void TF_Nippou::C_SaibetuDropDown()
{
    try {
        replaceItems(C_Saibetu, saibetuSuggestions(m_db, C_Kosyu->currentText(), C_Syubetu->currentText()));
    } catch (const DbError &) {
        m_prompter.information(QStringLiteral("無効な状態:\n"));
    }
}

void TF_Nippou::C_TaniEnter()
{
    Clear_ComboBoxitems(C_Tani);
    Add_ComboBoxitems(m_db, m_prompter, QStringLiteral("Tani"), QStringLiteral("T_ConstructionSitelog"), C_Tani);
}

void TF_Nippou::C_SuryouExit()
{
    SuryouSUM();
}

void TF_Nippou::C_WeatherChange()
{
    showWeatherPicture(C_Weather->currentText());
}
