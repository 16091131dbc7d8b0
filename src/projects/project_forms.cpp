#include "common/clock.h"
#include "projects/project_forms.h"

#include "db/db.h"
#include "db/reconnect.h"
#include "common/combo_routines.h"
#include "common/date_edit.h"
#include "common/date_helpers.h"
#include "common/prompter.h"
#include "common/window_helpers.h"
#include "projects/display_box.h"
#include "projects/project_list.h"
#include "reports/report_store.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

namespace {

const QString ProjectTable = QStringLiteral("T_ConstructionInformation");
// The text columns have no length limit: a box must show a stored value whole, or saving the
// form unchanged would cut it.
constexpr int TextBoxLimit = std::numeric_limits<int>::max();

QLineEdit *textBox(const char *name, bool inputMethod, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(TextBoxLimit);
    setInputMethod(box, inputMethod);
    return box;
}

DropDownComboBox *suggestionBox(const char *name, QWidget *parent)
{
    auto *box = new DropDownComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->lineEdit()->setMaxLength(TextBoxLimit);
    setInputMethod(box, true);
    setInputMethod(box->lineEdit(), true);
    return box;
}

QDateEdit *datePicker(const char *name, QWidget *parent)
{
    auto *picker = new DateEdit(parent);
    picker->setObjectName(QLatin1String(name));
    return picker;
}

} // namespace

ProjectFormBase::ProjectFormBase(QSqlDatabase db, Prompter &prompter, ProjectList &list, QWidget *parent)
    : QDialog(parent), db_(std::move(db)), prompter_(prompter), list_(list)
{
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    e_ExecutionManagementNumber = textBox("e_ExecutionManagementNumber", false, this);
    e_TargetEquipmentName = textBox("e_TargetEquipmentName", true, this);
    cb_ClientName = suggestionBox("cb_ClientName", this);
    e_ConstructionSubject = textBox("e_ConstructionSubject", true, this);
    e_DeliveryDestination = textBox("e_DeliveryDestination", true, this);
    dtp_kohkiStart = datePicker("dtp_kohkiStart", this);
    dtp_kohkiEnd = datePicker("dtp_kohkiEnd", this);
    cb_CompanyName = suggestionBox("cb_CompanyName", this);
    cb_FieldAgent = suggestionBox("cb_FieldAgent", this);
    m_biko = new QPlainTextEdit(this);
    m_biko->setObjectName(QStringLiteral("m_biko"));
    m_biko->setTabChangesFocus(true);
    setInputMethod(m_biko, true);

    int r = 0;
    numberRow_ = new QHBoxLayout;
    numberRow_->addWidget(e_ExecutionManagementNumber, 1);
    grid->addWidget(buddyLabel(QStringLiteral("工　事　番　号"), e_ExecutionManagementNumber, this), r, 0);
    grid->addLayout(numberRow_, r++, 1, 1, 3);
    const auto addRow = [&](const QString &label, QWidget *box) {
        // Labels sit level with their boxes; beside the multi-line remarks, at its first line.
        grid->addWidget(buddyLabel(label, box, this), r, 0, box == m_biko ? Qt::AlignTop : Qt::AlignVCenter);
        grid->addWidget(box, r++, 1, 1, 3);
    };
    addRow(QStringLiteral("工　事　種　別"), e_TargetEquipmentName);
    addRow(QStringLiteral("客　　先　　名"), cb_ClientName);
    addRow(QStringLiteral("工　事　件　名"), e_ConstructionSubject);
    addRow(QStringLiteral("納　　入　　先"), e_DeliveryDestination);
    grid->addWidget(buddyLabel(QStringLiteral("工　　　期"), dtp_kohkiStart, this), r, 0);
    grid->addWidget(dtp_kohkiStart, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("～"), this), r, 2);
    grid->addWidget(dtp_kohkiEnd, r++, 3);
    dtp_kohkiEnd->setAccessibleName(QStringLiteral("工期（竣工）"));
    addRow(QStringLiteral("会　　社　　名"), cb_CompanyName);
    addRow(QStringLiteral("現 場 代 理 人"), cb_FieldAgent);
    addRow(QStringLiteral("備　　　考"), m_biko);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bt_Registration = windowButton("bt_Registration", QStringLiteral("登　　録"), this, QSize(0, 36));
    bt_Cancel = windowButton("bt_Cancel", QStringLiteral("取り消し"), this, QSize(0, 36));
    bt_Cancel->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    for (QPushButton *b : {bt_Registration, bt_Cancel}) {
        // Enter in a field moves to the next field and never presses a button; only a button
        // that has the focus itself takes Enter (keyPressEvent).
        b->setDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    giveShortcut(bt_Registration, keys::registration());
    nameKeyInTooltip(bt_Cancel, keys::cancel());
    enterPressesButtons();
    setMinimumWidth(520);

    QWidget *order[] = {e_ExecutionManagementNumber, e_TargetEquipmentName, cb_ClientName,
                        e_ConstructionSubject, e_DeliveryDestination, dtp_kohkiStart, dtp_kohkiEnd,
                        cb_CompanyName, cb_FieldAgent, m_biko, bt_Registration};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Enter moves to the next field, except in the remarks, where it starts a new line, and on
    // a focused button, which it presses.
    auto *enter = new EnterMovesFocus(this);
    enter->exclude(bt_Registration);
    enter->exclude(bt_Cancel);

    // A new form starts blank, dated today.
    dtp_kohkiStart->setDate(Clock::today());
    dtp_kohkiEnd->setDate(Clock::today());

    connect(bt_Registration, &QPushButton::clicked, this, [this] { bt_RegistrationClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, &ProjectFormBase::bt_CancelClick);
    connect(cb_ClientName, &DropDownComboBox::dropDown, this, &ProjectFormBase::cb_ClientNameDropDown);
    connect(cb_CompanyName, &DropDownComboBox::dropDown, this, &ProjectFormBase::cb_CompanyNameDropDown);
    connect(cb_FieldAgent, &DropDownComboBox::dropDown, this, &ProjectFormBase::cb_FieldAgentDropDown);
}

void ProjectFormBase::keyPressEvent(QKeyEvent *event)
{
    // Escape is the cancel button, also while that button is not a tab stop. (A date being typed
    // takes its Escape itself, to put its date back.)
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        bt_Cancel->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (focusWidget() == bt_Registration || focusWidget() == bt_Cancel)) {
        event->accept();
        static_cast<QPushButton *>(focusWidget())->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProjectFormBase::done(int result)
{
    // However the form closes, the main list shows what the database now holds.
    try {
        // A project just registered becomes the current one, so the user can go on with it.
        list_.refreshKeeping(registeredNumber_);
    } catch (const DbError &e) {
        prompter_.error(e.text());
    }
    QDialog::done(result);
}

bool ProjectFormBase::fieldsFilled()
{
    const struct {
        QWidget *box;
        QString text;
        const char *message;
    } checks[] = {
        {e_ExecutionManagementNumber, trimmedProjectNumber(e_ExecutionManagementNumber->text()),
         "工事番号を入力してください！！"},
        {e_TargetEquipmentName, e_TargetEquipmentName->text(), "工事種別を入力してください！！"},
        {cb_ClientName, cb_ClientName->currentText(), "客先名を入力してください！！"},
        {e_ConstructionSubject, e_ConstructionSubject->text(), "工事件名を入力してください！！"},
        {e_DeliveryDestination, e_DeliveryDestination->text(), "納入先を入力してください！！"},
        {cb_FieldAgent, cb_FieldAgent->currentText(), "現場代理人を入力してください！！"},
    };
    for (const auto &c : checks) {
        if (!RegistrationCheckFlg(c.text)) {
            prompter_.information(QString::fromUtf8(c.message));
            c.box->setFocus();
            return false;
        }
    }
    return true;
}

ProjectFields ProjectFormBase::fields() const
{
    ProjectFields f;
    f.ExecutionManagementNumber = trimmedProjectNumber(e_ExecutionManagementNumber->text());
    f.TargetEquipmentName = e_TargetEquipmentName->text();
    f.ClientName = cb_ClientName->currentText();
    f.ConstructionSubject = e_ConstructionSubject->text();
    f.DeliveryDestination = e_DeliveryDestination->text();
    f.Start = dtp_kohkiStart->date();
    f.End = dtp_kohkiEnd->date();
    f.CompanyName = cb_CompanyName->currentText();
    f.FieldAgent = cb_FieldAgent->currentText();
    // Remarks are kept with Windows line ends, as the rest of the office's data.
    f.Biko = m_biko->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return f;
}

void ProjectFormBase::fillSuggestions(QComboBox *box, const QString &column)
{
    Clear_ComboBoxitems(box);
    Add_ComboBoxitems(db_, prompter_, column, ProjectTable, box);
}

void ProjectFormBase::bt_CancelClick()
{
    reject();
}

void ProjectFormBase::cb_ClientNameDropDown()
{
    fillSuggestions(cb_ClientName, QStringLiteral("ClientName"));
}

void ProjectFormBase::cb_CompanyNameDropDown()
{
    fillSuggestions(cb_CompanyName, QStringLiteral("CompanyName"));
}

void ProjectFormBase::cb_FieldAgentDropDown()
{
    fillSuggestions(cb_FieldAgent, QStringLiteral("FieldAgent"));
}

// ---------------------------------------------------------------------------------------------

Tf_KojiNew::Tf_KojiNew(QSqlDatabase db, Prompter &prompter, ProjectList &list, QWidget *parent)
    : ProjectFormBase(std::move(db), prompter, list, parent)
{
    setObjectName(QStringLiteral("f_KojiNew"));
    setWindowTitle(QStringLiteral("現場新規登録"));
    // Minimise and maximise, but no close button: the form closes through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint);
    e_ExecutionManagementNumber->installEventFilter(this);
    e_ExecutionManagementNumber->setFocus();
}

bool Tf_KojiNew::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == e_ExecutionManagementNumber && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this form counts as leaving the box, not a message
        // box or another window taking the focus.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            e_ExecutionManagementNumberExit();
    }
    return ProjectFormBase::eventFilter(watched, event);
}

void Tf_KojiNew::e_ExecutionManagementNumberExit()
{
    // Blanks around the number are no part of it; the box shows the number as it will be stored.
    const QString number = trimmedProjectNumber(e_ExecutionManagementNumber->text());
    if (number != e_ExecutionManagementNumber->text())
        e_ExecutionManagementNumber->setText(number);
    bool taken = false;
    try {
        taken = projectNumberTaken(db_, number);
    } catch (const DbError &e) {
        prompter_.error(e.text());
        return;
    }
    if (!taken)
        return;
    prompter_.information(QStringLiteral("工事番号") + number + QStringLiteral("は、すでに登録されています。"));
    e_ExecutionManagementNumber->clear();
    e_ExecutionManagementNumber->setFocus();
}

void Tf_KojiNew::bt_RegistrationClick()
{
    if (!fieldsFilled())
        return;
    const ProjectFields f = fields();
    std::optional<QString> taken;
    try {
        taken = insertProject(db_, f);
    } catch (const DbError &e) {
        prompter_.error(e.text());
        return;
    }
    if (taken) {
        if (*taken == f.ExecutionManagementNumber)
            prompter_.error(QStringLiteral("工事番号") + f.ExecutionManagementNumber
                             + QStringLiteral("は、すでに登録されています。"));
        else
            prompter_.error(QStringLiteral("工事番号") + f.ExecutionManagementNumber
                             + QStringLiteral("は、登録済みの工事番号") + *taken
                             + QStringLiteral("と英字の大文字・小文字だけが違うため、登録できません。"));
        e_ExecutionManagementNumber->setFocus();
        return;
    }
    // The project is registered now. Without its first report it is still a sound project: the
    // report list creates the report when it finds none.
    try {
        insertFirstReport(db_, f.ExecutionManagementNumber, Clock::now());
    } catch (const DbError &e) {
        prompter_.error(QStringLiteral("工事は登録しましたが、最初の日報を作成できませんでした。\n") + e.text());
    }
    registeredNumber_ = f.ExecutionManagementNumber;
    accept();
}

// ---------------------------------------------------------------------------------------------

TF_KojiEdit::TF_KojiEdit(QSqlDatabase db, Prompter &prompter, ProjectList &list, QWidget *parent)
    : ProjectFormBase(std::move(db), prompter, list, parent)
{
    setObjectName(QStringLiteral("F_KojiEdit"));
    setWindowTitle(QStringLiteral("現場修正登録"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    CheckBox1 = new QCheckBox(QStringLiteral("工事終了"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    numberRow_->addWidget(CheckBox1);
    // The number is shown but never edited here.
    e_ExecutionManagementNumber->setReadOnly(true);
    makeDisplayBox(e_ExecutionManagementNumber);

    const RecordSet &rows = list.rows();
    const auto text = [&](const char *column) { return list.currentText(QLatin1String(column)); };
    number_ = list.currentNumber();
    ProjectFields shown;
    shown.ExecutionManagementNumber = number_;
    shown.TargetEquipmentName = text("TargetEquipmentName");
    shown.ClientName = text("ClientName");
    shown.ConstructionSubject = text("ConstructionSubject");
    shown.DeliveryDestination = text("DeliveryDestination");
    shown.Start = rows.current(QStringLiteral("Start")).toDate();
    shown.End = rows.current(QStringLiteral("End")).toDate();
    shown.CompanyName = text("CompanyName");
    shown.FieldAgent = text("FieldAgent");
    shown.Biko = text("Biko");
    showProject(shown, text("KojiEnd") == QLatin1String("1"));
    e_TargetEquipmentName->setFocus();
}

void TF_KojiEdit::showProject(const ProjectFields &f, bool finished)
{
    e_ExecutionManagementNumber->setText(number_);
    e_TargetEquipmentName->setText(f.TargetEquipmentName);
    cb_ClientName->setEditText(f.ClientName);
    e_ConstructionSubject->setText(f.ConstructionSubject);
    e_DeliveryDestination->setText(f.DeliveryDestination);
    if (f.Start.isValid())
        dtp_kohkiStart->setDate(f.Start);
    if (f.End.isValid())
        dtp_kohkiEnd->setDate(f.End);
    m_biko->setPlainText(QString(f.Biko).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    cb_CompanyName->setEditText(f.CompanyName);
    cb_FieldAgent->setEditText(f.FieldAgent);
    CheckBox1->setChecked(finished);
    // What the form shows, as stored: a save compares the stored project with it first, so two
    // PCs correcting one project never overwrite each other unasked.
    shownDigest_ = projectDigest(f, finished);
}

void TF_KojiEdit::bt_RegistrationClick()
{
    if (!fieldsFilled())
        return;
    ProjectUpdate result = ProjectUpdate::Saved;
    try {
        runReconnecting(db_, [&] {
            result = updateProject(db_, number_, fields(), CheckBox1->isChecked(), shownDigest_);
        });
        if (result == ProjectUpdate::ChangedElsewhere) {
            // Someone else corrected the project after this form opened: the user decides. The
            // default, キャンセル (and Escape), keeps everything on screen and saves nothing.
            const Prompter::SaveAnswer answer = prompter_.overwriteQuestion(
                QStringLiteral("工事番号%1の工事は、開いた後に他の人が修正しました。").arg(number_)
                + QStringLiteral("\nこの画面の内容で上書きしますか？\n"
                                 "（いいえ：登録されている内容を読み直します。この画面での変更は失われます）"));
            if (answer == Prompter::SaveAnswer::Cancel)
                return;
            if (answer == Prompter::SaveAnswer::No) {
                const std::optional<StoredProject> stored = readProject(db_, number_);
                if (stored) {
                    showProject(stored->fields, stored->finished);
                    return;
                }
                result = ProjectUpdate::Gone;
            } else {
                runReconnecting(db_,
                                [&] { result = updateProject(db_, number_, fields(), CheckBox1->isChecked()); });
            }
        }
    } catch (const DbError &e) {
        prompter_.error(e.text());
        return;
    }
    if (result == ProjectUpdate::Gone) {
        // What was typed stays on screen (it can still be copied); the list shows what is left.
        prompter_.information(projectGoneMessage(number_));
        try {
            list_.refresh();
        } catch (const DbError &e) {
            prompter_.error(e.text());
        }
        return;
    }
    accept();
}
