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
        // A connection lost during the commit leaves unknown whether the report was stored: the
        // error says so, and nothing here says otherwise.
        prompter_.failure(
            e.commitUnknown()
                ? QStringLiteral("無効な状態:\n")
                : QStringLiteral("無効な状態:\n日報を登録できませんでした。登録済みの内容は変わっていません。"),
            e);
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
    } catch (const DbError &e) {
        // The label and the unit keep what they showed.
        prompter_.failure(QStringLiteral("無効な状態:\n"), e);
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
