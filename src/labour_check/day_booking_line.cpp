#include "labour_check/day_booking_line.h"

#include "common/number_text.h"
#include "common/str_col_grid.h"
#include "db/db.h"
#include "labour_check/day_bookings_store.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

DayBookingLine::DayBookingLine(QSqlDatabase db, DetailFamily family, TStrColGrid *grid, QComboBox *vendor,
                               QComboBox *laborer, std::function<BookingContext()> context,
                               std::function<bool(int row)> filled, QWidget *parent)
    : QWidget(parent),
      m_db(std::move(db)),
      m_family(family),
      m_grid(grid),
      m_vendor(vendor),
      m_laborer(laborer),
      m_context(std::move(context)),
      m_filled(std::move(filled))
{
    setObjectName(family == DetailFamily::Mrk ? QStringLiteral("pl_MRK_DayBookings")
                                              : QStringLiteral("pl_Outsourcing_DayBookings"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 4, 0, 0);
    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("lb_DayBookings"));
    m_line->setAccessibleName(QStringLiteral("本日の他工事"));
    m_line->setWordWrap(true);
    m_line->setTextFormat(Qt::PlainText);
    m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The legend: a box in the marks' colour and what it means.
    m_legend = new QWidget(this);
    m_legend->setObjectName(QStringLiteral("pl_OverLimitLegend"));
    auto *legendRow = new QHBoxLayout(m_legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    auto *swatch = new QLabel(m_legend);
    swatch->setFixedSize(24, 14);
    swatch->setFrameShape(QFrame::Box);
    swatch->setAutoFillBackground(true);
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, overLimitColor());
    swatch->setPalette(pal);
    auto *legendText = new QLabel(
        QStringLiteral("他の日報と合わせて就業時間が1日%1時間を超える作業員").arg(DayHourLimit), m_legend);
    legendText->setObjectName(QStringLiteral("lb_OverLimitLegend"));
    legendText->setWordWrap(true);
    swatch->setAccessibleName(legendText->text());
    legendRow->addWidget(swatch, 0, Qt::AlignTop);
    legendRow->addWidget(legendText, 1);
    m_legend->setVisible(false);
    v->addWidget(m_line);
    v->addWidget(m_legend);

    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(IdleDelay);
    connect(m_idle, &QTimer::timeout, this, [this] { lookUp(); });
    auto typed = [this] {
        // A new name is being typed: whatever the line said about the last entry is done with.
        m_entryResult = false;
        m_idle->start();
    };
    if (m_vendor)
        connect(m_vendor, &QComboBox::editTextChanged, this, typed);
    connect(m_laborer, &QComboBox::editTextChanged, this, typed);
    // The panel copies a row with its boxes' signals held back: the row change starts the lookup.
    connect(m_grid, &TStrColGrid::currentRowChanged, m_idle, qOverload<>(&QTimer::start));

    // Rows added, moved, pasted, deleted or loaded: the marks follow once the change is complete.
    m_gridChanged = new QTimer(this);
    m_gridChanged->setSingleShot(true);
    m_gridChanged->setInterval(0);
    connect(m_gridChanged, &QTimer::timeout, this, [this] { refreshMarks(); });
    auto changed = [this] {
        if (!m_applying)
            m_gridChanged->start();
    };
    QAbstractItemModel *model = m_grid->model();
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
}

QColor DayBookingLine::overLimitColor()
{
    return QColor(0xFF, 0xC8, 0xC8);  // light red: seen beside the blue times and the selection colour
}

LabourWorker DayBookingLine::panelWorker() const
{
    LabourWorker w;
    w.kind = m_family == DetailFamily::Mrk ? LabourKind::OwnCompany : LabourKind::Subcontracted;
    w.laborer = m_laborer->currentText();
    if (m_vendor)
        w.vendor = m_vendor->currentText();
    return w;
}

LabourWorker DayBookingLine::rowWorker(int row) const
{
    const std::vector<ReportLabourRow> rows = reportLabourRows(m_family, {m_grid->rowTexts(row)});
    return rows.empty() ? LabourWorker{} : rows.front().worker;
}

double DayBookingLine::rowHours(int row) const
{
    const std::vector<ReportLabourRow> rows = reportLabourRows(m_family, {m_grid->rowTexts(row)});
    return rows.empty() ? 0 : rows.front().hours;
}

void DayBookingLine::setLine(const QString &text, bool entryResult)
{
    m_line->setText(text);
    m_entryResult = entryResult;
}

QString DayBookingLine::lineText() const
{
    return m_line->text();
}

bool DayBookingLine::legendShown() const
{
    return !m_legend->isHidden();
}

void DayBookingLine::dayChanged()
{
    m_entryResult = false;
    m_idle->start();
    m_gridChanged->start();
}

void DayBookingLine::lookUpNow()
{
    if (m_idle->isActive()) {
        m_idle->stop();
        lookUp();
    }
    if (m_gridChanged->isActive()) {
        m_gridChanged->stop();
        refreshMarks();
    }
}

QString DayBookingLine::dayText(const LabourWorker &w) const
{
    const BookingContext ctx = m_context();
    WorkerDay day{w, 0, {}};
    for (int r = TStrColGrid::fixedRows; r < m_grid->rowCount(); ++r)
        if (m_filled(r) && rowWorker(r).sameAs(w))
            day.reportHours += rowHours(r);
    try {
        day.elsewhere = bookingsElsewhere(m_db, w, ctx.day, ctx.reportId);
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
        if (!m_entryResult)
            setLine(QString(), false);
        return;
    }
    // The other reports, and the day's total when the rows already in the list take it over.
    setLine(dayText(w), false);
}

void DayBookingLine::entryWritten(int row)
{
    m_idle->stop();
    setLine(dayText(rowWorker(row)), true);
    m_gridChanged->stop();
    refreshMarks();
}

void DayBookingLine::refreshMarks()
{
    const BookingContext ctx = m_context();
    std::vector<ReportLabourRow> rows;
    std::vector<int> rowNumbers;
    for (int r = TStrColGrid::fixedRows; r < m_grid->rowCount(); ++r) {
        if (!m_filled(r))
            continue;
        rows.push_back({rowWorker(r), rowHours(r)});
        rowNumbers.push_back(r);
    }
    std::vector<WorkerDay> over;
    try {
        over = workersOverLimit(m_db, ctx.day, ctx.reportId, rows);
    } catch (const DbError &) {
        return;  // the marks stay as they were; the save asks again
    }
    QSet<int> marked;
    for (size_t i = 0; i < rows.size(); ++i)
        for (const WorkerDay &d : over)
            if (d.worker.sameAs(rows[i].worker))
                marked.insert(rowNumbers[i]);

    m_applying = true;
    const QColor plain = m_grid->color();
    for (int r : std::as_const(m_marked))
        if (!marked.contains(r) && r < m_grid->rowCount())
            for (int c = 0; c < m_grid->colCount(); ++c)
                m_grid->SetCellColors(c, r, plain);
    for (int r : std::as_const(marked))
        if (!m_marked.contains(r))
            for (int c = 0; c < m_grid->colCount(); ++c)
                m_grid->SetCellColors(c, r, overLimitColor());
    m_applying = false;
    m_marked = marked;
    m_legend->setVisible(!m_marked.isEmpty());
}
