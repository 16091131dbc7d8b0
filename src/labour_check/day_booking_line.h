#pragma once
// The warning of a labour page while a report is entered: a line under the edit panel that names
// the worker's hours of the same day in other reports ("本日 他工事: …") as soon as the panel names
// a worker, and the marks on the grid's rows whose worker the day takes over the limit, with the
// legend that explains the colour. Nothing is refused; the save asks once (over_limit_question.h).
//
// The lookup runs a short moment after the last keystroke, so typing never waits for it; it always
// reads the database.

#include "labour_check/day_limit.h"
#include "reports/detail_families.h"

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QTimer;
class TStrColGrid;

// The report being entered: its id (its stored rows are replaced by the grid's) and its date.
struct BookingContext {
    int reportId = 0;
    QDate day;
};

class DayBookingLine : public QWidget {
    Q_OBJECT
public:
    // `vendor` is the vendor box of the subcontracted page (nullptr for own-company labour);
    // `filled` tells the grid's rows that hold an entry.
    DayBookingLine(QSqlDatabase db, DetailFamily family, TStrColGrid *grid, QComboBox *vendor, QComboBox *laborer,
                   std::function<BookingContext()> context, std::function<bool(int row)> filled,
                   QWidget *parent = nullptr);
    ~DayBookingLine() override;

    // The pause after the last keystroke before the lookup runs (ms).
    static constexpr int IdleDelay = 250;
    // The colour of a row whose worker's day is over the limit.
    static QColor overLimitColor();

    // After "追　加" or "修　正" wrote `row`: the worker's day with every row of the grid, said in
    // the line, and the marks brought up to date.
    void entryWritten(int row);
    // The report's date changed: the line and the marks are looked up again for the new day.
    void dayChanged();
    // Runs the pending lookup now (and the marks' update); for a caller that cannot wait.
    void lookUpNow();
    // Marks the rows of the workers over the limit, unmarks the others.
    void refreshMarks();

    QString lineText() const;
    bool legendShown() const;
    // Rows marked now (painted over in overLimitColor).
    QSet<int> markedRows() const { return marked_; }

private:
    LabourWorker panelWorker() const;
    // A grid row's worker and regular hours as the save stores them.
    ReportLabourRow rowEntry(int row) const;
    // What the line says about a worker: the other reports of the day, and the day's total with
    // the list's rows when that is over the limit.
    QString dayText(const LabourWorker &w) const;
    void lookUp();
    void setLine(const QString &text, bool entryResult);

    QSqlDatabase db_;
    DetailFamily family_;
    TStrColGrid *grid_;
    QComboBox *vendor_;
    QComboBox *laborer_;
    std::function<BookingContext()> context_;
    std::function<bool(int)> filled_;
    QLabel *line_ = nullptr;
    QWidget *legend_ = nullptr;
    QTimer *idle_ = nullptr;
    QTimer *gridChanged_ = nullptr;
    QSet<int> marked_;
    bool entryResult_ = false;
    QPointer<TStrColGrid> paintedGrid_;  // the grid whose cells paint the marks
};
