/*
 * Builds the two dialogs of the work-type quantity list. TF_NippouRuikeiSelect asks for a month,
 * turns it into the last day of that month and, on OK, opens a TF_KousyuPrint for that closing
 * date before closing itself. TF_KousyuPrint shows a titled but empty grid from construction on.
 * It reads the list from the database once, in FormShow (which exec calls), turns it into a
 * SummaryTable and shows that table and its notices; it refuses to open when the read throws. Its
 * two export buttons write the same stored table, so an export holds what the grid shows.
 */
#include "summaries/work_type_windows.h"

#include "common/clock.h"
#include "common/date_edit.h"
#include "common/date_helpers.h"
#include "common/grid_routines.h"
#include "common/prompter.h"
#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "summaries/summary_progress.h"
#include "summaries/summary_grid.h"
#include "summaries/summary_output.h"
#include "summaries/summary_store.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// TF_KousyuPrint

TF_KousyuPrint::TF_KousyuPrint(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                               const QString &projectTitle, const QDate &closingDate, QWidget *parent)
    : QDialog(parent), db_(std::move(db)), prompter_(prompter), projectNumber_(projectNumber),
      projectTitle_(projectTitle), closingDate_(closingDate)
{
    setObjectName(QStringLiteral("F_KousyuPrint"));
    setWindowTitle(QStringLiteral("工種別一覧印刷"));
    // Unlike the date dialog, this window keeps the usual title bar buttons, maximize included,
    // because it opens maximized over the screen.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    pn_Title = new QLabel(QStringLiteral("工種別一覧印刷"), this);
    pn_Title->setObjectName(QStringLiteral("pn_Title"));
    pn_Title->setFont(QFont(QStringLiteral("IPAexMincho"), 24));
    pn_Title->setAlignment(Qt::AlignCenter);
    pn_Title->setMargin(8);

    pc_Detail = new QTabWidget(this);
    pc_Detail->setObjectName(QStringLiteral("pc_Detail"));
    SG_KousyuBETU = new TStrColGrid(pc_Detail);
    SG_KousyuBETU->setObjectName(QStringLiteral("SG_KousyuBETU"));
    SG_KousyuBETU->setAccessibleName(QStringLiteral("工種別一覧"));
    // Five columns for the five titles; five rows are the title row plus the four data rows that
    // padTo(4) below creates.
    SG_KousyuBETU->setColCount(5);
    SG_KousyuBETU->setRowCount(5);
    SG_KousyuBETU->setEditing(false);
    SG_KousyuBETU->setRowSelect(true);
    SG_KousyuBETU->setDefaultRowHeight(24);
    SG_KousyuBETU->setFocusCellColor(QColor(0, 255, 255));  // aqua
    SG_KousyuBETU->setCurrentCell(0, 1);
    leaveListWithTab(SG_KousyuBETU);
    pc_Detail->addTab(SG_KousyuBETU, QStringLiteral("詳　細"));

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pn_Bottom"));
    auto *buttons = new QHBoxLayout(bottom);
    auto button = [bottom](const char *name, const QString &caption) {
        return windowButton(name, caption, bottom, QSize(140, 36));
    };
    bt_ExcelOut = button("bt_ExcelOut", QStringLiteral("エクセルへ出力"));
    bt_PDFOut = button("bt_PDFOut", QStringLiteral("PDFへ出力"));
    bt_Close = button("bt_Close", QStringLiteral("閉じる"));
    buttons->addWidget(bt_ExcelOut);
    buttons->addWidget(bt_PDFOut);
    buttons->addStretch(1);
    buttons->addWidget(bt_Close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pn_Title);
    layout->addWidget(pc_Detail, 1);
    layout->addWidget(bottom);

    giveShortcut(bt_ExcelOut, keys::exportXlsx());
    giveShortcut(bt_PDFOut, keys::exportPdf());
    giveShortcut(bt_Close, keys::close());
    enterPressesButtons();
    connect(bt_ExcelOut, &QPushButton::clicked, this, [this] { bt_ExcelOutClick(); });
    connect(bt_PDFOut, &QPushButton::clicked, this, [this] { bt_PDFOutClick(); });
    connect(bt_Close, &QPushButton::clicked, this, [this] { bt_CloseClick(); });

    // The titles before anything is read, so the window never shows a grid without them.
    summary_.table.titles = workTypeTitles();
    // Four data rows make the table match the grid's five rows, so the first showSummary does not
    // change the grid's shape.
    summary_.padTo(4);
    showSummary(SG_KousyuBETU, summary_);

    maximizeFillingScreen(this, parent);
    SG_KousyuBETU->setFocus();
}

bool TF_KousyuPrint::FormShow()
{
    // Calling FormShow again reads nothing and repeats the first outcome: false after a failed
    // read, true after a good one.
    if (filled_)
        return !fillFailed_;
    // Set before the read, so a read that throws is not tried again; fillFailed_ records that
    // failure for later calls.
    filled_ = true;
    WorkTypeList list;
    try {
        // Only DbError is caught here; the error text goes to the prompter and the caller gets
        // false.
        list = readWorkTypeList(db_, projectNumber_, closingDate_);
    } catch (const DbError &e) {
        fillFailed_ = true;
        prompter_.error(e.text());
        return false;
    }
    // Replaces the padded placeholder table as a whole, styles and notices included.
    summary_ = workTypeTable(list);
    showSummary(SG_KousyuBETU, summary_);
    // Notices come after the grid is updated, so each message appears over the filled list, in the
    // order the filling produced them.
    for (const QString &notice : summary_.notices)
        prompter_.information(notice);
    // A list that stopped early keeps the widths the columns already had.
    if (summary_.complete)
        AutoSizeColumnSG(SG_KousyuBETU, 100);
    return true;
}

int TF_KousyuPrint::exec()
{
    // A failed fill has already shown its error, so the window is not opened and the caller sees
    // Rejected.
    if (!FormShow())
        return Rejected;
    return QDialog::exec();
}

void TF_KousyuPrint::bt_ExcelOutClick()
{
    exportList(Format::Xlsx);
}

void TF_KousyuPrint::bt_PDFOutClick()
{
    exportList(Format::Pdf);
}

void TF_KousyuPrint::bt_CloseClick()
{
    close();
}

void TF_KousyuPrint::exportList(Format format)
{
    // The one flag picks both the export format and, inside the lambda, the writer that matches
    // it.
    const bool pdf = format == Format::Pdf;
    exportListFile(this, prompter_, pdf ? ExportFormat::Pdf : ExportFormat::Xlsx, workTypeFileName(),
                   [&](const QString &path, QString *error) {
                       // The list as the grid shows it, with the project's title and today's date.
                       const WorkTypeReport report{projectTitle_, summary_.table, Clock::today(), closingDate_};
                       return pdf ? writeWorkTypePdf(report, path, error) : writeWorkTypeXlsx(report, path, error);
                   });
}

// ---------------------------------------------------------------------------------------------
// TF_NippouRuikeiSelect

TF_NippouRuikeiSelect::TF_NippouRuikeiSelect(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                                             const QString &projectTitle, QWidget *parent)
    : QDialog(parent), db_(std::move(db)), prompter_(prompter), projectNumber_(projectNumber),
      projectTitle_(projectTitle)
{
    setObjectName(QStringLiteral("F_NippouRuikeiSelect"));
    setWindowTitle(QStringLiteral("出力期間"));
    // A title bar without buttons: the dialog is left with OK or キャンセル (or Escape).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    dt_OutPut = new DateEdit(this);
    dt_OutPut->setObjectName(QStringLiteral("dt_OutPut"));
    lb_OutPut = buddyLabel(QStringLiteral("出力締切月"), dt_OutPut, this);
    lb_OutPut->setObjectName(QStringLiteral("lb_OutPut"));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // OK is the default button and キャンセル is not auto-default, so Enter confirms the month instead
    // of cancelling.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(lb_OutPut);
    dateRow->addWidget(dt_OutPut, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dateRow);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    giveShortcut(OKBtn, keys::confirm());
    nameKeyInTooltip(CancelBtn, keys::cancel());
    enterPressesButtons();
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Runs after the widgets exist, because it writes the starting date into dt_OutPut.
    FormCreate();

    // The dialog is at least 300 pixels wide and cannot be resized; it is centred on the parent's
    // screen, or on the primary screen when there is no parent.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TF_NippouRuikeiSelect::FormCreate()
{
    dt_OutPut->setDate(lastDayOfMonthTold(Clock::now(), prompter_));
}

QDate TF_NippouRuikeiSelect::closingDate() const
{
    // The chosen date is turned into a midnight date-time and passed through the same helper as
    // the starting date, so the result is the last day of that month.
    return lastDayOfMonthTold(QDateTime(dt_OutPut->date(), QTime(0, 0)), prompter_);
}

void TF_NippouRuikeiSelect::OKBtnClick()
{
    {
        // The list gets this dialog's parent rather than this dialog as its parent; the braces
        // destroy it once its modal exec returns, before this dialog is accepted.
        TF_KousyuPrint list(db_, prompter_, projectNumber_, projectTitle_, closingDate(), parentWidget());
        list.exec();
    }
    // The dialog is accepted however the list window ended, even when its fill failed and it never
    // opened.
    accept();
}
