// The report editor: reading a report into its controls, and the report on screen as a value.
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

// ---- loading a report

// The lines of a memo: none for an empty memo, and a final line break starts no further line.
QStringList TF_Nippou::memoLines(const QPlainTextEdit *memo)
{
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TF_Nippou::setMemoLines(QPlainTextEdit *memo, const QStringList &lines)
{
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}


void TF_Nippou::SGGridClear()
{
    for (TStrColGrid *g : grids_)
        clearDetailGrid(g);
    pl_MRK->reset();
    pl_Outsourcing->reset();
}

void TF_Nippou::FormShow()
{
    // A day picked in the calendar opens as a new report, once.
    if (newReportDay_) {
        const QDate day = *newReportDay_;
        newReportDay_.reset();
        showNewReport(day);
        return;
    }
    loading_ = true;
    SGGridClear();
    // The day as loaded stays until a report is read.
    open_ = OpenReport{};
    open_.nikkeiId = list_.currentNikkeiId().toInt();
    open_.projectNumber = list_.currentProjectNumber();
    showOpenReport();
    bool loaded = false;
    if (open_.isOpen()) {
        try {
            open_.loadedDigest = reportFingerprint(db_, open_.nikkeiId);
        } catch (const DbError &) {
            // Without it a save could not notice a colleague's change: the save refuses and says
            // so. The header load below reports the error.
        }
        loaded = loadHeader() && !open_.loadedDigest.isEmpty();
    }
    // The header as stored, before the cumulative quantity puts its unit in (a unit changed that
    // way is saved by the next move, as it always was).
    finishShowing(loaded, reportFromControls());
}

void TF_Nippou::showNewReport(const QDate &day)
{
    loading_ = true;
    SGGridClear();
    open_ = OpenReport{};
    open_.isNew = true;
    open_.projectNumber = list_.projectNumber();
    showOpenReport();
    const Report r = firstReport(open_.projectNumber, day);
    showHeader(r);
    finishShowing(true, reportFromControls());
}

void TF_Nippou::finishShowing(bool loaded, const Report &loadedHeader)
{
    // A project without a company name shows the page's own caption.
    pgc_ConstructionSitelog->setTabText(0, companyName_.isEmpty() ? QStringLiteral("自社労務") : companyName_);
    loadedShown_.reset();
    showSaveRecord();
    SuryouSUM();
    for (int i = 0; i < 4; ++i)
        setDetailGridTitles(grids_[i], kFamilies[i]);
    if (open_.isOpen() && !open_.isNew)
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

bool TF_Nippou::screenUnchanged() const
{
    return loadedShown_ && !pg_Photos->isChanged() && shownReport() == *loadedShown_;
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
    } catch (const DbError &e) {
        prompter_.failure(QStringLiteral("無効な状態:\n") + nikkeiId(), e);
        return false;
    }
    if (!stored)
        return false;
    open_.loadedDate = stored->WorkingDate;
    showHeader(*stored);
    return true;
}

void TF_Nippou::showHeader(const Report &r)
{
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
}

void TF_Nippou::loadDetails()
{
    const int id = open_.nikkeiId;
    for (int i = 0; i < 4; ++i) {
        // One statement per list: a list without rows simply shows none.
        try {
            showDetailRowsInGrid(grids_[i], kFamilies[i],
                                 selectDetailRows(db_, kFamilies[i], id, open_.projectNumber));
        } catch (const DbError &) {
            // The message names the NikkeiID of the query's current row; a failed query has none.
            prompter_.information(dbInvalidMessage() + QStringLiteral("\n"));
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
