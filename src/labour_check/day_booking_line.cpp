#include "labour_check/day_booking_line.h"

#include "common/number_text.h"
#include "common/str_col_grid.h"
#include "db/db.h"
#include "labour_check/day_bookings_store.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

DayBookingLine::DayBookingLine(QSqlDatabase db, DetailFamily family, TStrColGrid *grid, QComboBox *vendor,
                               QComboBox *laborer, std::function<BookingContext()> context,
                               std::function<bool(int row)> filled, QWidget *parent)
    : QWidget(parent),
      db_(std::move(db)),
      family_(family),
      grid_(grid),
      vendor_(vendor),
      laborer_(laborer),
      context_(std::move(context)),
      filled_(std::move(filled))
{
    setObjectName(family == DetailFamily::Mrk ? QStringLiteral("pl_MRK_DayBookings")
                                              : QStringLiteral("pl_Outsourcing_DayBookings"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 4, 0, 0);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("lb_DayBookings"));
    line_->setAccessibleName(QStringLiteral("本日の他工事"));
    line_->setWordWrap(true);
    line_->setTextFormat(Qt::PlainText);
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The legend: a box in the marks' colour and what it means.
    legend_ = new QWidget(this);
    legend_->setObjectName(QStringLiteral("pl_OverLimitLegend"));
    auto *legendRow = new QHBoxLayout(legend_);
    legendRow->setContentsMargins(0, 0, 0, 0);
    auto *swatch = new QLabel(legend_);
    swatch->setFixedSize(24, 14);
    swatch->setFrameShape(QFrame::Box);
    swatch->setAutoFillBackground(true);
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, overLimitColor());
    swatch->setPalette(pal);
    auto *legendText = new QLabel(
        QStringLiteral("他の日報と合わせて就業時間が1日%1時間を超える作業員").arg(DayHourLimit), legend_);
    legendText->setObjectName(QStringLiteral("lb_OverLimitLegend"));
    legendText->setWordWrap(true);
    swatch->setAccessibleName(legendText->text());
    legendRow->addWidget(swatch, 0, Qt::AlignTop);
    legendRow->addWidget(legendText, 1);
    legend_->setVisible(false);
    v->addWidget(line_);
    v->addWidget(legend_);

    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setInterval(IdleDelay);
    connect(idle_, &QTimer::timeout, this, [this] { lookUp(); });
    auto typed = [this] {
        // A new name is being typed: whatever the line said about the last entry is done with.
        entryResult_ = false;
        idle_->start();
    };
    if (vendor_)
        connect(vendor_, &QComboBox::editTextChanged, this, typed);
    connect(laborer_, &QComboBox::editTextChanged, this, typed);
    // The panel copies a row with its boxes' signals held back: the row change starts the lookup.
    connect(grid_, &TStrColGrid::currentRowChanged, idle_, qOverload<>(&QTimer::start));

    // The marks are painted over the rows as they are drawn, tinting the cell and keeping its text
    // readable (multiplied: white becomes the marks' colour, dark text stays dark). They are no
    // cell parameters of the grid: those would be looked up one by one for every cell of a long
    // list, and a column's own look (hours right-aligned) is a parameter that a cell's colour
    // would change for the whole column.
    paintedGrid_ = grid_;
    grid_->OnDrawCell = [this](TStrColGrid &, QPainter &painter, int, int row, const QRect &rect) {
        if (!marked_.contains(row))
            return;
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(rect, overLimitColor());
        painter.restore();
    };

    // Rows added, moved, pasted, deleted or loaded: the marks follow once the change is complete.
    gridChanged_ = new QTimer(this);
    gridChanged_->setSingleShot(true);
    gridChanged_->setInterval(0);
    connect(gridChanged_, &QTimer::timeout, this, [this] { refreshMarks(); });
    auto changed = [this] { gridChanged_->start(); };
    QAbstractItemModel *model = grid_->model();
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
}

DayBookingLine::~DayBookingLine()
{
    // The grid may outlive the line (both belong to the editor's page).
    if (paintedGrid_)
        paintedGrid_->OnDrawCell = nullptr;
}

QColor DayBookingLine::overLimitColor()
{
    return QColor(0xFF, 0xC8, 0xC8);  // light red: seen beside the blue times and the selection colour
}

LabourWorker DayBookingLine::panelWorker() const
{
    LabourWorker w;
    w.kind = family_ == DetailFamily::Mrk ? LabourKind::OwnCompany : LabourKind::Subcontracted;
    w.laborer = laborer_->currentText();
    if (vendor_)
        w.vendor = vendor_->currentText();
    return w;
}

ReportLabourRow DayBookingLine::rowEntry(int row) const
{
    const std::vector<ReportLabourRow> rows = reportLabourRows(family_, {grid_->rowTexts(row)});
    return rows.empty() ? ReportLabourRow{} : rows.front();
}

void DayBookingLine::setLine(const QString &text, bool entryResult)
{
    line_->setText(text);
    entryResult_ = entryResult;
}

QString DayBookingLine::lineText() const
{
    return line_->text();
}

bool DayBookingLine::legendShown() const
{
    return !legend_->isHidden();
}

void DayBookingLine::dayChanged()
{
    entryResult_ = false;
    idle_->start();
    gridChanged_->start();
}

void DayBookingLine::lookUpNow()
{
    if (idle_->isActive()) {
        idle_->stop();
        lookUp();
    }
    if (gridChanged_->isActive()) {
        gridChanged_->stop();
        refreshMarks();
    }
}

QString DayBookingLine::dayText(const LabourWorker &w) const
{
    const BookingContext ctx = context_();
    WorkerDay day{w, 0, {}};
    for (int r = TStrColGrid::fixedRows; r < grid_->rowCount(); ++r) {
        if (!filled_(r))
            continue;
        const ReportLabourRow entry = rowEntry(r);
        if (entry.worker.sameAs(w))
            day.reportHours += entry.hours;
    }
    try {
        day.elsewhere = bookingsElsewhere(db_, w, ctx.day, ctx.reportId);
    } catch (const DbError &) {
        return QStringLiteral("本日の他工事を読めませんでした（データベースのエラー）。");
    }
    QString text = otherWorkLine(day.elsewhere);
    if (day.overLimit()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n");
        text += QStringLiteral("%1: 本日計 %2時間。1日%3時間を超えています。")
                    .arg(w.caption(), formatHours(day.total()))
                    .arg(DayHourLimit);
    }
    return text;
}

void DayBookingLine::lookUp()
{
    const LabourWorker w = panelWorker();
    const bool named = !w.laborer.isEmpty() && (w.kind == LabourKind::OwnCompany || !w.vendor.isEmpty());
    if (!named) {
        // An empty row after "追　加": the line keeps what it said about that entry.
        if (!entryResult_)
            setLine(QString(), false);
        return;
    }
    // The other reports, and the day's total when the rows already in the list take it over.
    setLine(dayText(w), false);
}

void DayBookingLine::entryWritten(int row)
{
    idle_->stop();
    setLine(dayText(rowEntry(row).worker), true);
    gridChanged_->stop();
    refreshMarks();
}

void DayBookingLine::refreshMarks()
{
    const BookingContext ctx = context_();
    // Every filled row read once; the rows are then matched with the workers over the limit by
    // their key, so a long list costs as many steps as it has rows.
    QVector<QStringList> texts;
    std::vector<int> rowNumbers;
    for (int r = TStrColGrid::fixedRows; r < grid_->rowCount(); ++r) {
        if (!filled_(r))
            continue;
        texts << grid_->rowTexts(r);
        rowNumbers.push_back(r);
    }
    const std::vector<ReportLabourRow> rows = reportLabourRows(family_, texts);
    std::vector<WorkerDay> over;
    try {
        over = workersOverLimit(db_, ctx.day, ctx.reportId, rows);
    } catch (const DbError &) {
        return;  // the marks stay as they were; the save asks again
    }
    QSet<QString> overKeys;
    for (const WorkerDay &d : over)
        overKeys.insert(d.worker.dayKey());
    QSet<int> marked;
    for (size_t i = 0; i < rows.size(); ++i)
        if (overKeys.contains(rows[i].worker.dayKey()))
            marked.insert(rowNumbers[i]);

    if (marked != marked_) {
        marked_ = marked;
        grid_->viewport()->update();
    }
    legend_->setVisible(!marked_.isEmpty());
}
