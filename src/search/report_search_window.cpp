/*
 * Turns the dialog's controls into a ReportSearchQuery, runs searchReports and lists the hits in a
 * table model whose rows follow result_.hits in the same order, so a row number is also an index
 * into the hits. The last column gets the match offsets for MatchDelegate to mark. Opening a hit
 * checks that the report still exists, positions a ReportList of its project on it and runs the
 * editor modally. Afterwards it searches again and reselects the same report by NikkeiID. The Open
 * button, a double click and Enter in the table all lead to bt_OpenClick.
 */
#include "search/report_search_window.h"

#include "search/match_delegate.h"
#include "search/report_calendar.h"

#include "common/clock.h"
#include "common/date_edit.h"
#include "common/prompter.h"
#include "common/window_helpers.h"
#include "db/db.h"
#include "reports/report_editor.h"
#include "reports/report_list.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The order must match the header labels set on the model and the items appended per hit in
// showResult; ColumnCount sizes the model.
enum ResultColumn { ColDate, ColNumber, ColTitle, ColAuthor, ColField, ColLine, ColumnCount };

}  // namespace

TF_NippouSearch::TF_NippouSearch(QSqlDatabase db, Prompter &prompter, const QString &projectNumber,
                                 const QString &projectTitle, QWidget *parent)
    : QDialog(parent), db_(std::move(db)), prompter_(prompter), projectNumber_(projectNumber)
{
    setObjectName(QStringLiteral("F_NippouSearch"));
    setWindowTitle(QStringLiteral("日報検索"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    buildWindow();
    // With no current project the radio button stays disabled and rb_AllProjects stays checked, so
    // query() never sets an empty project number through it.
    rb_SelectedProject->setText(projectNumber.isEmpty()
                                    ? QStringLiteral("選択中の工事")
                                    : QStringLiteral("選択中の工事（%1　%2）").arg(projectNumber, projectTitle));
    rb_SelectedProject->setEnabled(!projectNumber.isEmpty());
    resize(1100, 700);
    e_SearchText->setFocus();
}

TF_NippouSearch::~TF_NippouSearch() = default;

void TF_NippouSearch::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    auto *conditions = new QGridLayout;
    root->addLayout(conditions);

    e_SearchText = new QLineEdit(this);
    e_SearchText->setObjectName(QStringLiteral("e_SearchText"));
    setInputMethod(e_SearchText, true);
    bt_Search = new QPushButton(QStringLiteral("検　索"), this);
    bt_Search->setObjectName(QStringLiteral("bt_Search"));
    bt_Search->setDefault(true);
    conditions->addWidget(buddyLabel(QStringLiteral("検索する文字(&F)"), e_SearchText, this), 0, 0);
    conditions->addWidget(e_SearchText, 0, 1, 1, 4);
    conditions->addWidget(bt_Search, 0, 5);

    chk_Period = new QCheckBox(QStringLiteral("期間(&T)"), this);
    chk_Period->setObjectName(QStringLiteral("chk_Period"));
    dtp_From = new DateEdit(this);
    dtp_From->setObjectName(QStringLiteral("dtp_From"));
    dtp_From->setAccessibleName(QStringLiteral("期間（から）"));
    dtp_To = new DateEdit(this);
    dtp_To->setObjectName(QStringLiteral("dtp_To"));
    dtp_To->setAccessibleName(QStringLiteral("期間（まで）"));
    // The default period runs from one year back to today, but query() only uses the dates while
    // chk_Period is checked.
    const QDate today = Clock::today();
    dtp_From->setDate(today.addYears(-1));
    dtp_To->setDate(today);
    dtp_From->setEnabled(false);
    dtp_To->setEnabled(false);
    connect(chk_Period, &QCheckBox::toggled, dtp_From, &QWidget::setEnabled);
    connect(chk_Period, &QCheckBox::toggled, dtp_To, &QWidget::setEnabled);
    conditions->addWidget(chk_Period, 1, 0);
    conditions->addWidget(dtp_From, 1, 1);
    conditions->addWidget(new QLabel(QStringLiteral("～"), this), 1, 2);
    conditions->addWidget(dtp_To, 1, 3);

    auto *projects = new QGroupBox(QStringLiteral("工事"), this);
    auto *pl = new QHBoxLayout(projects);
    rb_AllProjects = new QRadioButton(QStringLiteral("すべての工事(&A)"), projects);
    rb_AllProjects->setObjectName(QStringLiteral("rb_AllProjects"));
    rb_AllProjects->setChecked(true);
    rb_SelectedProject = new QRadioButton(QStringLiteral("選択中の工事"), projects);
    rb_SelectedProject->setObjectName(QStringLiteral("rb_SelectedProject"));
    chk_IncludeFinished = new QCheckBox(QStringLiteral("終了した工事も含める(&E)"), projects);
    chk_IncludeFinished->setObjectName(QStringLiteral("chk_IncludeFinished"));
    chk_IncludeFinished->setChecked(true);
    pl->addWidget(rb_AllProjects);
    pl->addWidget(rb_SelectedProject);
    pl->addStretch(1);
    pl->addWidget(chk_IncludeFinished);
    conditions->addWidget(projects, 2, 0, 1, 6);

    auto *fields = new QGroupBox(QStringLiteral("検索する項目"), this);
    auto *fl = new QHBoxLayout(fields);
    // Indexed by i alongside searchFields(), so searchFields() must yield at most these six
    // fields, in this order.
    static const char *const names[] = {"chk_WorkDetail", "chk_NextWork",   "chk_WorkType",
                                        "chk_InputMan",   "chk_OwnWorkers", "chk_Vendors"};
    for (int i = 0; i < searchFields().size(); ++i) {
        auto *box = new QCheckBox(searchFieldCaption(searchFields().at(i)), fields);
        box->setObjectName(QLatin1String(names[i]));
        box->setChecked(true);
        fl->addWidget(box);
        // fieldBoxes_ keeps the order of searchFields(); query() relies on this to map each
        // checked box back to its field flag.
        fieldBoxes_ << box;
    }
    fl->addStretch(1);
    conditions->addWidget(fields, 3, 0, 1, 6);
    conditions->setColumnStretch(4, 1);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("日付"), QStringLiteral("工事番号"),
                                        QStringLiteral("工事件名"), QStringLiteral("記入者"),
                                        QStringLiteral("項目"), QStringLiteral("該当する行")});
    sg_Result = new QTableView(this);
    sg_Result->setObjectName(QStringLiteral("sg_Result"));
    sg_Result->setAccessibleName(QStringLiteral("検索結果"));
    sg_Result->setModel(model_);
    // The delegate reads the MatchStartRole and MatchLengthRole values that showResult stores on
    // each item of this column.
    sg_Result->setItemDelegateForColumn(ColLine, new MatchDelegate(sg_Result));
    sg_Result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg_Result->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg_Result->setSelectionMode(QAbstractItemView::SingleSelection);
    sg_Result->verticalHeader()->setVisible(false);
    sg_Result->horizontalHeader()->setStretchLastSection(true);
    sg_Result->setColumnWidth(ColDate, 130);
    sg_Result->setColumnWidth(ColNumber, 110);
    sg_Result->setColumnWidth(ColTitle, 220);
    sg_Result->setColumnWidth(ColAuthor, 90);
    sg_Result->setColumnWidth(ColField, 110);
    // Lets eventFilter turn Enter in the table into opening the current report instead of the
    // view's own key handling.
    sg_Result->installEventFilter(this);
    root->addWidget(sg_Result, 1);

    auto *bottom = new QHBoxLayout;
    lb_Count = new QLabel(this);
    lb_Count->setObjectName(QStringLiteral("lb_Count"));
    bt_Open = windowButton("bt_Open", QStringLiteral("日報を開く(&O)"), this);
    bt_Close = windowButton("bt_Close", QStringLiteral("閉じる"), this);
    bottom->addWidget(lb_Count, 1);
    bottom->addWidget(bt_Open);
    bottom->addWidget(bt_Close);
    root->addLayout(bottom);

    connect(bt_Search, &QPushButton::clicked, this, &TF_NippouSearch::bt_SearchClick);
    // Enter in the text box reaches the default button 検　索 by itself; a second connection to
    // returnPressed would run every search twice.
    connect(bt_Open, &QPushButton::clicked, this, &TF_NippouSearch::bt_OpenClick);
    // The clicked index is dropped; bt_OpenClick uses the current index, which the double click
    // has already set.
    connect(sg_Result, &QTableView::doubleClicked, this, &TF_NippouSearch::bt_OpenClick);
    connect(bt_Close, &QPushButton::clicked, this, &QDialog::reject);
}

ReportSearchQuery TF_NippouSearch::query() const
{
    ReportSearchQuery q;
    q.text = e_SearchText->text();
    if (chk_Period->isChecked()) {
        q.from = dtp_From->date();
        q.to = dtp_To->date();
    }
    if (rb_SelectedProject->isChecked())
        q.projectNumber = projectNumber_;
    q.includeFinished = chk_IncludeFinished->isChecked();
    // Starts from no fields rather than the AllSearchFields default, so with every box cleared
    // fields stays 0, which bt_SearchClick refuses.
    q.fields = 0;
    for (int i = 0; i < fieldBoxes_.size(); ++i)
        if (fieldBoxes_.at(i)->isChecked())
            q.fields |= searchFields().at(i);
    return q;
}

bool TF_NippouSearch::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from reaching the table; every other event goes on to the base
    // class.
    if (watched == sg_Result && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bt_OpenClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_NippouSearch::bt_SearchClick()
{
    const ReportSearchQuery q = query();
    // Text made only of spaces is refused here with a prompt, before any query runs.
    if (q.text.trimmed().isEmpty()) {
        prompter_.information(QStringLiteral("検索する文字を入力して下さい。"));
        e_SearchText->setFocus();
        return;
    }
    if (q.fields == 0) {
        prompter_.information(QStringLiteral("検索する項目を選んで下さい。"));
        return;
    }
    // Both dates are valid only while the period box is checked. Equal dates pass and search that
    // single day.
    if (q.from.isValid() && q.to.isValid() && q.from > q.to) {
        prompter_.information(QStringLiteral("期間の終わりが始まりより前です。"));
        dtp_To->setFocus();
        return;
    }
    try {
        result_ = searchReports(db_, q);
    } catch (const DbError &e) {
        // On a database error the old hits are dropped, so the table empties and the count label
        // reports no matches.
        result_ = {};
        prompter_.information(dbInvalidMessage() + QLatin1Char('\n') + e.text());
    }
    showResult(0);
    if (!result_.hits.isEmpty())
        sg_Result->setFocus();
}

void TF_NippouSearch::showResult(int keepId)
{
    // keepRow stays 0 when no hit carries keepId, for example a report deleted during editing, so
    // the first row becomes current.
    model_->removeRows(0, model_->rowCount());
    int keepRow = 0;
    QList<QList<QStandardItem *>> rows;
    for (const ReportSearchHit &h : result_.hits) {
        QList<QStandardItem *> items;
        auto *date = new QStandardItem(dateWithWeekday(h.WorkingDate));
        // The id is also kept on the date item, although bt_OpenClick finds its hit by row number
        // in result_.
        date->setData(h.NikkeiID, Qt::UserRole);
        items << date << new QStandardItem(h.ExecutionManagementNumber) << new QStandardItem(h.ConstructionSubject)
              << new QStandardItem(h.InputMan) << new QStandardItem(searchFieldCaption(h.field));
        auto *line = new QStandardItem(h.match.line);
        line->setData(h.match.start, MatchDelegate::MatchStartRole);
        line->setData(h.match.length, MatchDelegate::MatchLengthRole);
        items << line;
        if (h.NikkeiID == keepId)
            keepRow = int(rows.size());
        rows << items;
    }
    for (const auto &items : rows)
        model_->appendRow(items);
    if (result_.hits.isEmpty())
        lb_Count->setText(QStringLiteral("該当する日報はありません。"));
    else if (result_.truncated)
        lb_Count->setText(
            QStringLiteral("%L1件を超えました。新しい順に%L1件を表示しています。条件を絞って下さい。")
                .arg(result_.hits.size()));
    else
        lb_Count->setText(QStringLiteral("%L1件").arg(result_.hits.size()));
    if (!result_.hits.isEmpty())
        sg_Result->setCurrentIndex(model_->index(keepRow, 0));
}

void TF_NippouSearch::bt_OpenClick()
{
    const QModelIndex current = sg_Result->currentIndex();
    if (!current.isValid()) {
        prompter_.information(QStringLiteral("開く日報を選択して下さい。"));
        return;
    }
    // The row comes from the same result_ that filled the model, so it indexes the matching hit.
    const ReportSearchHit hit = result_.hits.value(current.row());
    try {
        // A report deleted elsewhere is reported, then the search is run again so it drops out of
        // the list.
        if (!reportExists(db_, hit.NikkeiID)) {
            prompter_.information(
                QStringLiteral("この日報はもうありません。別のパソコンなどで削除された可能性があります。"));
            bt_SearchClick();
            return;
        }
        // The list holds the hit's project; NikkeiShow moves it to the report and returns a
        // message to show, or an empty string.
        ReportList list(db_, hit.ExecutionManagementNumber);
        if (const QString message = list.NikkeiShow(QString::number(hit.NikkeiID)); !message.isEmpty())
            prompter_.information(message);
        // If the list could not be positioned on this report, the editor is not opened and the
        // results stay as they are.
        if (list.currentNikkeiId() != QString::number(hit.NikkeiID))
            return;
        // The editor works on this list and shows the project's company name. exec() blocks until
        // it closes, so the re-search below sees its changes.
        TF_Nippou editor(db_, prompter_, list, projectCompanyName(db_, hit.ExecutionManagementNumber), this);
        editor.exec();
    } catch (const DbError &e) {
        prompter_.information(dbInvalidMessage() + QLatin1Char('\n') + e.text());
        // A database error while opening leaves the shown results untouched; no search is run
        // again.
        return;
    }
    // Back to the results, searched again (the report may have changed), on the same report.
    const ReportSearchQuery q = query();
    try {
        result_ = searchReports(db_, q);
    } catch (const DbError &e) {
        result_ = {};
        prompter_.information(dbInvalidMessage() + QLatin1Char('\n') + e.text());
    }
    // Reselects the report that was opened; if it no longer matches, the first row becomes
    // current.
    showResult(hit.NikkeiID);
    sg_Result->setFocus();
}
