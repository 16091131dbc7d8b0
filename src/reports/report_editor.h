#pragma once
// The daily report editor ("工事日報入力"): one report of the current project with its header, the
// work done and planned, and the four detail lists. It works on the report list's current row:
// moving to another day moves that shared list, adding a report moves it to the new one. The
// report on screen is saved quietly before every move.

#include "common/date_edit.h"
#include "common/time_edit.h"
#include "reports/detail_tabs.h"
#include "reports/report_save_store.h"
#include "reports/report.h"

#include <QByteArray>
#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <array>
#include <optional>

struct CopiedReport;
class DetailEditPanel;
class DropDownComboBox;
class PhotoPage;
class Prompter;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class ReportList;
class TStrColGrid;

// The date pickers of the editor; made in one place (makeDatePicker).
using DatePicker = DateEdit;

// The tabs of the detail pages, drawn by the program: the page in front aqua with blue bold text,
// the others white with black text.
class ReportTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit ReportTabBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;
};

// The page control of the detail lists, with the tabs above.
class ReportPages : public QTabWidget {
    Q_OBJECT
public:
    explicit ReportPages(QWidget *parent = nullptr);
};

// Which report the editor has open and what it knew of it when it was loaded. The program reads
// the open report from here; the hidden boxes of the title panel only show it.
struct OpenReport {
    int nikkeiId = 0;       // 0: no report on screen (the list could not be read)
    QString projectNumber;  // the project of the list's current row
    QDate loadedDate;       // the day of the report as loaded or last saved
    // The report as loaded (reportFingerprint): a save compares it with what is stored, so a
    // colleague's change made meanwhile is never overwritten unasked. Empty: not known.
    QByteArray loadedDigest;
    // A report shown but not stored yet (日報の追加, a day picked in the calendar): its first save
    // stores it; left unsaved, it never was.
    bool isNew = false;
    // The day the user already agreed to store a further report on (asked at 日報の追加).
    QDate acceptedDay;

    bool isOpen() const { return nikkeiId != 0 || isNew; }
};

class TF_Nippou : public QDialog {
    Q_OBJECT
    // The detail lists in the order of the editor's pages and grids.
    static constexpr DetailFamily kFamilies[] = {DetailFamily::Mrk, DetailFamily::Outsourcing,
                                                 DetailFamily::ExistsQualification,
                                                 DetailFamily::UsingHeavyMachine};
    // The lines of a memo: none for an empty memo, and a final line break starts no further line.
    static QStringList memoLines(const QPlainTextEdit *memo);
    static void setMemoLines(QPlainTextEdit *memo, const QStringList &lines);

public:
    // `list` is the report list shared with the list window; the editor opens on its current row.
    // `companyName` captions the own-company labour tab.
    TF_Nippou(QSqlDatabase db, Prompter &prompter, ReportList &list, const QString &companyName,
              QWidget *parent = nullptr);
    ~TF_Nippou() override;

    // The folder of the weather icons (default: "天気" beside the executable).
    void setWeatherIconFolder(const QString &folder) { iconFolder_ = folder; }
    // The identifier of the report on screen, as decimal text (empty without one).
    QString nikkeiId() const;
    const OpenReport &openReport() const { return open_; }

    // Handlers and the routines the buttons run.
    void FormShow();
    void SGGridClear();
    // Checks the header before a save the user asked for; false after the message (focus moved).
    bool NikkeiCheckFlg();
    // Saves the report on screen (header, the four detail lists and the photos) in one
    // transaction through the report save, asking what it asks (another report that day, a worker
    // over the day's limit, a colleague's change or delete). With MoveDay false the save is one the
    // user asked for: the header is checked, the day's limit asked about and the success message
    // shown. False when nothing was saved (the message shown, everything typed still on screen).
    bool Registration(bool MoveDay);
    // Opens the editor on a new report of `day` instead of the list's current row (a day picked
    // in the calendar); it is stored by its first save. Call before the window is shown.
    void startWithNewReport(const QDate &day) { newReportDay_ = day; }
    void SuryouSUM();
    void bt_RegistrationClick();
    void bt_AddClick();
    void bt_CopyClick();
    void bt_NextDayClick();
    void bt_PreviousDayClick();
    void bt_NippouPrintClick();
    void bt_CloseClick();
    void Dtp_WorkingDateChange();
    void tp_WorkingEndChange();
    void tp_OverWorkingStartChange();
    void tp_OverWorkingEndChange();
    void chk_OverWorkingClick();
    void C_InputManDropDown();
    void C_KosyuDropDown();
    void C_SyubetuDropDown();
    void C_SaibetuDropDown();
    void C_TaniEnter();
    void C_SuryouExit();
    void C_WeatherChange();
    // The pop-up menu of the grids: the grid it acts on (TGrid), then its commands.
    void PopupMenuPopup();
    void Copy1Click();
    void Paste1Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    TStrColGrid *TGrid() const { return tGrid_; }

    TStrColGrid *grid(DetailFamily family) const;
    // Puts another day's report, picked in the copy window, into the controls (not saved).
    void pasteCopiedReport(const CopiedReport &copy);

signals:
    // The editor is closing; the list returns to this report.
    void closing(const QString &nikkeiId);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    void reject() override;
    void done(int result) override;

private:
    // The form (report_editor_form.cpp): the controls, their layout and the menu.
    void buildWindow();
    QWidget *buildHeader();
    QWidget *buildMemos();
    QWidget *buildPages();
    QWidget *buildButtons();
    // The controls' signals, the buttons' keys.
    void connectControls();
    // Shows the open report's identity in the hidden boxes of the title panel.
    void showOpenReport();
    void showSaveRecord();
    void showWeatherPicture(const QString &weather);
    bool loadHeader();
    void showHeader(const Report &r);
    // Shows a new report of `day`, not stored (日報の追加).
    void showNewReport(const QDate &day);
    // The rest of showing a report, stored or new: lists, photos, the comparison point.
    void finishShowing(bool loaded, const Report &loadedHeader);
    // Whether the screen still shows what was loaded or last saved (photos included).
    bool screenUnchanged() const;
    void focusHeaderFault(HeaderFault fault);
    void loadDetails();
    bool moveDay(bool towardsStart);
    // A time check's message, only for changes the user made.
    void checkTimes(QTimeEdit *changed);
    // The report as the controls show it.
    Report reportFromControls() const;
    // "日報の追加": checks, saves, adds the report of the planned next day and shows it. False
    // when a check refused or a save failed (nothing added).
    bool addReport();
    DetailRowContext detailContext() const;
    // Takes what is being typed in the date and time boxes; false (focus there) when one refuses it.
    bool finishTypedValues();
    // The detail lists' values before a save; false after the message (list and row in front).
    bool checkDetailValues(const QVector<DetailRows> &details);
    // Asks before a report is saved on (or added onto) a day the project has another report for;
    // false for いいえ. `storedDay` is the report's stored day (no question when it is unchanged);
    // with `newReport` the report on screen counts as another one too.
    bool confirmDay(const QDate &day, const QDate &storedDay, bool newReport = false);

    QSqlDatabase db_;
    Prompter &prompter_;
    ReportList &list_;
    QString companyName_;
    QString iconFolder_;
    OpenReport open_;
    bool loading_ = false;
    std::optional<QDate> newReportDay_;
    // What the screen showed right after the report was loaded or last saved: moving to another
    // day saves first only when the screen differs from it (or the photos changed). Nothing when
    // the load failed, so that the move saves as it always did.
    struct ShownReport {
        Report header;
        QVector<QVector<QStringList>> details;
        bool operator==(const ShownReport &) const = default;
    };
    ShownReport shownReport() const;
    std::optional<ShownReport> loadedShown_;
    bool shown_ = false;
    bool closeConfirmed_ = false;
    bool closingSignalled_ = false;
    TStrColGrid *tGrid_ = nullptr;

    // The controls, with their historical names (each is also its object name, by which tests
    // find them).
    QWidget *pn_Top = nullptr;
    QLineEdit *e_NikkeiID = nullptr;
    QLineEdit *e_ExecutionManagementNumber = nullptr;
    QLineEdit *db_ExecutionManagementNumber = nullptr;
    QWidget *pl_ConstructionSitelog = nullptr;
    DatePicker *Dtp_WorkingDate = nullptr;
    DropDownComboBox *C_InputMan = nullptr;
    DropDownComboBox *C_Weather = nullptr;
    QLabel *ImageWeather = nullptr;
    DropDownComboBox *C_Kosyu = nullptr;
    DropDownComboBox *C_Syubetu = nullptr;
    DropDownComboBox *C_Saibetu = nullptr;
    QDoubleSpinBox *C_Suryou = nullptr;
    DropDownComboBox *C_Tani = nullptr;
    QLabel *lb_RuikeiSUM = nullptr;
    QLabel *lb_SaveRecord = nullptr;
    TimeEdit *tp_WorkingStart = nullptr;
    TimeEdit *tp_WorkingEnd = nullptr;
    QCheckBox *chk_OverWorking = nullptr;
    TimeEdit *tp_OverWorkingStart = nullptr;
    QLabel *lb_OverWorkingSpan = nullptr;
    TimeEdit *tp_OverWorkingEnd = nullptr;
    QWidget *pl_Main = nullptr;
    QWidget *pl_WorkDetail = nullptr;
    QPlainTextEdit *m_WorkDetail = nullptr;
    DatePicker *dtp_WorkingPlanDate = nullptr;
    QPlainTextEdit *m_NextWorkSchedule = nullptr;
    QPlainTextEdit *m_WorkDetailPrint = nullptr;
    QPlainTextEdit *m_NextWorkSchedulePrint = nullptr;
    QTabWidget *pgc_ConstructionSitelog = nullptr;
    std::array<TStrColGrid *, 4> grids_{};
    DetailEditPanel *pl_MRK = nullptr;
    DetailEditPanel *pl_Outsourcing = nullptr;
    PhotoPage *pg_Photos = nullptr;  // the "写真" page
    QMenu *PopupMenu = nullptr;
    QAction *Copy1 = nullptr;
    QAction *Paste1 = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QPushButton *bt_Registration = nullptr;
    QPushButton *bt_Add = nullptr;
    QPushButton *bt_Copy = nullptr;
    QPushButton *bt_PreviousDay = nullptr;
    QPushButton *bt_NextDay = nullptr;
    QPushButton *bt_NippouPrint = nullptr;
    QPushButton *bt_Close = nullptr;
};
