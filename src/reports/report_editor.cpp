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

namespace {

constexpr DetailFamily kFamilies[] = {DetailFamily::Mrk, DetailFamily::Outsourcing,
                                      DetailFamily::ExistsQualification, DetailFamily::UsingHeavyMachine};

}  // namespace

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
    return open_.isOpen() ? QString::number(open_.nikkeiId) : QString();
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
    for (TStrColGrid *g : grids_)
        clearDetailGrid(g);
    pl_MRK->reset();
    pl_Outsourcing->reset();
}

void TF_Nippou::FormShow()
{
    loading_ = true;
    SGGridClear();
    // The day as loaded stays until a report is read.
    open_.nikkeiId = list_.currentNikkeiId().toInt();
    open_.projectNumber = list_.currentProjectNumber();
    open_.loadedDigest.clear();
    showOpenReport();
    // A project without a company name shows the page's own caption.
    pgc_ConstructionSitelog->setTabText(0, companyName_.isEmpty() ? QStringLiteral("自社労務") : companyName_);
    loadedShown_.reset();
    bool loaded = false;
    if (open_.isOpen()) {
        try {
            open_.loadedDigest = reportFingerprint(db_, open_.nikkeiId);
        } catch (const DbError &) {
            // Without it the next save simply writes; the header load below reports the error.
        }
        loaded = loadHeader() && !open_.loadedDigest.isEmpty();
    }
    // The header as stored, before the cumulative quantity puts its unit in (a unit changed that
    // way is saved by the next move, as it always was).
    const Report loadedHeader = reportFromControls();
    showSaveRecord();
    SuryouSUM();
    for (int i = 0; i < 4; ++i)
        setDetailGridTitles(grids_[i], kFamilies[i]);
    if (open_.isOpen())
        loadDetails();
    pg_Photos->load(open_.nikkeiId);
    for (int i = 0; i < 4; ++i)
        fitDetailGrid(grids_[i], kFamilies[i]);
    showWeatherPicture(C_Weather->currentText());
    pgc_ConstructionSitelog->setTabVisible(2, false);
    pgc_ConstructionSitelog->setTabVisible(3, false);
    if (loaded) {
        loadedShown_ = shownReport();
        loadedShown_->header = loadedHeader;
    }
    loading_ = false;
}

void TF_Nippou::showOpenReport()
{
    e_NikkeiID->setText(nikkeiId());
    e_ExecutionManagementNumber->setText(open_.projectNumber);
    db_ExecutionManagementNumber->setText(open_.projectNumber);
}

bool TF_Nippou::loadHeader()
{
    std::optional<Report> stored;
    try {
        stored = readReport(db_, open_.nikkeiId);
    } catch (const DbError &) {
        prompter_.information(QStringLiteral("無効な状態:\n") + nikkeiId());
        return false;
    }
    if (!stored)
        return false;
    const Report &r = *stored;
    open_.loadedDate = r.WorkingDate;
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
    const int id = open_.nikkeiId;
    for (int i = 0; i < 4; ++i) {
        // The list of a family is read only when the report has rows there.
        bool present = false;
        try {
            present = detailRowsExist(db_, kFamilies[i], id);
        } catch (const DbError &) {
            // The message names the NikkeiID of the query's current row; a failed query has none.
            prompter_.information(dbInvalidMessage() + QStringLiteral("\n"));
        }
        if (!present)
            continue;
        try {
            showDetailRowsInGrid(grids_[i], kFamilies[i],
                                 selectDetailRows(db_, kFamilies[i], id, open_.projectNumber));
        } catch (const DbError &) {
            prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + nikkeiId());
        }
    }
}

void TF_Nippou::showSaveRecord()
{
    QString caption;
    try {
        if (open_.isOpen())
            caption = saveRecordCaption(readSaveRecord(db_, open_.nikkeiId));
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
        picture.load(QDir(iconFolder_).filePath(file));
    if (picture.isNull())
        ImageWeather->clear();
    else
        ImageWeather->setPixmap(picture);
}

// ---- the report as a value

TF_Nippou::ShownReport TF_Nippou::shownReport() const
{
    ShownReport shown{reportFromControls(), {}};
    for (const TStrColGrid *g : grids_)
        shown.details.push_back(filledGridRows(g));
    return shown;
}

Report TF_Nippou::reportFromControls() const
{
    Report r;
    r.NikkeiID = open_.nikkeiId;
    r.ExecutionManagementNumber = open_.projectNumber;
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
            details.push_back({kFamilies[i], filledGridRows(grids_[i])});
        return checkDetailValues(details);
    }
    prompter_.information(headerFaultMessage(fault));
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
SaveRecord officeRecord()
{
    return {officeUserName(), Clock::now(), SaveVia::Office};
}
}  // namespace

bool TF_Nippou::Registration(bool MoveDay)
{
    // Without a report on screen (the list could not be read) there is nothing to save.
    if (!open_.isOpen())
        return true;
    // What is being typed in a date or time box counts, however the save was started.
    if (!finishTypedValues())
        return false;
    QVector<DetailRows> details;
    for (int i = 0; i < 4; ++i)
        details.push_back({kFamilies[i], filledGridRows(grids_[i])});
    if (!checkDetailValues(details))
        return false;
    const Report report = reportFromControls();
    if (!confirmDay(report.WorkingDate, open_.loadedDate))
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
    RecordSet &records = list_.records();
    const int remembered = records.currentRow();
    bool saved = false;
    bool reload = false;
    try {
        const QVector<ReportPhoto> photos = pg_Photos->photosToSave();
        const QVector<ReportPhoto> *photoList = pg_Photos->available() ? &photos : nullptr;
        // A server connection that broke meanwhile is opened again and the save run once more;
        // what was typed stays on screen whatever happens.
        const auto save = [&](const QByteArray &loaded) {
            ReportSaveResult result;
            runReconnecting(db_, [&] {
                result = saveReport(db_, report, details, loaded, onRows, photoList, officeRecord());
            });
            return result;
        };
        ReportSaveResult result = save(open_.loadedDigest);
        if (result.outcome == SaveOutcome::ChangedElsewhere) {
            // Someone else saved this report after it was loaded here: the user decides. Escape
            // (キャンセル) keeps everything on screen and saves nothing.
            const Prompter::SaveAnswer answer = prompter_.overwriteQuestion(
                QStringLiteral("この日報は、開いた後に他の人が登録し直しました。\n"
                               "この画面の内容で上書きしますか？\n"
                               "（いいえ：登録されている内容を読み直します。この画面での変更は失われます）"));
            if (answer == Prompter::SaveAnswer::Yes)
                result = save(QByteArray());
            else if (answer == Prompter::SaveAnswer::No)
                reload = true;
        }
        switch (result.outcome) {
        case SaveOutcome::Saved:
            open_.loadedDigest = result.digest;
            saved = true;
            break;
        case SaveOutcome::ChangedElsewhere:
            // Read again (いいえ), or nothing stored and what was typed stays (キャンセル).
            break;
        case SaveOutcome::Cancelled:
            prompter_.information(QStringLiteral("登録を中止しました。登録済みの内容は変わっていません。"));
            break;
        case SaveOutcome::DeletedElsewhere:
            prompter_.information(QStringLiteral("この日報は、開いた後に他の人が削除しました。登録できません。\n"
                                                  "この画面の内容は登録されていません。工事日報一覧に戻ります。"));
            // Nothing on screen can be saved any more, and every move would save first: back to the
            // list, which is read again without the deleted report. The caller finishes first.
            closeConfirmed_ = true;
            QTimer::singleShot(0, this, [this] { QDialog::reject(); });
            break;
        case SaveOutcome::Refused:
            prompter_.information(
                QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n")
                + result.refusal);
            break;
        }
    } catch (const DbError &e) {
        prompter_.information(
            QStringLiteral("無効な状態:\n日報を登録できませんでした。登録済みの内容は変わっていません。\n")
            + e.text());
    }
    if (saved) {
        open_.loadedDate = report.WorkingDate;
        loadedShown_ = ShownReport{report, {}};
        for (const DetailRows &d : details)
            loadedShown_->details.push_back(d.rows);
        pg_Photos->markSaved();
        showSaveRecord();
        SuryouSUM();
        if (!MoveDay)
            prompter_.information(QStringLiteral("正常に登録されました"));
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
            prompter_.information(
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
        author = otherReportOnDay(db_, open_.projectNumber, day, newReport ? 0 : open_.nikkeiId);
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
        return false;
    }
    if (!author)
        return true;
    // Two reports on one day stay possible; いいえ keeps everything on screen unsaved.
    return prompter_.cautionQuestion(QStringLiteral("この日付の日報は既にあります。"), QString(),
                                     QStringLiteral("記入者：%1\n\n登録しますか？").arg(*author));
}

void TF_Nippou::SuryouSUM()
{
    try {
        const CumulativeQuantity total =
            cumulativeQuantity(db_, list_.currentProjectNumber(), C_Kosyu->currentText(),
                               C_Syubetu->currentText(), C_Saibetu->currentText());
        lb_RuikeiSUM->setText(total.caption());
        C_Tani->setEditText(total.unit);
    } catch (const DbError &) {
        // The label and the unit keep what they showed.
        prompter_.information(QStringLiteral("無効な状態:\n"));
    }
}

bool TF_Nippou::overLimitAccepted()
{
    // The labour as it will be stored: the report's stored rows are replaced, not added to.
    std::vector<ReportLabourRow> rows;
    for (DetailFamily family : {DetailFamily::Mrk, DetailFamily::Outsourcing})
        for (const ReportLabourRow &row : reportLabourRows(family, filledGridRows(grid(family))))
            rows.push_back(row);
    return ::overLimitAccepted(db_, prompter_, Dtp_WorkingDate->date(), open_.nikkeiId, rows);
}

void TF_Nippou::bt_RegistrationClick()
{
    if (NikkeiCheckFlg() && overLimitAccepted())
        Registration(false);
}

// ---- moving between days, adding, closing

bool TF_Nippou::moveDay(bool towardsStart)
{
    RecordSet &records = list_.records();
    if (towardsStart ? records.atStart() : records.atEnd()) {
        prompter_.information(QStringLiteral("データはありません。"));
        return false;
    }
    // The report on screen is saved quietly first, unless nothing changed since it was loaded or
    // saved (then there is nothing to write, and no commit to wait for); when the save fails the
    // report stays on screen, so nothing typed is lost.
    if (!finishTypedValues())
        return false;
    const bool unchanged = loadedShown_ && !pg_Photos->isChanged() && shownReport() == *loadedShown_;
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
        newId = NikkeiInsert(db_, firstReport(open_.projectNumber, day));
        list_.refresh();
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
        return false;
    }
    list_.records().walkTo(QStringLiteral("NikkeiID"), QString::number(newId));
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
    const Prompter::SaveAnswer answer = prompter_.saveQuestion(QStringLiteral("データを更新しますか？"));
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
    // The printout shows the controls as they stand, saved or not.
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
    } catch (const DbError &) {
        prompter_.information(QStringLiteral("無効な状態:\n"));
    }
}

void TF_Nippou::C_SaibetuDropDown()
{
    try {
        replaceItems(C_Saibetu, saibetuSuggestions(db_, C_Kosyu->currentText(), C_Syubetu->currentText()));
    } catch (const DbError &) {
        prompter_.information(QStringLiteral("無効な状態:\n"));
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
