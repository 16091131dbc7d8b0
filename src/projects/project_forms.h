#pragma once
// The two project forms: registering a new project (with its first daily report) and correcting
// the current one. Both re-read the main window's project list whenever they close.

#include "projects/project_store.h"

#include <QDialog>
#include <QSqlDatabase>

class DropDownComboBox;
class Prompter;
class ProjectList;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The fields both forms show, their checks and the suggestion lists.
class ProjectFormBase : public QDialog {
    Q_OBJECT
public:
    void done(int result) override;

protected:
    ProjectFormBase(QSqlDatabase db, Prompter &prompter, ProjectList &list, QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;

    // The mandatory fields in screen order; the first empty one gets its message and the focus.
    bool fieldsFilled();
    ProjectFields fields() const;
    void fillSuggestions(QComboBox *box, const QString &column);

    QSqlDatabase db_;
    Prompter &prompter_;
    ProjectList &list_;
    // The number of a project registered by this form: the current row of the list afterwards.
    QString registeredNumber_;

    QHBoxLayout *numberRow_ = nullptr;
    QLineEdit *e_ExecutionManagementNumber = nullptr;
    QLineEdit *e_TargetEquipmentName = nullptr;
    DropDownComboBox *cb_ClientName = nullptr;
    QLineEdit *e_ConstructionSubject = nullptr;
    QLineEdit *e_DeliveryDestination = nullptr;
    QDateEdit *dtp_kohkiStart = nullptr;
    QDateEdit *dtp_kohkiEnd = nullptr;
    DropDownComboBox *cb_CompanyName = nullptr;
    DropDownComboBox *cb_FieldAgent = nullptr;
    QPlainTextEdit *m_biko = nullptr;
    QPushButton *bt_Registration = nullptr;
    QPushButton *bt_Cancel = nullptr;

protected slots:
    virtual void bt_RegistrationClick() = 0;
    void bt_CancelClick();
    void cb_ClientNameDropDown();
    void cb_CompanyNameDropDown();
    void cb_FieldAgentDropDown();
};

// Registers a new project and its first daily report.
class Tf_KojiNew : public ProjectFormBase {
    Q_OBJECT
public:
    Tf_KojiNew(QSqlDatabase db, Prompter &prompter, ProjectList &list, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void bt_RegistrationClick() override;
    // Leaving the number box: a number already registered (exactly, letter case included) is
    // reported and emptied.
    void e_ExecutionManagementNumberExit();
};

// Corrects the current project of `list` and marks it finished or running.
class TF_KojiEdit : public ProjectFormBase {
    Q_OBJECT
public:
    TF_KojiEdit(QSqlDatabase db, Prompter &prompter, ProjectList &list, QWidget *parent = nullptr);

protected slots:
    void bt_RegistrationClick() override;

private:
    // Fills the controls with a project and remembers its digest for the change check.
    void showProject(const ProjectFields &fields, bool finished);

    QString number_;  // the project being corrected; never changes
    QByteArray shownDigest_;
    QCheckBox *CheckBox1 = nullptr;
};
