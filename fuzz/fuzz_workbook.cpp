// The workbook reader on arbitrary bytes: opened as a template is, its sheets read, Sheet1 copied,
// filled and its rows copied as the attendance sheet does. Any WorkbookError is a correct answer;
// a crash, a sanitizer finding or a hang is not.
#include "spreadsheet/workbook.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        std::unique_ptr<Workbook> book = Workbook::openData(bytes, QStringLiteral("fuzz.xlsx"));
        for (int i = 0; i < book->sheetCount(); ++i) {
            Worksheet sheet = book->sheet(i);
            for (int row = 1; row <= 6; ++row)
                for (int column = 1; column <= 4; ++column) {
                    (void)sheet.value(row, column);
                    (void)sheet.formula(row, column);
                    (void)sheet.fillIndex(row, column);
                }
            (void)sheet.mergedRanges();
        }
        const int first = book->findSheet(QStringLiteral("Sheet1"));
        if (first >= 0) {
            Worksheet copy = book->sheet(book->copySheetToEnd(first));
            copy.setText(4, 1, QStringLiteral("山田"));
            copy.setNumber(4, 3, 8);
            copy.setFormulaR1C1(4, 34, QStringLiteral("=SUM(RC[-31]:RC[-1])"));
            copy.setFillIndex(4, 1, 35);
            copy.insertCopiedRows(4, 5, 9);
            QTemporaryDir folder;
            book->saveAs(folder.filePath(QStringLiteral("out.xlsx")));
        }
    } catch (const WorkbookError &) {
    }
    return 0;
}
