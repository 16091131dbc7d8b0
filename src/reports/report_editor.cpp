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
#include "reports/detail_row_store.h"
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

// ---- TF_Nippou

TF_Nippou::TF_Nippou(QSqlDatabase db, Prompter &prompter, ReportList &list, const QString &companyName,
                     QWidget *parent)
    : QDialog(parent),
      db_(std::move(db)),
      prompter_(prompter),
      list_(list),
      companyName_(companyName),
      iconFolder_(defaultWeatherIconFolder())
{
    setObjectName(QStringLiteral("F_Nippou"));
    setWindowTitle(QStringLiteral("工事日報入力"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    buildWindow();
    connectControls();
    maximizeFillingScreen(this, parent);
}

TF_Nippou::~TF_Nippou()
{
    // The boxes are destroyed after this window's own part: a box that loses the focus then
    // says its editing finished, and nothing of this window may answer any more.
    for (QWidget *w : findChildren<QWidget *>())
        disconnect(w, nullptr, this, nullptr);
}

void TF_Nippou::connectControls()
{
    // Enter moves to the next field, except in the memos and the grids (which take it themselves)
    // and on the panels' "追　加", which it presses.
    auto *enter = new EnterMovesFocus(this);
    for (DetailEditPanel *panel : {pl_MRK, pl_Outsourcing})
        enter->exclude(panel->lastControl());

    connect(Dtp_WorkingDate, &QDateEdit::dateChanged, this, [this] {
        if (!loading_)
            Dtp_WorkingDateChange();
    });
    for (QTimeEdit *t : {tp_WorkingStart, tp_WorkingEnd, tp_OverWorkingStart, tp_OverWorkingEnd}) {
        // Checked when the user has finished with the picker, not at every typed digit (typing
        // 18 would otherwise complain about 1:00 on the way).
        connect(t, &QTimeEdit::timeChanged, this, [this, t] {
            if (!loading_)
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

QString TF_Nippou::nikkeiId() const
{
    return open_.nikkeiId != 0 ? QString::number(open_.nikkeiId) : QString();
}

TStrColGrid *TF_Nippou::grid(DetailFamily family) const
{
    for (int i = 0; i < 4; ++i)
        if (kFamilies[i] == family)
            return grids_[i];
    return nullptr;
}

DetailRowContext TF_Nippou::detailContext() const
{
    return {nikkeiId(), open_.projectNumber, Dtp_WorkingDate->date()};
}

// ---- showing and closing

void TF_Nippou::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The report is loaded when the window first appears and after every move; a resize, or the
    // window system showing the window again, never reloads it (that would throw away edits).
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TF_Nippou::closeEvent(QCloseEvent *event)
{
    // The title bar's close box asks like "終　了", so that nothing typed is lost unasked.
    if (closeConfirmed_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    bt_CloseClick();
}

void TF_Nippou::reject()
{
    // Escape too asks before the editor closes.
    if (closeConfirmed_)
        QDialog::reject();
    else
        bt_CloseClick();
}

void TF_Nippou::done(int result)
{
    if (!closingSignalled_) {
        closingSignalled_ = true;
        emit closing(nikkeiId());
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
    for (TStrColGrid *g : grids_)
        if (g == focusWidget()) {
            tGrid_ = g;
            return;
        }
}

void TF_Nippou::Copy1Click()
{
    if (tGrid_)
        copyDetailRows(tGrid_);
}

void TF_Nippou::Paste1Click()
{
    if (tGrid_)
        pasteIntoDetailGrid(tGrid_, prompter_);
}

void TF_Nippou::N1Click()
{
    if (tGrid_)
        tGrid_->setRowCount(tGrid_->rowCount() + 1);
}

void TF_Nippou::N2Click()
{
    if (!tGrid_)
        return;
    const QRect sel = tGrid_->selection();
    insRows(tGrid_, sel.top(), sel.bottom() - sel.top() + 1);
}

void TF_Nippou::N3Click()
{
    if (tGrid_)
        deleteSelectedGridRows(tGrid_);
}

void TF_Nippou::N4Click()
{
    // A detail list is emptied in one go and keeps its columns' look (right-aligned hours, blue times).
    if (tGrid_ && detailFamilyOfGrid(tGrid_))
        clearDetailGrid(tGrid_);
    else if (tGrid_)
        SGAllClear(tGrid_);
}

// ---- moving between days, adding, closing

bool TF_Nippou::moveDay(bool towardsStart)
{
    RecordSet &records = list_.records();
    // In the list's order 翌日 goes towards its start, 前日 towards its end.
    const QString noFurther = towardsStart ? QStringLiteral("翌日の方向には、これ以上日報はありません。")
                                           : QStringLiteral("前日の方向には、これ以上日報はありません。");
    // A new report left as shown was never stored: moving drops it and shows the list's report
    // it was added from.
    if (open_.isNew && finishTypedValues() && screenUnchanged()) {
        FormShow();
        return true;
    }
    if (towardsStart ? records.atStart() : records.atEnd()) {
        prompter_.information(QStringLiteral("データはありません。"));
        lb_SaveRecord->setText(noFurther);
        return false;
    }
    // The report on screen is saved quietly first, unless nothing changed since it was loaded or
    // saved (then there is nothing to write, and no commit to wait for); when the save fails the
    // report stays on screen, so nothing typed is lost.
    if (!finishTypedValues())
        return false;
    if (!screenUnchanged() && !Registration(true))
        return false;
    SGGridClear();
    const bool moved = towardsStart ? records.prior() : records.next();
    FormShow();
    pgc_ConstructionSitelog->setCurrentIndex(0);
    // On the list's last report the report is saved and shown again: the status line says why
    // the day did not change.
    if (!moved)
        lb_SaveRecord->setText(noFurther + QStringLiteral("　") + lb_SaveRecord->text());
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
    // A new report left as it was shown is no report yet: nothing to store for it.
    if (!(open_.isNew && screenUnchanged()) && !Registration(true))
        return false;
    // The new report is shown as it will be stored: its own quantity (0), no work type, and the
    // unit and cumulative figure of that. It is stored by its first save, not before.
    showNewReport(day);
    open_.acceptedDay = day;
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
    const Prompter::SaveAnswer answer = prompter_.saveQuestion(QStringLiteral("データを更新しますか？"));
    // キャンセル (or Escape on the question) goes back to the report with everything typed.
    if (answer == Prompter::SaveAnswer::Cancel)
        return;
    if (answer == Prompter::SaveAnswer::Yes) {
        if (!NikkeiCheckFlg())
            return;
        // A failed save keeps the window open with everything typed.
        if (!Registration(false))
            return;
    }
    closeConfirmed_ = true;
    QDialog::reject();
}

void TF_Nippou::bt_CopyClick()
{
    if (!prompter_.question(QStringLiteral("現在の日報に書き込みますか？"))) {
        if (!prompter_.question(QStringLiteral("日報を追加しますか？"))) {
            prompter_.information(QStringLiteral("取り消しました。"));
            return;
        }
        // When the checks refuse, no report is added and the copy goes into the report on screen.
        addReport();
    }
    TF_NippouCOPY copy(db_, prompter_, list_.projectNumber(), list_.sortOrder(),
                       [this](const CopiedReport &c) { pasteCopiedReport(c); }, this);
    copy.selectLatestOtherThan(open_.nikkeiId, Dtp_WorkingDate->date());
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
            cells[0] = nikkeiId();
            cells[2].clear();
        }
        showDetailRowsInGrid(g, list.family, rows, 1, DetailRowLook::Copied);
    }
    for (int i = 0; i < 4; ++i)
        fitDetailGrid(grids_[i], kFamilies[i]);
}

void TF_Nippou::bt_NippouPrintClick()
{
    // The printout reads the stored report: what the screen shows is stored first, when the user
    // agrees, so that the paper says what the screen says.
    if (!open_.isOpen())
        return;
    if (!finishTypedValues())
        return;
    if (!screenUnchanged()) {
        if (!prompter_.proceedQuestion(QStringLiteral("登録してから印刷しますか？")))
            return;
        if (!NikkeiCheckFlg() || !Registration(true))
            return;
    }
    DailyReportPrintInput input;
    input.projectNumber = open_.projectNumber;
    input.listProjectNumber = open_.projectNumber;
    input.reportId = open_.nikkeiId;
    input.workingDate = Dtp_WorkingDate->date();
    input.weather = C_Weather->currentText();
    input.ruikei = lb_RuikeiSUM->text();
    showDailyReportPreview(this, prompter_, db_, input);
    // The photo sheet is handed in after the daily report.
    if (const int photos = pg_Photos->count();
        photos > 0
        && prompter_.question(QStringLiteral("続けて写真帳（写真 %1 枚）を表示しますか？").arg(photos)))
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
        prompter_.information(QStringLiteral("始業時間または終業時間が不正です。"));
}

void TF_Nippou::tp_OverWorkingStartChange()
{
    if (tp_WorkingEnd->time() > tp_OverWorkingStart->time())
        prompter_.information(QStringLiteral("時間外作業時間が不正です。"));
}

void TF_Nippou::tp_OverWorkingEndChange()
{
    if (tp_OverWorkingEnd->time() < tp_OverWorkingStart->time())
        prompter_.information(QStringLiteral("時間外作業時間が不正です。"));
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
    Add_ComboBoxitems(db_, prompter_, QStringLiteral("InputMan"), QStringLiteral("T_ConstructionSitelog"), C_InputMan);
}

void TF_Nippou::C_KosyuDropDown()
{
    Clear_ComboBoxitems(C_Kosyu);
    Add_ComboBoxitems(db_, prompter_, QStringLiteral("Kousyu"), QStringLiteral("T_ConstructionSitelog"), C_Kosyu);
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
        replaceItems(C_Syubetu, syubetuSuggestions(db_, C_Kosyu->currentText()));
    } catch (const DbError &e) {
        prompter_.failure(QStringLiteral("無効な状態:\n"), e);
    }
}

void TF_Nippou::C_SaibetuDropDown()
{
    try {
        replaceItems(C_Saibetu, saibetuSuggestions(db_, C_Kosyu->currentText(), C_Syubetu->currentText()));
    } catch (const DbError &e) {
        prompter_.failure(QStringLiteral("無効な状態:\n"), e);
    }
}

void TF_Nippou::C_TaniEnter()
{
    Clear_ComboBoxitems(C_Tani);
    Add_ComboBoxitems(db_, prompter_, QStringLiteral("Tani"), QStringLiteral("T_ConstructionSitelog"), C_Tani);
}

void TF_Nippou::C_SuryouExit()
{
    SuryouSUM();
}

void TF_Nippou::C_WeatherChange()
{
    showWeatherPicture(C_Weather->currentText());
}
