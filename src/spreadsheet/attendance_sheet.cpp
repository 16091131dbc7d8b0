#include "spreadsheet/attendance_sheet.h"

#include "db/db.h"
#include "spreadsheet/attendance_store.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

constexpr int FirstBlockRow = 4;
constexpr int BlockRows = 5;
constexpr int FirstDayColumn = 3;   // C
constexpr int TotalColumn = 34;     // AH
constexpr int CopiedBlocksBefore = 5;  // the template holds five blocks; later ones are copied
const QString kMonthSum = QStringLiteral("=SUM(RC[-31]:RC[-1])");

class SheetFiller {
public:
    SheetFiller(Worksheet sheet, const QSqlDatabase &db, const AttendanceRequest &request,
                const AttendanceReadFailed &readFailed, const AttendanceProgress &progress)
        : sheet_(sheet), db_(db), request_(request), readFailed_(readFailed), progress_(progress)
    {
        for (const AttendanceNode &n : request.nodes)
            blocks_ += n.ticked ? 1 : 0;
        total_ = 3 * blocks_ * (TotalColumn - FirstDayColumn) + 1;
    }

    bool run()
    {
        writeFixedCells();
        writeBlocks();
        if (!step())
            return false;
        for (LabourRole role :
             {LabourRole::OwnCompanyWorker, LabourRole::Subcontractor, LabourRole::SubcontractedWorker})
            if (!fillPass(role))
                return false;
        progress_(total_, total_);
        return true;
    }

private:
    bool step()
    {
        ++done_;
        return progress_(std::min(done_, total_ - 1), total_);
    }

    void writeFixedCells()
    {
        sheet_.setText(1, 1, QStringLiteral("工事件名　") + request_.projectTitle);
        sheet_.setDate(1, 16, request_.firstDay);
        const int days = request_.firstDay.daysInMonth();
        for (int k = 1; k <= days; ++k)
            sheet_.setDate(2, FirstDayColumn + k - 1, request_.firstDay.addDays(k - 1));
    }

    // One block per ticked node, in tree order. From the sixth block on, the block about to be
    // named is copied below itself first, so a spare block always stays below the last one.
    void writeBlocks()
    {
        int h = FirstBlockRow;
        for (const AttendanceNode &n : request_.nodes) {
            if (!n.ticked)
                continue;
            if (h > FirstBlockRow + BlockRows * (CopiedBlocksBefore - 1))
                sheet_.insertCopiedRows(h, BlockRows, h + BlockRows);
            sheet_.setText(h, 1, n.text);
            names_ << n.text;
            h += BlockRows;
        }
    }

    // The date of a day column, as row 2 holds it; an empty cell is day zero.
    QDate dayOf(int column) const
    {
        const CellValue v = sheet_.value(2, column);
        // A formula that leaves the day blank (as templates do for the days a month lacks) counts
        // as an empty cell.
        if (v.kind == CellValue::Empty || (v.kind == CellValue::Text && v.text.trimmed().isEmpty()))
            return serialToDate(0);
        if (v.kind == CellValue::Number)
            return serialToDate(v.number);
        if (v.kind == CellValue::Text) {
            for (const char *format : {"yyyy/M/d", "M/d/yyyy", "yyyy-M-d"}) {
                const QDate d = QDate::fromString(v.text.trimmed(), QString::fromLatin1(format));
                if (d.isValid())
                    return d;
            }
        }
        throw WorkbookError(QStringLiteral("シート「%1」のセル %2 が日付として読めません。")
                                .arg(sheet_.name(), cellName(2, column)));
    }

    void colourCell(int row, int column, int colour) { sheet_.setFillIndex(row, column, colour); }

    // The name cell, the label column and one day column of a block.
    void colourDay(int r, int column, int colour)
    {
        colourCell(r, 1, colour);
        for (int i = 0; i < BlockRows; ++i) {
            colourCell(r + i, 2, colour);
            colourCell(r + i, column, colour);
        }
    }

    void colourColumn(int r, int column, int colour)
    {
        for (int i = 0; i < BlockRows; ++i)
            colourCell(r + i, column, colour);
    }

    void showDbError()
    {
        if (readFailed_)
            readFailed_();
    }

    // The dates of the day columns a walk visits, as far as they read as dates (a column that
    // does not stops the output when its day is handled).
    QList<QDate> walkedDays() const
    {
        QList<QDate> days;
        for (int column = FirstDayColumn; column < TotalColumn && !sheet_.value(3, column).isNull(); ++column) {
            try {
                days << dayOf(column);
            } catch (const WorkbookError &) {
            }
        }
        return days;
    }

    // The month's hours of the role's table, read at the first day that needs them: one statement
    // for all blocks, days and passes. A failed read is told for the day that needed it and tried
    // again at the next day, so a failure of a moment leaves only that day empty.
    const LabourMonth *labourFor(LabourRole role)
    {
        std::optional<LabourMonth> &month = role == LabourRole::OwnCompanyWorker ? own_ : subcontracted_;
        if (!month) {
            try {
                month = LabourMonth::read(db_, role != LabourRole::OwnCompanyWorker, request_.projectNumber,
                                          walkedDays());
            } catch (const DbError &) {
                return nullptr;
            }
        }
        return &*month;
    }

    // Whether a block's name is a vendor's, asked for all blocks at once.
    bool isVendor(const QString &name)
    {
        // The group of rows without a vendor is a subcontractor's block.
        if (name == unnamedSubcontractorLabel())
            return true;
        if (!vendors_) {
            QStringList names = names_;
            names.removeAll(subcontractedLabourCategory());
            names.removeAll(unnamedSubcontractorLabel());
            names.removeAll(QString());
            try {
                vendors_ = subcontractorNamesAmong(db_, names);
            } catch (const DbError &) {
                showDbError();
                return false;
            }
        }
        return vendors_->contains(name);
    }

    void writeDay(LabourRole role, int r, int column, const QString &name)
    {
        const QDate day = dayOf(column);
        const LabourMonth *month = labourFor(role);
        if (!month) {
            showDbError();
            return;
        }
        const DayHours h = month->hours(role, day, name);
        const double values[4] = {h.normal, h.over, h.lateNight, h.normal + h.over + h.lateNight};
        for (int i = 0; i < 4; ++i)
            if (values[i] > 0)
                sheet_.setNumber(r + i, column, values[i]);
    }

    // One pass over the blocks written for the ticked nodes, each looked up by its node's name
    // (the name cell may show it cleaned of characters a workbook cannot hold). A block whose
    // name is empty stands for nobody and gets no hours; the blocks after it are filled all the
    // same, and a blank name cell of the template below them starts nothing.
    bool fillPass(LabourRole role)
    {
        for (int b = 0; b < names_.size(); ++b) {
            const int r = FirstBlockRow + BlockRows * b;
            const QString &name = names_.at(b);
            int category = 0;
            if (role == LabourRole::OwnCompanyWorker && name == ownLabourCategory())
                category = OwnLabourColour;
            else if (role == LabourRole::Subcontractor && name == subcontractedLabourCategory())
                category = SubcontractedLabourColour;
            const bool vendorTest = role == LabourRole::Subcontractor && name != subcontractedLabourCategory();
            bool vendor = false;
            int column = FirstDayColumn;
            // The walk ends at the totals column, or earlier where row 3 holds no readable value.
            for (; column < TotalColumn && !sheet_.value(3, column).isNull(); ++column) {
                if (category != 0)
                    colourDay(r, column, category);
                if (vendorTest) {
                    vendor = isVendor(name);
                    if (vendor)
                        colourDay(r, column, SubcontractorColour);
                }
                if (!name.isEmpty())
                    writeDay(role, r, column, name);
                if (!step())
                    return false;
            }
            if (category != 0)
                colourColumn(r, TotalColumn, category);
            if (vendor)
                colourColumn(r, column, SubcontractorColour);
            for (int i = 0; i < 4; ++i)
                sheet_.setFormulaR1C1(r + i, TotalColumn, kMonthSum);
        }
        return true;
    }

    Worksheet sheet_;
    QSqlDatabase db_;
    const AttendanceRequest &request_;
    const AttendanceReadFailed &readFailed_;
    const AttendanceProgress &progress_;
    std::optional<LabourMonth> own_;
    std::optional<LabourMonth> subcontracted_;
    std::optional<QSet<QString>> vendors_;
    QStringList names_;  // the names of the blocks written, in sheet order
    int blocks_ = 0;
    int total_ = 1;
    int done_ = 0;
};

}  // namespace

QString attendanceTemplateSheet()
{
    return QStringLiteral("Sheet1");
}

bool fillAttendanceSheet(Workbook &book, const QSqlDatabase &db, const AttendanceRequest &request,
                         const AttendanceReadFailed &readFailed, const AttendanceProgress &progress)
{
    const int source = book.findSheet(attendanceTemplateSheet());
    if (source < 0)
        throw WorkbookError(QStringLiteral("テンプレートのブックに「%1」という名前のシートがありません。")
                                .arg(attendanceTemplateSheet()));
    const int copy = book.copySheetToEnd(source);
    return SheetFiller(book.sheet(copy), db, request, readFailed, progress).run();
}

QString attendanceOutputPath(const QString &templatePath, const QDate &firstDay)
{
    const QFileInfo info(templatePath);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral("_出面表_") + firstDay.toString(QStringLiteral("yyyy年MM月"));
    QString path = stem + QStringLiteral(".xlsx");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral(" (%1).xlsx").arg(n);
    return path;
}

QString writeAttendanceWorkbook(const QString &templatePath, const QSqlDatabase &db,
                                const AttendanceRequest &request, const AttendanceReadFailed &readFailed,
                                const AttendanceProgress &progress, QStringList *cleanedCells)
{
    std::unique_ptr<Workbook> book = Workbook::open(templatePath);
    if (!fillAttendanceSheet(*book, db, request, readFailed, progress))
        return QString();
    if (cleanedCells)
        *cleanedCells = book->cleanedCells();
    // A file that appears under the chosen name meanwhile is not overwritten: the next free
    // name is taken instead.
    for (int attempt = 0;; ++attempt) {
        const QString path = attendanceOutputPath(templatePath, request.firstDay);
        try {
            book->saveAs(path);
            return path;
        } catch (const WorkbookError &) {
            if (attempt >= 3 || !QFileInfo::exists(path))
                throw;
        }
    }
}
