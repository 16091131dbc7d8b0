#include "projects/main_window.h"

#include "db/db.h"
#include "common/prompter.h"
#include "common/window_helpers.h"
#include "summaries/labour_summary_window.h"
#include "projects/display_box.h"
#include "projects/project_forms.h"
#include "projects/project_store.h"
#include "reports/photo_store.h"
#include "reports/report_list_window.h"
#include "reports/report_opener.h"
#include "labour_check/duplicate_windows.h"
#include "common/clock.h"
#include "search/list_filter.h"
#include "search/report_calendar.h"
#include "search/report_calendar_window.h"
#include "search/report_search_window.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>
#include <iterator>

namespace {

const QString ColNumber = QStringLiteral("ExecutionManagementNumber");
// Design widths of the four visible columns: number, kind, client, title.
constexpr int DesignWidths[4] = {200, 328, 300, 500};

// Calls `onResize` whenever the watched widget changes size.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QWidget *watched, std::function<void()> onResize)
        : QObject(watched), onResize_(std::move(onResize))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            onResize_();
        return false;
    }

private:
    std::function<void()> onResize_;
};

// Paints finished projects lime green and the selected row in the highlight colours, which win
// over the lime so the user always sees where the cursor is.
class ProjectRowDelegate : public QStyledItemDelegate {
public:
    ProjectRowDelegate(RecordSet &rows, QObject *parent) : QStyledItemDelegate(parent), rows_(rows) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        const bool finished =
            RecordSet::displayText(rows_.value(index.row(), QStringLiteral("KojiEnd"))) == QLatin1String("1");
        // The selected row keeps the highlight colours also while another window is active, so
        // the current project stays plain to see.
        const QPalette::ColorGroup group = QPalette::Active;
        if (selected) {
            painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
            opt.palette.setColor(QPalette::Text, opt.palette.color(group, QPalette::HighlightedText));
        } else if (finished) {
            painter->fillRect(opt.rect, QColor(0, 255, 0));
        }
        // The background is done; let the style draw the text only.
        opt.state &= ~QStyle::State_Selected;
        opt.state &= ~QStyle::State_HasFocus;
        opt.backgroundBrush = Qt::NoBrush;
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        else
            QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    RecordSet &rows_;
};

// Our mark: a yellow hard hat on a dark blue tile.
QPixmap drawLogo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 50, 110));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.15, s * 0.15);

    const QColor yellow(250, 200, 20);
    const QColor shade(200, 150, 0);
    // Dome.
    QPainterPath dome;
    dome.moveTo(s * 0.18, s * 0.66);
    dome.cubicTo(s * 0.18, s * 0.22, s * 0.82, s * 0.22, s * 0.82, s * 0.66);
    dome.closeSubpath();
    p.setBrush(yellow);
    p.drawPath(dome);
    // Ridge along the top of the dome.
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(s * 0.45, s * 0.30, s * 0.10, s * 0.36), s * 0.03, s * 0.03);
    // Brim.
    p.setBrush(yellow);
    p.drawRoundedRect(QRectF(s * 0.10, s * 0.64, s * 0.80, s * 0.10), s * 0.04, s * 0.04);
    // A beam underneath, the crane's jib.
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(QRectF(s * 0.14, s * 0.82, s * 0.72, s * 0.05));
    return pm;
}

QLineEdit *detailBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    makeDisplayBox(box);
    return box;
}

// The row indicator at the left of the grid: a small triangle beside the current project.
class RowIndicatorHeader : public QHeaderView {
public:
    explicit RowIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
    }

    QSize sizeHint() const override { return {Width, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The base class leaves the painter clipped; keep its state away from the triangle.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
        if (!current.isValid() || current.row() != logicalIndex)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        const QPointF c = QRectF(rect).center();
        const qreal h = qMin<qreal>(rect.height(), Width) * 0.3;
        QPolygonF triangle;
        triangle << QPointF(c.x() - h * 0.6, c.y() - h) << QPointF(c.x() + h * 0.8, c.y())
                 << QPointF(c.x() - h * 0.6, c.y() + h);
        painter->drawPolygon(triangle);
        painter->restore();
    }

private:
    static constexpr int Width = 18;
};

} // namespace

TF_Main::TF_Main(QSqlDatabase db, Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window), db_(std::move(db)), prompter_(prompter), list_(db_)
{
    setObjectName(QStringLiteral("F_Main"));
    setWindowTitle(QStringLiteral("工事日報"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    buildWindow();
    setWindowState(Qt::WindowMaximized);
    enterPressesButtons();
    closeKeyClosesWindows();

    RecordSet &rows = list_.rows();
    connect(&rows, &RecordSet::currentRowChanged, this, [this](int row) {
        showCurrentRow(row);
        selectGridRow(row);
    });
    // A re-read rebuilds the grid's columns; the widths the user gave them survive it.
    connect(&rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rememberColumnWidths(); });
    connect(&rows, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnLayout();
        // The order the user chose by a column title outlasts re-reading; the list's own order
        // (by project number) is what the database gives, so the first row shown is current.
        const QHeaderView *header = grid_->horizontalHeader();
        if (header->sortIndicatorSection() >= 0 && header->sortIndicatorSection() < list_.rows().columnCount())
            list_.rows().sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
        e_FilterChange();
    });
    connect(&rows, &QAbstractItemModel::layoutChanged, this, [this] { e_FilterChange(); });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { gridCurrentChanged(current.isValid() ? current.row() : -1); });

    // When start-up could not open the database it has already said why; the window then opens
    // with an empty list instead of repeating the error.
    if (db_.isOpen())
        HyoushiShow();
}

TF_Main::~TF_Main() = default;

void TF_Main::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopPanel());

    // Narrows the list as one types: project number, title, client, site agent.
    auto *filterBar = new QHBoxLayout;
    filterBar->setContentsMargins(6, 4, 6, 4);
    e_Filter = new QLineEdit(this);
    e_Filter->setObjectName(QStringLiteral("e_Filter"));
    e_Filter->setClearButtonEnabled(true);
    e_Filter->setPlaceholderText(QStringLiteral("工事番号・件名・客先・現場代理人"));
    e_Filter->setMinimumWidth(320);
    setInputMethod(e_Filter, true);
    filterBar->addWidget(buddyLabel(QStringLiteral("絞り込み(&F)"), e_Filter, this));
    filterBar->addWidget(e_Filter);
    filterBar->addStretch(1);
    connect(e_Filter, &QLineEdit::textChanged, this, [this] { e_FilterChange(); });
    layout->addLayout(filterBar);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("dbg_Main"));
    grid_->setAccessibleName(QStringLiteral("工事一覧"));
    grid_->setModel(&list_.rows());
    grid_->setItemDelegate(new ProjectRowDelegate(list_.rows(), grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setHighlightSections(false);
    // A click on a column title sorts by it, a second click the other way round.
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->setSortingEnabled(true);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical) {
        if (applyingWidths_ || logical >= 3)
            return;
        userSizedColumns_ = true;
        fitColumns();
    });
    new ResizeWatcher(grid_->viewport(), [this] { fitColumns(); });
    grid_->setVerticalHeader(new RowIndicatorHeader(grid_));
    // The row indicator takes its width only when the grid is laid out on screen (at once for an
    // empty list); the width it takes is the title column's.
    new ResizeWatcher(grid_->verticalHeader(), [this] { fitColumns(); });
    grid_->verticalHeader()->setVisible(true);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, grid_->verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    applyColumnLayout();
    // The list is read, not edited: Tab leaves it, Enter opens the project's reports as
    // "工事日報入力" does, Delete asks as "工事削除" does.
    leaveListWithTab(grid_);
    listKeys(
        grid_, [this] { bt_KojiSELECTClick(); }, [this] { bt_KojiDleteClick(); });
    middle->addWidget(grid_, 1);
    middle->addWidget(buildRightPanel());
    layout->addLayout(middle, 1);

    layout->addWidget(buildBottomPanel());
}

QWidget *TF_Main::buildTopPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pn_Top"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(panel);

    auto *logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("img_Logo"));
    logo->setPixmap(drawLogo(72));
    logo->setAccessibleName(QStringLiteral("ロゴ"));
    layout->addWidget(logo);

    auto *title = new QLabel(QStringLiteral("工事日報管理システム"), panel);
    title->setObjectName(QStringLiteral("lb_Title"));
    QFont f = title->font();
    f.setPointSize(28);
    f.setBold(true);
    f.setItalic(true);
    title->setFont(f);
    layout->addWidget(title);
    layout->addStretch(1);

    // Hidden boxes that follow the current project for the windows below this one.
    emNumber_ = detailBox(QStringLiteral("dbe_EMNumber"), panel);
    emNumber_->setAccessibleName(QStringLiteral("工事番号"));
    emNumber_->setEnabled(false);
    emNumber_->hide();
    companyName_ = new QLineEdit(panel);
    companyName_->setObjectName(QStringLiteral("DB_CompanyName"));
    companyName_->setReadOnly(true);
    companyName_->setAccessibleName(QStringLiteral("会社名"));
    companyName_->hide();

    showEnd_ = new QCheckBox(QStringLiteral("終了した工事も表示する。"), panel);
    showEnd_->setObjectName(QStringLiteral("chk_ShowEnd"));
    // Not a tab stop; from the keyboard its key ticks or clears it.
    showEnd_->setFocusPolicy(Qt::ClickFocus);
    giveShortcut(showEnd_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QFont cf = showEnd_->font();
    cf.setBold(true);
    showEnd_->setFont(cf);
    showEnd_->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(255, 0, 0); }"));
    layout->addWidget(showEnd_, 0, Qt::AlignBottom | Qt::AlignRight);
    // The state change, not the click: keyboard, mouse and assistive technology all re-read.
    connect(showEnd_, &QCheckBox::toggled, this, &TF_Main::chk_ShowEndClick);
    return panel;
}

QWidget *TF_Main::buildRightPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pn_Right"));
    panel->setFixedWidth(350);
    auto *outer = new QVBoxLayout(panel);

    auto *scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("sb_Detail"));
    scroll->setWidgetResizable(true);
    // Only a frame around boxes that are out of the Tab order: Tab never stops on it, where no
    // control would show the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    auto *grid = new QGridLayout(content);

    number_ = detailBox(QStringLiteral("dbe_ExecutionManagementNumber"), content);
    kind_ = detailBox(QStringLiteral("dbe_TargetEquipmentName"), content);
    client_ = detailBox(QStringLiteral("dbe_ClientName"), content);
    subject_ = detailBox(QStringLiteral("dbe_ConstructionSubject"), content);
    destination_ = detailBox(QStringLiteral("dbe_DeliveryDestination"), content);
    agent_ = detailBox(QStringLiteral("dbe_FieldAgent"), content);
    start_ = detailBox(QStringLiteral("dbe_Koji_Start"), content);
    end_ = detailBox(QStringLiteral("dbe_Koji_End"), content);
    missingDays_ = detailBox(QStringLiteral("dbe_MissingDays"), content);
    missingDays_->setToolTip(
        QStringLiteral("工期の初日から今日（工期が終わっていれば末日）までの稼働日で、日報のない日数"));
    m_biko = new QPlainTextEdit(content);
    m_biko->setObjectName(QStringLiteral("DBM_Biko"));
    m_biko->setReadOnly(true);
    makeDisplayBox(m_biko);

    int r = 0;
    const auto addRow = [&](const QString &label, QWidget *box) {
        // Labels sit level with their boxes; beside the multi-line remarks, at its first line.
        const bool multiLine = qobject_cast<QPlainTextEdit *>(box) != nullptr;
        grid->addWidget(buddyLabel(label, box, content), r, 0, multiLine ? Qt::AlignTop : Qt::AlignVCenter);
        grid->addWidget(box, r, 1, 1, 3);
        ++r;
    };
    addRow(QStringLiteral("工事番号"), number_);
    addRow(QStringLiteral("工事種別"), kind_);
    addRow(QStringLiteral("客　　先　　名"), client_);
    addRow(QStringLiteral("工　事　件　名"), subject_);
    addRow(QStringLiteral("納　　入　　先"), destination_);
    addRow(QStringLiteral("現場代理人"), agent_);
    grid->addWidget(buddyLabel(QStringLiteral("工　　　期"), start_, content), r, 0);
    grid->addWidget(start_, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("～"), content), r, 2);
    grid->addWidget(end_, r, 3);
    end_->setAccessibleName(QStringLiteral("工期（竣工）"));
    ++r;
    addRow(QStringLiteral("未入力日数"), missingDays_);
    addRow(QStringLiteral("備　　　考"), m_biko);
    grid->setRowStretch(r, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *select = new QPushButton(QStringLiteral("工事日報入力"), panel);
    select->setObjectName(QStringLiteral("bt_KojiSELECT"));
    select->setMinimumHeight(48);
    connect(select, &QPushButton::clicked, this, &TF_Main::bt_KojiSELECTClick);
    giveShortcut(select, keys::open());
    outer->addWidget(select);
    rightPanel_ = panel;
    return panel;
}

QWidget *TF_Main::buildBottomPanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pn_Bottom"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    const auto button = [&](const char *name, const QString &caption, void (TF_Main::*handler)(),
                            const QKeySequence &key) {
        QPushButton *b = windowButton(name, caption, panel, QSize(150, 40), key);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    grid->addWidget(
        button("bt_KojiNew", QStringLiteral("工事新規登録"), &TF_Main::bt_KojiNewClick, keys::newItem()), 0, 0);
    grid->addWidget(
        button("bt_KojiEdit", QStringLiteral("工事修正登録"), &TF_Main::bt_KojiEditClick, keys::edit()), 0, 1);
    grid->addWidget(button("bt_LaborCost", QStringLiteral("自社労務時数"), &TF_Main::bt_LaborCostClick,
                           QKeySequence(Qt::CTRL | Qt::Key_L)),
                    0, 2);
    grid->addWidget(button("bt_LaborDuplication", QStringLiteral("労務重複データ確認"),
                           &TF_Main::bt_LaborDuplicationClick, QKeySequence(Qt::CTRL | Qt::Key_J)),
                    0, 3);
    grid->addWidget(button("bt_NippouSearch", QStringLiteral("日報検索"), &TF_Main::bt_NippouSearchClick,
                           QKeySequence(Qt::CTRL | Qt::Key_F)),
                    1, 0);
    grid->setColumnStretch(4, 1);
    QPushButton *closeButton = button("bt_Close", QStringLiteral("終　　了"), &TF_Main::bt_CloseClick, {});
    grid->addWidget(closeButton, 0, 5);
    // Ctrl+W closes every window; pressed once too often after the child windows, it would end
    // the program, so here it asks first.
    auto *closeKey = new QShortcut(keys::close(), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, [this] {
        if (prompter_.question(QStringLiteral("工事日報管理を終了しますか？")))
            close();
    });
    nameKeyInTooltip(closeButton, keys::close());
    grid->addWidget(
        button("bt_KojiDlete", QStringLiteral("工事削除"), &TF_Main::bt_KojiDleteClick, keys::remove()), 1, 5);
    return panel;
}

void TF_Main::rememberColumnWidths()
{
    for (int c = 0; c < int(std::size(columnWidths_)); ++c) {
        const int width = grid_->columnWidth(c);
        if (width > 0)
            columnWidths_[c] = width;
    }
}

void TF_Main::fitColumns()
{
    // Until the grid is on screen it has no real width; the design widths stand.
    const int available = grid_->viewport()->width();
    if (!grid_->isVisible() || available <= 0 || list_.rows().columnCount() < 4)
        return;
    applyingWidths_ = true;
    const auto done = qScopeGuard([this] { applyingWidths_ = false; });
    if (!userSizedColumns_) {
        int design = 0;
        for (int w : DesignWidths)
            design += w;
        const double factor = qMin(1.0, double(available) / design);
        for (int c = 0; c < 3; ++c) {
            columnWidths_[c] = qRound(DesignWidths[c] * factor);
            grid_->setColumnWidth(c, columnWidths_[c]);
        }
    }
    // The title, the last visible column, takes the width that is left (never less than a
    // readable minimum; the grid scrolls then).
    int used = 0;
    for (int c = 0; c < 3; ++c)
        used += grid_->columnWidth(c);
    grid_->setColumnWidth(3, qMax(available - used, 150));
}

void TF_Main::applyColumnLayout()
{
    // Only number, kind, client and title are shown; the other columns feed the detail boxes.
    const auto fit = qScopeGuard([this] { fitColumns(); });
    applyingWidths_ = true;
    const auto done = qScopeGuard([this] { applyingWidths_ = false; });
    const int count = list_.rows().columnCount();
    for (int c = 0; c < count; ++c) {
        if (c < int(std::size(columnWidths_))) {
            grid_->setColumnHidden(c, false);
            grid_->setColumnWidth(c, columnWidths_[c]);
        } else {
            grid_->setColumnHidden(c, true);
        }
    }
}

QString TF_Main::currentProjectNumber() const
{
    return list_.currentText(QStringLiteral("ExecutionManagementNumber"));
}

QString TF_Main::currentProjectTitle() const
{
    return list_.currentText(QStringLiteral("ConstructionSubject"));
}

QString TF_Main::currentCompanyName() const
{
    return list_.currentText(QStringLiteral("CompanyName"));
}

void TF_Main::HyoushiShow()
{
    try {
        list_.refresh();
    } catch (const DbError &e) {
        prompter_.error(e.text());
    }
}

void TF_Main::showCurrentRow(int)
{
    const auto text = [this](const char *column) { return list_.currentText(QLatin1String(column)); };
    number_->setText(text("ExecutionManagementNumber"));
    emNumber_->setText(text("ExecutionManagementNumber"));
    kind_->setText(text("TargetEquipmentName"));
    client_->setText(text("ClientName"));
    subject_->setText(text("ConstructionSubject"));
    destination_->setText(text("DeliveryDestination"));
    agent_->setText(text("FieldAgent"));
    start_->setText(text("Start"));
    end_->setText(text("End"));
    m_biko->setPlainText(text("Biko").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    companyName_->setText(text("CompanyName"));
    missingDays_->clear();
    if (list_.rows().currentRow() >= 0 && db_.isOpen()) {
        try {
            const int missing = missingReportDays(db_, text("ExecutionManagementNumber"),
                                                  list_.rows().current(QStringLiteral("Start")).toDate(),
                                                  list_.rows().current(QStringLiteral("End")).toDate(),
                                                  Clock::today(), TF_NippouCalendar::loadSettings());
            missingDays_->setText(QStringLiteral("%1日").arg(missing));
        } catch (const DbError &) {
            // Only a count beside the details: the list itself reports database trouble.
        }
    }
}

void TF_Main::selectGridRow(int row)
{
    if (syncing_)
        return;
    syncing_ = true;
    QItemSelectionModel *sel = grid_->selectionModel();
    if (row < 0) {
        sel->clear();
    } else {
        const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0;
        sel->setCurrentIndex(list_.rows().index(row, column),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid_->scrollTo(list_.rows().index(row, column));
    }
    syncing_ = false;
}

void TF_Main::gridCurrentChanged(int row)
{
    if (syncing_ || row < 0)
        return;
    syncing_ = true;
    list_.rows().setCurrentRow(row);
    syncing_ = false;
}

void TF_Main::goBackTo(const QString &number)
{
    const int row = list_.rows().find(ColNumber, number);
    if (row >= 0)
        list_.rows().setCurrentRow(row);
}

bool TF_Main::databaseReady()
{
    if (db_.isOpen())
        return true;
    // Start-up has said why the database did not open; here the user learns what to change.
    const QString path = QDir::toNativeSeparators(db_.databaseName());
    QString hint;
    if (db_.driverName() == QLatin1String("QPSQL"))
        hint = QStringLiteral("サーバー %1 のデータベース %2 に接続できませんでした。接続先（環境変数 SITELOG_DB）と"
                              "パスワード（SITELOG_DB_PASSWORD、PGPASSWORD または ~/.pgpass）を確かめて、"
                              "プログラムを起動し直してください。")
                   .arg(db_.hostName(), db_.databaseName());
    else if (path.isEmpty())
        hint = QStringLiteral("データベースファイルの場所（環境変数 SITELOG_DB）を確かめて、プログラムを起動し直してください。");
    else if (!QFileInfo::exists(db_.databaseName()))
        hint = QStringLiteral("データベースファイル %1 がありません。環境変数 SITELOG_DB で正しいファイルを指定するか、"
                              "sitelog --init-db で新しく作成してから、プログラムを起動し直してください。")
                   .arg(path);
    else
        hint = QStringLiteral("データベースファイル %1 を開けませんでした。パスワード（環境変数 SITELOG_DB_PASSWORD）と"
                              "ファイル（環境変数 SITELOG_DB）を確かめて、プログラムを起動し直してください。")
                   .arg(path);
    prompter_.information(QStringLiteral("データベースに接続されていません。\n") + hint);
    return false;
}

void TF_Main::chk_ShowEndClick()
{
    list_.setShowFinished(showEnd_->isChecked());
    if (!databaseReady())
        return;
    // The project the user is on stays selected when it is still listed.
    const QString number = currentProjectNumber();
    HyoushiShow();
    if (!number.isEmpty())
        goBackTo(number);
}

namespace {
// Holds the grid and the detail boxes still while a child window works on the list.
class FreezeDisplay {
public:
    explicit FreezeDisplay(std::initializer_list<QWidget *> widgets) : widgets_(widgets)
    {
        for (QWidget *w : widgets_)
            w->setUpdatesEnabled(false);
    }
    ~FreezeDisplay()
    {
        for (QWidget *w : widgets_)
            w->setUpdatesEnabled(true);
    }

private:
    QList<QWidget *> widgets_;
};
} // namespace

void TF_Main::bt_KojiNewClick()
{
    if (!databaseReady())
        return;
    Tf_KojiNew form(db_, prompter_, list_, this);
    form.exec();
}

void TF_Main::bt_KojiEditClick()
{
    if (!databaseReady())
        return;
    if (list_.rows().isEmpty()) {
        prompter_.information(QStringLiteral("修正できる工事データはありません"));
        return;
    }
    const QString number = currentProjectNumber();
    {
        FreezeDisplay freeze({grid_, rightPanel_});
        TF_KojiEdit form(db_, prompter_, list_, this);
        form.exec();
        goBackTo(number);
    }
}

void TF_Main::bt_KojiSELECTClick()
{
    if (!databaseReady())
        return;
    if (list_.rows().isEmpty()) {
        prompter_.information(QStringLiteral("現場データはありません"));
        return;
    }
    const QString number = currentProjectNumber();
    {
        FreezeDisplay freeze({grid_, rightPanel_});
        TF_NikkeiItiran reports(db_, prompter_, number, currentProjectTitle(), currentCompanyName(), this);
        reports.exec();
        if (reports.projectGone())
            HyoushiShow();
        else
            goBackTo(number);
    }
}

void TF_Main::bt_LaborCostClick()
{
    if (!databaseReady())
        return;
    TF_RoumuSUM summary(db_, prompter_, this);
    summary.exec();
}

void TF_Main::bt_LaborDuplicationClick()
{
    if (!databaseReady())
        return;
    // An entry of the result list opens its report in the editor.
    const auto openReport = [this](const QString &projectNumber, int nikkeiId) {
        QString company;
        try {
            const QStringList columns = projectListColumns();
            const qsizetype numberAt = columns.indexOf(ColNumber);
            const qsizetype companyAt = columns.indexOf(QStringLiteral("CompanyName"));
            for (const QVariantList &row : ::HyoushiShow(db_, true))
                if (row.value(numberAt).toString() == projectNumber)
                    company = row.value(companyAt).toString();
        } catch (const DbError &) {
            // The editor then names its first page "自社労務", as for a project without a company.
        }
        openReportInEditor(db_, prompter_, projectNumber, nikkeiId, company, this);
    };
    TF_Repetition check(db_, prompter_, this, openReport);
    check.exec();
}

void TF_Main::bt_KojiDleteClick()
{
    if (!databaseReady())
        return;
    // One Enter must never delete a project with all its reports: the question defaults to No and
    // names the project it would delete.
    QString detail = currentProjectNumber().isEmpty()
                         ? QString()
                         : QStringLiteral("削除する工事：%1　%2\nこの工事の日報もすべて削除されます。")
                               .arg(currentProjectNumber(), currentProjectTitle());
    if (!detail.isEmpty()) {
        int photos = 0;
        try {
            photos = countProjectPhotos(db_, currentProjectNumber());
        } catch (const DbError &) {
            // The question goes without the number; the deletion itself reports a failing database.
        }
        if (photos > 0)
            detail += QStringLiteral("\n写真 %1 枚も削除されます。").arg(photos);
    }
    if (!prompter_.deleteQuestion(QStringLiteral("選択されたデータは二度と戻りません。本当に削除していいですか?"),
                                   QStringLiteral("工事削除"), detail)) {
        prompter_.information(QStringLiteral("削除は取り消しました。"));
        return;
    }
    const QString number = currentProjectNumber();
    if (number.isEmpty()) {
        prompter_.information(QStringLiteral("削除対象工事を選択して下さい。"));
        return;
    }
    bool found = false;
    try {
        found = HyoushiDeleteCount(db_, number);
    } catch (const DbError &e) {
        // The failed lookup has no row to name after the line break. Whether the project is there
        // is not known: nothing more is said, and the list is not read again on a failing database.
        prompter_.failure(dbInvalidMessage() + QLatin1Char('\n'), e);
        return;
    }
    if (!found) {
        prompter_.information(QStringLiteral("削除対象工事は存在しません。"));
        // Another copy may have deleted it: show what the database holds now.
        HyoushiShow();
        return;
    }
    try {
        if (!HyoushiDelete(db_, number)) {
            prompter_.information(projectGoneMessage(number));
            HyoushiShow();
            return;
        }
    } catch (const DbError &e) {
        // Nothing was deleted: stay on the project, which is still listed.
        prompter_.failure(dbInvalidMessage() + QLatin1Char('\n'), e);
        try {
            list_.refreshKeeping(number);
        } catch (const DbError &e2) {
            prompter_.error(e2.text());
        }
        return;
    }
    HyoushiShow();
}

void TF_Main::bt_CloseClick()
{
    close();
}

void TF_Main::bt_NippouSearchClick()
{
    if (!databaseReady())
        return;
    TF_NippouSearch search(db_, prompter_, currentProjectNumber(), currentProjectTitle(), this);
    search.exec();
    goBackTo(currentProjectNumber());
}

void TF_Main::e_FilterChange()
{
    if (!e_Filter)
        return;
    const RecordSet &rows = list_.rows();
    const int columns[] = {rows.columnIndex(QStringLiteral("ExecutionManagementNumber")),
                           rows.columnIndex(QStringLiteral("ConstructionSubject")),
                           rows.columnIndex(QStringLiteral("ClientName")),
                           rows.columnIndex(QStringLiteral("FieldAgent"))};
    const QString filter = e_Filter->text();
    int firstShown = -1;
    for (int r = 0; r < rows.count(); ++r) {
        QStringList texts;
        for (int c : columns)
            if (c >= 0)
                texts << RecordSet::displayText(rows.value(r, c));
        const bool shown = matchesFilter(texts, filter);
        grid_->setRowHidden(r, !shown);
        if (shown && firstShown < 0)
            firstShown = r;
    }
    const int current = rows.currentRow();
    if (firstShown >= 0 && (current < 0 || grid_->isRowHidden(current)))
        list_.rows().setCurrentRow(firstShown);
}
