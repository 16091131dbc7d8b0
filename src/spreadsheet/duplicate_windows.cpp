#include "common/clock.h"
#include "spreadsheet/duplicate_windows.h"

#include "db/db.h"
#include "common/date_helpers.h"
#include "common/grid_routines.h"
#include "common/number_text.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "spreadsheet/duplicate_store.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// TF_RepetitionData

TF_RepetitionData::TF_RepetitionData(QSqlDatabase db, Prompter &prompter, const QDate &start,
                                     const QDate &end, QWidget *parent)
    : QDialog(parent), m_db(std::move(db)), m_prompter(prompter), m_start(start), m_end(end)
{
    setObjectName(QStringLiteral("F_RepetitionData"));
    setWindowTitle(QStringLiteral("労務重複データ"));

    scg_Duplicates = new TStrColGrid(this);
    scg_Duplicates->setObjectName(QStringLiteral("scg_Duplicates"));
    scg_Duplicates->setAccessibleName(QStringLiteral("労務重複データ"));
    scg_Duplicates->setColCount(5);
    scg_Duplicates->setRowCount(5);  // the title row and four empty rows
    scg_Duplicates->setEditing(false);
    scg_Duplicates->setCurrentCell(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scg_Duplicates);

    // A list to read at full size: maximised, with the button to restore it.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    maximizeFillingScreen(this, parent);
}

void TF_RepetitionData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The search runs once, when the list is first shown; a window-system show (restoring from
    // the task bar) is no new search.
    if (event->spontaneous() || m_searched)
        return;
    m_searched = true;
    FormShow();
}

void TF_RepetitionData::FormShow()
{
    TStrColGrid *g = scg_Duplicates;
    g->setColCount(5);
    g->setCell(0, 0, QStringLiteral("記入年月日"));
    g->setCell(1, 0, QStringLiteral("工 事 番 号"));
    g->setCell(2, 0, QStringLiteral("会　社　名"));
    g->setCell(3, 0, QStringLiteral("氏　　  名"));
    g->setCell(4, 0, QStringLiteral("就 業 時 間"));
    m_r = 1;

    try {
        searchDuplicateLabour(m_db, m_start, m_end,
                              [this](const DuplicateEntry &e) { addEntry(e); });
    } catch (const DbError &e) {
        // The search stops here; what was found so far stays in the list.
        AutoSizeColumnSG(g, 100);
        m_prompter.error(e.text());
        return;
    }

    AutoSizeColumnSG(g, 100);
    m_prompter.information(QStringLiteral("検索は終了しました。"));
}

void TF_RepetitionData::addEntry(const DuplicateEntry &entry)
{
    TStrColGrid *g = scg_Duplicates;
    g->setCell(0, m_r, entry.date.toString(QStringLiteral("yyyy/MM/dd")));
    g->setCell(1, m_r, entry.project);
    g->setCell(2, m_r, entry.company);
    g->setCell(3, m_r, entry.laborer);
    g->setCell(4, m_r, plainNumber(entry.hours));

    // Advance: keep one empty row below the entries and make it the current row.
    if (g->row() == g->rowCount() - 1)
        g->setRowCount(g->rowCount() + 1);
    g->setCurrentCell(g->col(), g->row() + 1);
    ++m_r;
}

// ---------------------------------------------------------------------------------------------
// TF_Repetition

TF_Repetition::TF_Repetition(QSqlDatabase db, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_db(std::move(db)), m_prompter(prompter), m_hider(this)
{
    setObjectName(QStringLiteral("F_Repetition"));
    setWindowTitle(QStringLiteral("労務重複データ確認"));

    bv_period = new QFrame(this);
    bv_period->setObjectName(QStringLiteral("bv_period"));
    bv_period->setFrameShape(QFrame::Box);
    bv_period->setFrameShadow(QFrame::Sunken);

    auto makeDateEdit = [this](const char *name, const QString &accessibleName) {
        auto *edit = new QDateEdit(bv_period);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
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

    bt_duplication = new QPushButton(QStringLiteral("重複ﾃﾞｰﾀ抽出"), this);
    bt_duplication->setObjectName(QStringLiteral("bt_duplication"));
    bt_close = new QPushButton(QStringLiteral("閉じる"), this);
    bt_close->setObjectName(QStringLiteral("bt_close"));
    // No default button: Enter in a date box does not start a search or close the window.
    for (QPushButton *b : {bt_duplication, bt_close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(120);
    }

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

    FormCreate();

    // Fixed size, centred on the screen.
    setFixedSize(sizeHint());
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TF_Repetition::FormCreate()
{
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    dtp_duplicationStart->setDate(QDate(today.year(), today.month(), 1));
    dtp_duplicationEnd->setDate(Last_Day(now, m_prompter).date());
}

int TF_Repetition::exec()
{
    return m_hider.exec();
}

void TF_Repetition::bt_duplicationClick()
{
    m_hider.runHidden([this] { showResults(); });
}

void TF_Repetition::showResults()
{
    TF_RepetitionData data(m_db, m_prompter, dtp_duplicationStart->date(),
                           dtp_duplicationEnd->date(), parentWidget());
    data.exec();
}

void TF_Repetition::bt_closeClick()
{
    close();
}
