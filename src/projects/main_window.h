#pragma once
// The main window: the list of construction projects, the current project's details, and the
// buttons that register, correct and delete projects and open the tools below.

#include "projects/project_list.h"

#include <QSqlDatabase>
#include <QString>
#include <QWidget>

class Prompter;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class TF_Main : public QWidget {
    Q_OBJECT
public:
    // Reads the project list at once. When the database is not open (start-up could not open it
    // and has shown why) the window opens with an empty list; when the list cannot be read, the
    // error is shown and the list stays empty.
    TF_Main(QSqlDatabase db, Prompter &prompter, QWidget *parent = nullptr);
    ~TF_Main() override;

    // The list's current project (the detail boxes show it); empty texts when the list is empty.
    QString currentProjectNumber() const;   // dbe_ExecutionManagementNumber
    QString currentProjectTitle() const;    // dbe_ConstructionSubject
    QString currentCompanyName() const;     // DB_CompanyName

    ProjectList &projectList() { return list_; }

    // Re-reads the list with the "show finished" choice; the first row becomes current. A
    // database error is shown and leaves the list empty.
    void HyoushiShow();

private slots:
    void chk_ShowEndClick();
    void bt_KojiNewClick();
    void bt_KojiEditClick();
    void bt_KojiSELECTClick();
    void bt_LaborCostClick();
    void bt_LaborDuplicationClick();
    void bt_KojiDleteClick();
    void bt_CloseClick();
    void bt_NippouSearchClick();
    // Hides the rows that do not match the filter box; the current row stays when it matches.
    void e_FilterChange();

private:
    void buildWindow();
    QWidget *buildTopPanel();
    QWidget *buildRightPanel();
    QWidget *buildBottomPanel();
    void applyColumnLayout();
    void rememberColumnWidths();
    // Narrows number, kind and client in proportion when the grid is narrower than their design
    // widths plus the title's, until the user sets widths of their own.
    void fitColumns();
    // True with an open database; otherwise says so, with what to check, and returns false.
    bool databaseReady();
    void showCurrentRow(int row);
    void selectGridRow(int row);
    void gridCurrentChanged(int row);
    // Puts the project `number` back as the current row when it is still listed.
    void goBackTo(const QString &number);

    QSqlDatabase db_;
    Prompter &prompter_;
    ProjectList list_;
    bool syncing_ = false;
    // Widths of the four visible columns: number, kind, client, title.
    int columnWidths_[4] = {200, 328, 300, 500};
    bool applyingWidths_ = false;
    bool userSizedColumns_ = false;

    QTableView *grid_ = nullptr;
    QCheckBox *showEnd_ = nullptr;
    QLineEdit *emNumber_ = nullptr;      // dbe_EMNumber (hidden)
    QLineEdit *companyName_ = nullptr;   // DB_CompanyName (hidden)
    QLineEdit *number_ = nullptr;
    QLineEdit *kind_ = nullptr;
    QLineEdit *client_ = nullptr;
    QLineEdit *subject_ = nullptr;
    QLineEdit *destination_ = nullptr;
    QLineEdit *agent_ = nullptr;
    QLineEdit *start_ = nullptr;
    QLineEdit *end_ = nullptr;
    QPlainTextEdit *m_biko = nullptr;
    QWidget *rightPanel_ = nullptr;
    QLineEdit *e_Filter = nullptr;
    QLineEdit *missingDays_ = nullptr;  // dbe_MissingDays: working days without a report
};
