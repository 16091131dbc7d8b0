#include "printing/xlsx_writer.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace printing {

namespace {

// Width of a text in spreadsheet characters: a full-width character counts twice.
double charWidth(const QString &text)
{
    double width = 0;
    for (const QChar ch : text)
        width += ch.unicode() < 0x2000 || (ch.unicode() >= 0xFF61 && ch.unicode() <= 0xFF9F) ? 1 : 2;
    return width;
}

uint8_t xlsxAlign(TextTable::Align a)
{
    switch (a) {
    case TextTable::Align::Left: return LXW_ALIGN_LEFT;
    case TextTable::Align::Center: return LXW_ALIGN_CENTER;
    case TextTable::Align::Right: return LXW_ALIGN_RIGHT;
    }
    return LXW_ALIGN_LEFT;
}

bool readNumber(const QString &text, double *value)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return false;
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

}  // namespace

bool writeXlsx(const QString &path, const TextTable &table, const XlsxOptions &options, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // The workbook is built in a folder of its own and then written under its name through a save
    // file, which replaces an older file in one step and gives the file the permissions of that
    // older file, or of any new file.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("ファイルを書き込めません: %1\n%2").arg(path, work.errorString()));
    const QString tempPath = work.filePath(QStringLiteral("book.xlsx"));
    const QByteArray tempName = QFile::encodeName(tempPath);
    lxw_workbook *workbook = workbook_new(tempName.constData());
    if (!workbook)
        return fail(QStringLiteral("ファイルを書き込めません: %1").arg(path));
    lxw_worksheet *sheet = nullptr;
    if (workbook_validate_sheet_name(workbook, options.sheetName.toUtf8().constData()) == LXW_NO_ERROR)
        sheet = workbook_add_worksheet(workbook, options.sheetName.toUtf8().constData());
    if (!sheet)  // a name the format does not allow (too long, or with []:*?/\)
        sheet = workbook_add_worksheet(workbook, nullptr);
    if (!sheet) {
        workbook_close(workbook);
        return fail(QStringLiteral("ファイルを書き込めません: %1").arg(path));
    }

    const QByteArray fontName = options.fontName.toUtf8();
    const QByteArray numberFormat = options.numberFormat.toUtf8();
    auto makeFormat = [&](bool framed, uint8_t align, const char *number) {
        lxw_format *format = workbook_add_format(workbook);
        format_set_font_name(format, fontName.constData());
        format_set_font_size(format, options.fontSize);
        format_set_align(format, align);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (framed)
            format_set_border(format, LXW_BORDER_THIN);
        if (number)
            format_set_num_format(format, number);
        return format;
    };

    lxw_format *lineFormat = makeFormat(false, LXW_ALIGN_LEFT, nullptr);
    lxw_row_t row = 0;
    for (const QString &line : options.titleLines)
        worksheet_write_string(sheet, row++, 0, line.toUtf8().constData(), lineFormat);
    if (!options.titleLines.isEmpty())
        ++row;  // one empty row between the title lines and the table

    const int columns = table.columnCount();
    QVector<lxw_format *> textFormats, numberFormats, dateFormats;
    for (int c = 0; c < columns; ++c) {
        textFormats << makeFormat(true, xlsxAlign(table.alignment(c)), nullptr);
        numberFormats << makeFormat(true, xlsxAlign(table.alignment(c)), numberFormat.constData());
        dateFormats << makeFormat(true, xlsxAlign(table.alignment(c)), "yyyy/mm/dd");
    }
    lxw_format *titleFormat = makeFormat(true, LXW_ALIGN_CENTER, nullptr);

    auto writeRow = [&](const QStringList &texts, bool title) {
        for (int c = 0; c < columns; ++c) {
            const QString text = texts.value(c);
            double number = 0;
            const QDate date = !title && options.dateColumns.contains(c)
                                   ? QDate::fromString(text.trimmed(), QStringLiteral("yyyy/MM/dd"))
                                   : QDate();
            if (date.isValid()) {
                lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, lxw_col_t(c), &when, dateFormats[c]);
            } else if (!title && options.numericColumns.contains(c) && readNumber(text, &number))
                worksheet_write_number(sheet, row, lxw_col_t(c), number, numberFormats[c]);
            else if (text.isEmpty())
                worksheet_write_blank(sheet, row, lxw_col_t(c), title ? titleFormat : textFormats[c]);
            else
                worksheet_write_string(sheet, row, lxw_col_t(c), text.toUtf8().constData(),
                                       title ? titleFormat : textFormats[c]);
        }
        ++row;
    };
    writeRow(table.titles, true);
    for (const QStringList &r : table.rows)
        writeRow(r, false);

    for (int c = 0; c < columns; ++c) {
        double width = options.columnWidths.value(c, -1);
        if (width < 0) {
            width = charWidth(table.titles.value(c));
            for (const QStringList &r : table.rows)
                width = std::max(width, charWidth(r.value(c)));
            width = std::min(width + 2, 100.0);
        }
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }

    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR)
        return fail(QStringLiteral("ファイルを書き込めません: %1\n%2").arg(path, QString::fromUtf8(lxw_strerror(result))));
    QFile built(tempPath);
    if (!built.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("ファイルを書き込めません: %1\n%2").arg(path, built.errorString()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(built.readAll()) != built.size() || !out.commit()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return fail(QStringLiteral("ファイルを書き込めません: %1\n%2").arg(path, why));
    }
    return true;
}

}  // namespace printing
