// The report editor: the checks before a save, the save itself and its outcomes.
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
#include "labour_check/day_limit_check.h"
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
#include "reports/report_save_service.h"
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
    focusHeaderFault(fault);
    return false;
}

void TF_Nippou::focusHeaderFault(HeaderFault fault)
{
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
}

namespace {
// Who saves from the office's windows, and when.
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
    int rowCount = 0;
    for (const DetailRows &d : details)
        rowCount += int(d.rows.size());
    EntryProgress progress(this, QStringLiteral("日報を登録しています…"));
    int written = 0;
    const RowProgress onRows = [&](int rows) {
        written += rows;
        return progress.step(written, rowCount);
    };
    SaveRequest request;
    request.report = report;
    request.details = details;
    request.loadedDigest = open_.loadedDigest;
    // A quiet save (moving to another day, adding one) stores the header as it is and does not ask
    // about the day's limit; a save the user asked for checks both.
    request.checkHeader = !MoveDay;
    if (!MoveDay)
        request.dayLimit = labourDayLimitCheck();
    request.answers.otherReportOnDay = open_.acceptedDay.isValid() && open_.acceptedDay == report.WorkingDate;
    request.progress = onRows;
    request.record = officeRecord();
    RecordSet &records = list_.records();
    const int remembered = records.currentRow();
    bool saved = false;
    bool reload = false;
    int savedId = 0;
    try {
        if (pg_Photos->available())
            request.photos = pg_Photos->photosToSave();
        for (bool asking = true; asking;) {
            asking = false;
            SaveServiceOutcome result;
            // A server connection that broke meanwhile is opened again and the save run once more;
            // what was typed stays on screen whatever happens.
            runReconnecting(db_, [&] { result = saveReportThroughService(db_, request); });
            switch (result.kind) {
            case SaveServiceOutcome::Kind::Saved:
                open_.loadedDigest = result.digest;
                savedId = result.nikkeiId;
                saved = true;
                break;
            case SaveServiceOutcome::Kind::NeedsConfirmation:
                // いいえ (the default) keeps everything on screen unsaved.
                if (result.confirmation == SaveServiceOutcome::Confirmation::OtherReportOnDay) {
                    asking = prompter_.cautionQuestion(otherReportQuestionText(), QString(),
                                                       otherReportQuestionDetail(result.otherAuthor));
                    request.answers.otherReportOnDay = asking;
                } else {
                    QStringList lines = result.overLimitLines;
                    lines << QString()
                          << QStringLiteral(
                                 "いいえ：登録せずに日報の入力に戻ります（入力した内容はそのまま残ります）。");
                    asking = prompter_.cautionQuestion(overLimitQuestionText(), QString(),
                                                       lines.join(QLatin1Char('\n')));
                    request.answers.overLimit = asking;
                }
                break;
            case SaveServiceOutcome::Kind::ChangedElsewhere: {
                // Someone else saved this report after it was loaded here: the user decides. Escape
                // (キャンセル) keeps everything on screen and saves nothing; いいえ reads it again.
                const Prompter::SaveAnswer answer = prompter_.overwriteQuestion(
                    QStringLiteral("この日報は、開いた後に他の人が登録し直しました。\n"
                                   "この画面の内容で上書きしますか？\n"
                                   "（いいえ：登録されている内容を読み直します。この画面での変更は失われます）"));
                asking = answer == Prompter::SaveAnswer::Yes;
                request.answers.overwrite = asking;
                reload = answer == Prompter::SaveAnswer::No;
                break;
            }
            case SaveServiceOutcome::Kind::Cancelled:
                prompter_.information(QStringLiteral("登録を中止しました。登録済みの内容は変わっていません。"));
                break;
            case SaveServiceOutcome::Kind::DeletedElsewhere:
                // What was typed stays: it can become the day's report again.
                asking =
                    prompter_.question(QStringLiteral("この日報は、開いた後に他の人が削除しました。\n"
                                                      "この画面の内容を、%1 の新しい日報として登録しますか？\n"
                                                      "（いいえ：登録せずに、この画面に戻ります）")
                                           .arg(report.WorkingDate.toString(QStringLiteral("yyyy/MM/dd"))));
                if (asking) {
                    request.report.NikkeiID = 0;
                    request.loadedDigest.clear();
                    // The deleted report's stored photos went with it; the ones added here stay.
                    if (request.photos) {
                        QVector<ReportPhoto> kept;
                        for (const ReportPhoto &p : *request.photos)
                            if (!p.stored && !p.removed)
                                kept.push_back(p);
                        request.photos = kept;
                    }
                }
                break;
            case SaveServiceOutcome::Kind::Refused:
                prompter_.information(
                    QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n")
                    + result.reason);
                if (result.field == SaveField::WorkingDate)
                    Dtp_WorkingDate->setFocus();
                else if (result.field == SaveField::WorkingPlanDate)
                    dtp_WorkingPlanDate->setFocus();
                else if (result.field == SaveField::Suryou)
                    C_Suryou->setFocus();
                else
                    focusHeaderFault(result.headerFault);
                break;
            }
        }
    } catch (const DbError &e) {
        // A connection lost during the commit leaves unknown whether the report was stored: the
        // error says so, and nothing here says otherwise.
        prompter_.failure(
            e.commitUnknown()
                ? QStringLiteral("無効な状態:\n")
                : QStringLiteral("無効な状態:\n日報を登録できませんでした。登録済みの内容は変わっていません。"),
            e);
    }
    if (saved) {
        const bool stored = request.report.NikkeiID == 0;
        open_.nikkeiId = savedId;
        open_.isNew = false;
        open_.acceptedDay = QDate();
        open_.loadedDate = report.WorkingDate;
        loadedShown_ = ShownReport{report, {}};
        loadedShown_->header.NikkeiID = savedId;
        for (const DetailRows &d : details)
            loadedShown_->details.push_back(d.rows);
        if (stored) {
            // Stored just now: the shared list shows it and stands on it.
            showOpenReport();
            try {
                list_.refresh();
            } catch (const DbError &) {
                // The list is read again at the next move.
            }
            list_.records().walkTo(QStringLiteral("NikkeiID"), QString::number(savedId));
        }
        pg_Photos->markSaved();
        if (stored)
            pg_Photos->load(savedId);
        showSaveRecord();
        SuryouSUM();
        if (!MoveDay)
            prompter_.information(QStringLiteral("正常に登録されました"));
        if (stored)
            return true;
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
    std::optional<OtherReport> other;
    try {
        // A report added is a further one even beside the report on screen.
        other = otherReportOnDay(db_, open_.projectNumber, day, newReport ? 0 : open_.nikkeiId);
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QStringLiteral("\n") + e.text());
        return false;
    }
    if (!other)
        return true;
    // Two reports on one day stay possible; いいえ keeps everything on screen unsaved.
    return prompter_.cautionQuestion(otherReportQuestionText(), QString(),
                                     otherReportQuestionDetail(other->author));
}

void TF_Nippou::SuryouSUM()
{
    try {
        const CumulativeQuantity total =
            cumulativeQuantity(db_, list_.currentProjectNumber(), C_Kosyu->currentText(),
                               C_Syubetu->currentText(), C_Saibetu->currentText());
        lb_RuikeiSUM->setText(total.caption());
        // The stored total's unit replaces the box only when there is one: a new work type keeps
        // the unit typed for it.
        if (total.found)
            C_Tani->setEditText(total.unit);
    } catch (const DbError &e) {
        // The label and the unit keep what they showed.
        prompter_.failure(QStringLiteral("無効な状態:\n"), e);
    }
}

void TF_Nippou::bt_RegistrationClick()
{
    if (NikkeiCheckFlg())
        Registration(false);
}
