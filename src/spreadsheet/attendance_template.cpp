/*
 * Builds a sample attendance-sheet template with libxlsxwriter. writeSampleAttendanceTemplate
 * creates a workbook in a temporary folder, lets writeForm lay out "Sheet1" and writeHowTo fill
 * "使い方", and closes it, which writes the file. It then copies the file beside the target under a
 * hidden ".part" name and renames it into place. cellFormat gives every format the same font and
 * vertical centring, and the constants are the zero-based rows and columns the output fills.
 * sampleTemplateFolder separately looks for an existing template to offer as a starting folder.
 */
#include "spreadsheet/attendance_template.h"

#include "db/program_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace {

constexpr int Blocks = 6;          // rows 4..33: the output copies the sixth block for any further one
constexpr int FirstBlockRow = 3;   // row 4, counted from 0 here as libxlsxwriter counts
constexpr int FirstDayColumn = 2;  // C
constexpr int LastDayColumn = 32;  // AG
constexpr int TotalColumn = 33;    // AH
const char *const Font = "IPAexGothic";

// Each call adds a new format to the workbook, which owns it, so the pointer is usable only until
// workbook_close. `framed` gives a thin border on all four sides.
lxw_format *cellFormat(lxw_workbook *book, bool framed, uint8_t align, const char *numberFormat = nullptr,
                       bool bold = false, double size = 10)
{
    lxw_format *f = workbook_add_format(book);
    format_set_font_name(f, Font);
    format_set_font_size(f, size);
    if (bold)
        format_set_bold(f);
    if (framed)
        format_set_border(f, LXW_BORDER_THIN);
    format_set_align(f, align);
    // Vertical alignment is a separate field from the horizontal one, so this second call keeps
    // `align` and adds centring.
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (numberFormat)
        format_set_num_format(f, numberFormat);
    return f;
}

void writeForm(lxw_workbook *book, lxw_worksheet *sheet)
{
    lxw_format *title = cellFormat(book, false, LXW_ALIGN_LEFT, nullptr, true, 14);
    lxw_format *month = cellFormat(book, false, LXW_ALIGN_LEFT, "yyyy\"年\"m\"月\"", true, 14);
    lxw_format *heading = cellFormat(book, true, LXW_ALIGN_CENTER, nullptr, true);
    lxw_format *day = cellFormat(book, true, LXW_ALIGN_CENTER, "d", true);
    // [$-411] asks for Japanese weekday names whatever the spreadsheet program's language.
    lxw_format *weekday = cellFormat(book, true, LXW_ALIGN_CENTER, "[$-411]aaa");
    lxw_format *name = cellFormat(book, true, LXW_ALIGN_LEFT, nullptr, true);
    lxw_format *kind = cellFormat(book, true, LXW_ALIGN_CENTER, nullptr, false, 9);
    // The empty third section shows zero as a blank cell; 8 shows as "8.0", 7.5 as "7.5" and 7.25
    // as "7.25".
    lxw_format *hours = cellFormat(book, true, LXW_ALIGN_RIGHT, "0.0#;-0.0#;");
    lxw_format *total = cellFormat(book, true, LXW_ALIGN_RIGHT, "0.0#;-0.0#;", true);

    worksheet_set_column(sheet, 0, 0, 16, nullptr);
    worksheet_set_column(sheet, 1, 1, 6, nullptr);
    worksheet_set_column(sheet, FirstDayColumn, LastDayColumn, 4.6, nullptr);
    worksheet_set_column(sheet, TotalColumn, TotalColumn, 7, nullptr);
    // Column AI, just right of the totals, is kept narrow as a margin.
    worksheet_set_column(sheet, TotalColumn + 1, TotalColumn + 1, 2, nullptr);

    // A taller first row leaves room for the 14-point title.
    worksheet_set_row(sheet, 0, 24, nullptr);
    worksheet_write_string(sheet, 0, 0, "工事件名　", title);
    worksheet_write_string(sheet, 0, 13, "出　面　表", title);
    // Row 0, column 15 is P1, the cell the output writes the month into.
    worksheet_write_blank(sheet, 0, 15, month);  // P1: the month, written by the output

    // Row 2: the days, written by the output. Row 3: each day's weekday, computed from row 2 (and
    // left blank for the days a short month lacks).
    worksheet_write_string(sheet, 1, 0, "氏　名", heading);
    worksheet_write_string(sheet, 1, 1, "区分", heading);
    worksheet_write_blank(sheet, 2, 0, heading);
    worksheet_write_blank(sheet, 2, 1, heading);
    for (int c = FirstDayColumn; c <= LastDayColumn; ++c) {
        worksheet_write_blank(sheet, 1, lxw_col_t(c), day);
        char ref[16];
        // Writes the A1-style reference, so row 1, column 2 gives "C2".
        lxw_rowcol_to_cell(ref, 1, lxw_col_t(c));
        const QByteArray formula = QStringLiteral("=IF(%1=\"\",\"\",%1)").arg(QString::fromLatin1(ref)).toLatin1();
        // In column C the formula is =IF(C2="","",C2), which the "aaa" format shows as the weekday
        // of C2. The cached result "" keeps the cell blank until the spreadsheet program
        // recalculates.
        worksheet_write_formula_str(sheet, 2, lxw_col_t(c), formula.constData(), weekday, "");
    }
    worksheet_write_string(sheet, 1, TotalColumn, "合計", heading);
    worksheet_write_blank(sheet, 2, TotalColumn, heading);

    // The five rows of each block, top to bottom; index 3 is the total row and gets the bold
    // format.
    static const char *const kinds[] = {"就業", "残業", "深夜", "計", "備考"};
    for (int b = 0; b < Blocks; ++b) {
        // The name cell spans its block.
        const lxw_row_t first = lxw_row_t(FirstBlockRow + 5 * b);
        worksheet_merge_range(sheet, first, 0, first + 4, 0, "", name);
        for (int i = 0; i < 5; ++i) {
            const lxw_row_t row = first + lxw_row_t(i);
            worksheet_set_row(sheet, row, 15, nullptr);
            worksheet_write_string(sheet, row, 1, kinds[i], kind);
            for (int c = FirstDayColumn; c <= LastDayColumn; ++c)
                worksheet_write_blank(sheet, row, lxw_col_t(c), i == 3 ? total : hours);
            worksheet_write_blank(sheet, row, TotalColumn, total);
        }
    }

    // Rows 1–3 and columns A–B stay in view while scrolling.
    worksheet_freeze_panes(sheet, 3, 2);
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, 8);  // A3
    // One page wide and, with 0, as many pages high as the blocks need.
    worksheet_fit_to_pages(sheet, 1, 0);
    // The title, day and weekday rows are printed again at the top of every page.
    worksheet_repeat_rows(sheet, 0, 2);
    worksheet_set_margins(sheet, 0.4, 0.4, 0.5, 0.5);
}

// One wide column of text, one line per row; rows 0 and 6 get the heading format.
void writeHowTo(lxw_workbook *book, lxw_worksheet *sheet)
{
    lxw_format *text = cellFormat(book, false, LXW_ALIGN_LEFT);
    lxw_format *heading = cellFormat(book, false, LXW_ALIGN_LEFT, nullptr, true, 12);
    worksheet_set_column(sheet, 0, 0, 110, nullptr);
    static const char *const lines[] = {
        "出面表のひな形（工事日報管理が作成）",
        "",
        "工事日報一覧の「出面出力」→ 月と人を選び「エクセルへ出力」→ このファイルを選ぶと、",
        "「Sheet1」の写しに選んだ月の出面を書き込んだブックを、このファイルと同じフォルダーに新しく作ります。",
        "このファイル自体は書き換えません。",
        "",
        "自分の様式を作るときに守ること",
        "・シート名は「Sheet1」",
        "・1行目: A1 に工事件名、P1 に月が入ります",
        "・2行目: C列から AG列に日付が入ります。3行目の同じ列は空にしないで下さい（曜日など）",
        "・4行目から5行ずつが1人分（A列に氏名、C～AG列の1～4行目に就業・残業・深夜・計、AH列に月の合計）。",
        "  33行目まで空の枠を用意して下さい。6人目からは枠が下に写されます",
    };
    lxw_row_t row = 0;
    for (const char *line : lines) {
        worksheet_write_string(sheet, row, 0, line, row == 0 || row == 6 ? heading : text);
        ++row;
    }
}

}  // namespace

QString attendanceTemplateFileName()
{
    return QStringLiteral("出面表ひな形.xlsx");
}

bool writeSampleAttendanceTemplate(const QString &path, QString *error)
{
    // Fills `error` only when the caller passed one, and returns false, so each failure path is a
    // single return.
    auto fail = [&](const QString &why) {
        if (error)
            *error =
                QStringLiteral("出面表のひな形を書き込めません: %1\n%2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    // This early check gives the plain message; the rename at the end checks again in case the
    // file appears meanwhile.
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("同じ名前のファイルが既にあります。上書きはしません。"));
    // The temporary folder and the built file inside it are removed when `work` goes out of scope,
    // on every return.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(work.errorString());
    const QString built = work.filePath(QStringLiteral("template.xlsx"));
    // libxlsxwriter takes a path in the local 8-bit encoding.
    lxw_workbook *book = workbook_new(QFile::encodeName(built).constData());
    if (!book)
        return fail(QStringLiteral("ブックを作れません。"));
    lxw_worksheet *form = workbook_add_worksheet(book, "Sheet1");
    lxw_worksheet *howTo = workbook_add_worksheet(book, "使い方");
    if (!form || !howTo) {
        // Closing also frees `book` on this failure path.
        workbook_close(book);
        return fail(QStringLiteral("ブックを作れません。"));
    }
    writeForm(book, form);
    writeHowTo(book, howTo);
    // Nothing reaches the disk before this call, so a write error shows up here and is reported
    // with lxw_strerror's text.
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(result)));

    // Copied beside the final name, then renamed: a rename never replaces a file that appeared
    // meanwhile.
    const QFileInfo target(path);
    // A file "a/b.xlsx" is first written as "a/.b.xlsx.part".
    const QString aside = QDir(target.absolutePath()).filePath(QStringLiteral(".%1.part").arg(target.fileName()));
    // Clears a leftover of an earlier attempt, since QFile::copy does not replace an existing
    // file.
    QFile::remove(aside);
    if (!QFile::copy(built, aside)) {
        QFile::remove(aside);
        return fail(QStringLiteral("フォルダーに書き込めません。"));
    }
    QFile written(aside);
    written.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther);
    // QFile::rename fails rather than replace an existing file. If the target exists by then, the
    // user gets the same message as at the start.
    if (!written.rename(path)) {
        const QString why = written.errorString();
        QFile::remove(aside);
        return fail(QFileInfo::exists(path)
                        ? QStringLiteral("同じ名前のファイルが既にあります。上書きはしません。")
                        : why);
    }
    return true;
}

QString sampleTemplateFolder(const QString &databasePath)
{
    // With no database path, only the installed folder is tried.
    if (!databasePath.isEmpty()) {
        const QDir beside = QFileInfo(databasePath).absoluteDir();
        if (QFileInfo::exists(beside.filePath(attendanceTemplateFileName())))
            return beside.absolutePath();
    }
    // Installed beside the print fonts' folder (share/sitelog, or the build's program folder).
    const QString fonts = ProgramPaths::resourceDir(QStringLiteral("fonts"));
    if (!fonts.isEmpty()) {
        QDir shipped(fonts);
        // cdUp moves from the fonts folder to its parent, and fails when there is none.
        if (shipped.cdUp() && QFileInfo::exists(shipped.filePath(attendanceTemplateFileName())))
            return shipped.absolutePath();
    }
    // An empty text lets the file dialog pick its own starting folder.
    return QString();
}
