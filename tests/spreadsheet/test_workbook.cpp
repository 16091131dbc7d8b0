// The workbook layer on real files: a template written by libxlsxwriter, changed, saved as a new
// file and read back; broken input refused with a message and nothing written.
#include "attendance_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <zip.h>

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A copy of `from` with one entry's content replaced.
void replaceEntry(const QString &from, const QString &to, const char *entry, const QByteArray &content)
{
    QFile::copy(from, to);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(to).constData(), 0, &error);
    ASSERT_NE(z, nullptr);
    zip_source_t *src = zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0);
    ASSERT_GE(zip_file_add(z, entry, src, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// The text of one entry of a zip file, or empty.
QByteArray entryText(const QString &path, const char *entry)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) == 0) {
        data.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen(z, entry, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(z);
    return data;
}

class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString templatePath;

    void SetUp() override
    {
        templatePath = dir.filePath(QStringLiteral("template.xlsx"));
        writeAttendanceTemplate(templatePath);
    }

    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST(FormulaR1C1, BecomesA1ForTheCell)
{
    struct Case {
        const char *r1c1;
        int row, column;
        const char *a1;
    } cases[] = {
        {"=SUM(RC[-31]:RC[-1])", 4, 34, "SUM(C4:AG4)"},
        {"=SUM(RC[-31]:RC[-1])", 37, 34, "SUM(C37:AG37)"},
        {"=R2C3", 9, 9, "$C$2"},
        {"=R[1]C[-1]*2+RC", 5, 5, "D6*2+E5"},
        {"=ROUND(R[-1]C,0)", 5, 3, "ROUND(C4,0)"},
        {"=\"RC[-1]\"&RC[-1]", 2, 2, "\"RC[-1]\"&A2"},
        {"=RC[-5]", 2, 2, "#REF!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formulaR1C1ToA1(QString::fromUtf8(c.r1c1), c.row, c.column), QString::fromUtf8(c.a1))
            << c.r1c1;
}

TEST(CellNames, ReadAndWrite)
{
    EXPECT_EQ(cellName(4, 34), QStringLiteral("AH4"));
    EXPECT_EQ(cellName(1, 16384), QStringLiteral("XFD1"));
    int row = 0, column = 0;
    EXPECT_TRUE(parseCellName(QStringLiteral("AI38"), &row, &column));
    EXPECT_EQ(row, 38);
    EXPECT_EQ(column, 35);
    EXPECT_FALSE(parseCellName(QStringLiteral("38"), &row, &column));
    EXPECT_FALSE(parseCellName(QStringLiteral("A0"), &row, &column));
    EXPECT_EQ(serialToDate(0), QDate(1899, 12, 30));
    EXPECT_EQ(dateToSerial(QDate(2024, 6, 1)), 45444);
}

TEST_F(WorkbookTest, CopiedSheetIsFilledAndSavedAsANewFileTheTemplateUntouched)
{
    const QByteArray before = fileHash(templatePath);
    auto book = Workbook::open(templatePath);
    ASSERT_EQ(book->sheetCount(), 2);
    EXPECT_EQ(book->findSheet(QStringLiteral("Sheet1")), 0);
    EXPECT_EQ(book->findSheet(QStringLiteral("Sheet9")), -1);
    Worksheet template1 = book->sheet(0);
    EXPECT_EQ(template1.value(1, 1).text, QStringLiteral("工事件名"));  // a shared string
    EXPECT_EQ(template1.value(4, 2).text, QStringLiteral("就業"));
    EXPECT_TRUE(template1.value(4, 3).isEmpty());  // a formatted cell without a value

    const int copy = book->copySheetToEnd(0);
    EXPECT_EQ(copy, 2);
    EXPECT_EQ(book->sheetName(copy), QStringLiteral("Sheet1 (2)"));
    Worksheet s = book->sheet(copy);
    s.setText(1, 1, QStringLiteral("工事件名　 市道改良 "));
    s.setDate(1, 16, QDate(2024, 6, 1));
    s.setDate(2, 3, QDate(2024, 6, 1));
    s.setNumber(4, 3, 7.5);
    s.setText(4, 1, QStringLiteral("自社労務"));
    s.setFormulaR1C1(4, 34, QStringLiteral("=SUM(RC[-31]:RC[-1])"));
    s.setNumber(60, 40, 1);  // a new row and cell beyond everything
    s.setText(5, 2, QString());  // empties the label, keeps the format
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    book->saveAs(out);
    EXPECT_EQ(fileHash(templatePath), before);

    auto back = Workbook::open(out);
    ASSERT_EQ(back->sheetCount(), 3);
    EXPECT_EQ(back->sheetName(2), QStringLiteral("Sheet1 (2)"));
    Worksheet r = back->sheet(2);
    EXPECT_EQ(r.value(1, 1).text, QStringLiteral("工事件名　 市道改良 "));
    EXPECT_EQ(r.value(1, 16).number, 45444);
    EXPECT_EQ(r.numberFormat(1, 16), QStringLiteral("yyyy/mm/dd"));  // its own date format kept
    EXPECT_EQ(r.numberFormat(2, 3), QStringLiteral("d"));
    EXPECT_EQ(r.value(4, 3).number, 7.5);
    EXPECT_EQ(r.numberFormat(4, 3), QStringLiteral("0.0"));
    EXPECT_EQ(r.value(4, 1).text, QStringLiteral("自社労務"));
    EXPECT_EQ(r.formula(4, 34), QStringLiteral("SUM(C4:AG4)"));
    EXPECT_EQ(r.value(60, 40).number, 1);
    EXPECT_TRUE(r.value(5, 2).isEmpty());
    EXPECT_EQ(r.borderId(5, 2), back->sheet(0).borderId(5, 2));
    EXPECT_EQ(r.value(3, 4).text, QStringLiteral("水"));
    // The template sheet in the new file is as it was.
    EXPECT_EQ(back->sheet(0).value(1, 1).text, QStringLiteral("工事件名"));
    EXPECT_TRUE(back->sheet(0).value(4, 3).isEmpty());
    EXPECT_EQ(back->sheet(1).value(1, 1).text, QStringLiteral("別のシート"));
    // The written sheet's formulas keep no result worked out before the changes: a program
    // that shows stored results computes them again. The untouched sheet keeps its results.
    EXPECT_EQ(r.formula(35, 34), QStringLiteral("SUM(AH4:AH33)"));
    EXPECT_TRUE(r.value(35, 34).isEmpty());
    EXPECT_EQ(back->sheet(0).value(35, 34).kind, CellValue::Number);

    // Saving never replaces a file.
    const QByteArray written = fileHash(out);
    EXPECT_THROW(book->saveAs(out), WorkbookError);
    EXPECT_EQ(fileHash(out), written);
    // A second copy gets the next name.
    EXPECT_EQ(back->sheetName(back->copySheetToEnd(0)), QStringLiteral("Sheet1 (3)"));
}

// A text holding characters no XML part can hold (a control character from a paste) is written
// without them, the cell is named, and every part of the file stays well-formed XML.
TEST_F(WorkbookTest, TextsAreWrittenWithoutCharactersAWorkbookCannotHold)
{
    EXPECT_EQ(workbookSafeText(QStringLiteral("山田\u0001太郎\t\r\n\u001F\uFFFF")),
              QStringLiteral("山田太郎\t\r\n"));
    EXPECT_EQ(workbookSafeText(QStringLiteral("𠮷野") + QChar(0xD842)), QStringLiteral("𠮷野"));
    auto book = Workbook::open(templatePath);
    Worksheet s = book->sheet(book->copySheetToEnd(0));
    s.setText(4, 1, QStringLiteral("山田") + QChar(1) + QStringLiteral("太郎"));
    s.setText(9, 1, QStringLiteral("佐藤"));
    EXPECT_EQ(book->cleanedCells(), QStringList{QStringLiteral("Sheet1 (2)!A4")});
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    book->saveAs(out);
    EXPECT_EQ(Workbook::open(out)->sheet(2).value(4, 1).text, QStringLiteral("山田太郎"));

    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    const zip_int64_t entries = zip_get_num_entries(z, 0);
    zip_discard(z);
    int parts = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &error);
        const QByteArray name = zip_get_name(z, zip_uint64_t(i), 0);
        zip_discard(z);
        if (!name.endsWith(".xml") && !name.endsWith(".rels"))
            continue;
        ++parts;
        QXmlStreamReader xml(entryText(out, name.constData()));
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << name.toStdString() << ": " << xml.errorString().toStdString();
    }
    EXPECT_GT(parts, 5);
}

TEST_F(WorkbookTest, InsertedCopyOfRowsMovesWhatFollowsAndKeepsFormats)
{
    auto book = Workbook::open(templatePath);
    Worksheet s = book->sheet(book->copySheetToEnd(0));
    s.setNumber(29, 3, 4);
    s.setFormulaR1C1(29, 34, QStringLiteral("=SUM(RC[-31]:RC[-1])"));
    s.insertCopiedRows(29, 5, 34);

    // The copy: labels, values, formulas moved along, formats, heights, merged name cells.
    EXPECT_EQ(s.value(34, 2).text, QStringLiteral("就業"));
    EXPECT_EQ(s.value(37, 2).text, QStringLiteral("合計"));
    EXPECT_EQ(s.value(34, 3).number, 4);
    EXPECT_EQ(s.formula(34, 34), QStringLiteral("SUM(C34:AG34)"));
    EXPECT_EQ(s.formula(29, 34), QStringLiteral("SUM(C29:AG29)"));
    EXPECT_EQ(s.numberFormat(38, 20), QStringLiteral("0.0"));
    EXPECT_EQ(s.rowHeight(34), 18);
    EXPECT_EQ(s.rowHeight(38), 18);
    EXPECT_TRUE(s.mergedRanges().contains(QStringLiteral("A29:A33")));
    EXPECT_TRUE(s.mergedRanges().contains(QStringLiteral("A34:A38")));
    // What followed moved down five rows, its formula too, the rows above did not move.
    EXPECT_EQ(s.value(40, 1).text, QStringLiteral("備考"));
    EXPECT_TRUE(s.value(35, 1).isEmpty());
    EXPECT_EQ(s.formula(40, 34), QStringLiteral("SUM(AH4:AH33)"));
    EXPECT_EQ(s.value(24, 2).text, QStringLiteral("就業"));
    EXPECT_EQ(s.rowHeight(39), 0);

    const QString out = dir.filePath(QStringLiteral("rows.xlsx"));
    book->saveAs(out);
    auto back = Workbook::open(out);
    Worksheet r = back->sheet(2);
    EXPECT_EQ(r.value(40, 1).text, QStringLiteral("備考"));
    EXPECT_EQ(r.mergedRanges().size(), 7);
}

TEST_F(WorkbookTest, InsertedCopyOfRowsTakesTheirConditionalFormatsAndValidations)
{
    // Sundays shaded over the blocks, an input rule on the hour cells, a rule that spans the
    // rows below, and a rule on the note only.
    writeAttendanceTemplate(templatePath, "Sheet1", [](lxw_worksheet *ws) {
        lxw_conditional_format sunday{};
        sunday.type = LXW_CONDITIONAL_TYPE_FORMULA;
        sunday.value_string = const_cast<char *>("=WEEKDAY(C$2)=1");
        worksheet_conditional_format_range(ws, 3, 2, 32, 32, &sunday);
        lxw_conditional_format wide{};
        wide.type = LXW_CONDITIONAL_TYPE_FORMULA;
        wide.value_string = const_cast<char *>("=$A$1=\"\"");
        worksheet_conditional_format_range(ws, 0, 35, 39, 35, &wide);
        lxw_conditional_format note{};
        note.type = LXW_CONDITIONAL_TYPE_FORMULA;
        note.value_string = const_cast<char *>("=$A$1=\"\"");
        worksheet_conditional_format_range(ws, 34, 0, 34, 0, &note);
        lxw_data_validation hours{};
        hours.validate = LXW_VALIDATION_TYPE_DECIMAL;
        hours.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
        hours.minimum_number = 0;
        hours.maximum_number = 24;
        worksheet_data_validation_range(ws, 23, 2, 31, 32, &hours);
    });
    auto book = Workbook::open(templatePath);
    Worksheet s = book->sheet(book->copySheetToEnd(0));
    s.insertCopiedRows(29, 5, 34);
    s.insertCopiedRows(34, 5, 39);
    const QString out = dir.filePath(QStringLiteral("rules.xlsx"));
    book->saveAs(out);
    const QByteArray sheetXml = entryText(out, "xl/worksheets/sheet3.xml");
    EXPECT_TRUE(sheetXml.contains("sqref=\"C4:AG33 C34:AG38 C39:AG43\""));
    EXPECT_TRUE(sheetXml.contains("sqref=\"AJ1:AJ50\""));  // moved down, covering the copies already
    EXPECT_TRUE(sheetXml.contains("sqref=\"A45\""));        // the note moved, nothing added
    EXPECT_TRUE(sheetXml.contains("sqref=\"C24:AG32 C34:AG37 C39:AG42\""));
}

TEST_F(WorkbookTest, FillByPaletteIndexKeepsFontBorderAndNumberFormat)
{
    auto book = Workbook::open(templatePath);
    Worksheet s = book->sheet(book->copySheetToEnd(0));
    const int font = s.fontId(4, 5), border = s.borderId(4, 5);
    s.setFillIndex(4, 5, 35);
    s.setFillIndex(4, 5, 35);
    s.setFillIndex(5, 5, 34);
    s.setFillIndex(50, 50, 19);  // a cell that did not exist
    EXPECT_EQ(s.fillIndex(4, 5), 35);
    EXPECT_EQ(s.fillIndex(5, 5), 34);
    EXPECT_EQ(s.fillIndex(6, 5), -1);  // the same format elsewhere stays plain
    const QString out = dir.filePath(QStringLiteral("fill.xlsx"));
    book->saveAs(out);

    auto back = Workbook::open(out);
    Worksheet r = back->sheet(2);
    EXPECT_EQ(r.fillIndex(4, 5), 35);
    EXPECT_EQ(r.fillIndex(50, 50), 19);
    EXPECT_EQ(r.numberFormat(4, 5), QStringLiteral("0.0"));
    EXPECT_EQ(r.fontId(4, 5), font);
    EXPECT_EQ(r.borderId(4, 5), border);
    EXPECT_EQ(r.fillIndex(4, 6), -1);
    // The stored colour list starts with eight fixed colours before the palette's 56: index 35
    // (light green) is stored as 42, 34 (light turquoise) as 41, 19 (light yellow) as 26.
    const QByteArray styles = entryText(out, "xl/styles.xml");
    for (const char *stored : {"indexed=\"42\"", "indexed=\"41\"", "indexed=\"26\""})
        EXPECT_TRUE(styles.contains(stored)) << stored;
    EXPECT_FALSE(styles.contains("indexed=\"35\""));
    EXPECT_THROW(s.setFillIndex(4, 5, 57), WorkbookError);
}

TEST_F(WorkbookTest, CopyOfASheetKeepsItsLinksButNotWhatItCannotShare)
{
    // A sheet with a note (drawn through parts of its own) and a link to a web page.
    const QString path = dir.filePath(QStringLiteral("notes.xlsx"));
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    worksheet_write_string(ws, 0, 0, "見出し", nullptr);
    worksheet_write_comment(ws, 0, 0, "メモ");
    worksheet_write_url(ws, 1, 0, "https://example.com/", nullptr);
    workbook_close(wb);

    auto book = Workbook::open(path);
    const int copy = book->copySheetToEnd(0);
    book->sheet(copy).setText(3, 1, QStringLiteral("追加"));
    const QString out = dir.filePath(QStringLiteral("notes_out.xlsx"));
    book->saveAs(out);

    const QByteArray sheetXml = entryText(out, "xl/worksheets/sheet2.xml");
    const QByteArray relsXml = entryText(out, "xl/worksheets/_rels/sheet2.xml.rels");
    EXPECT_FALSE(sheetXml.contains("legacyDrawing"));
    EXPECT_TRUE(sheetXml.contains("<hyperlink"));
    EXPECT_TRUE(relsXml.contains("https://example.com/"));
    EXPECT_FALSE(relsXml.contains("comments"));
    EXPECT_TRUE(entryText(out, "xl/worksheets/sheet1.xml").contains("legacyDrawing"));
    auto back = Workbook::open(out);
    EXPECT_EQ(back->sheet(1).value(1, 1).text, QStringLiteral("見出し"));
    EXPECT_EQ(back->sheet(1).value(3, 1).text, QStringLiteral("追加"));
}

TEST_F(WorkbookTest, BadInputIsRefusedWithAMessage)
{
    const QString notZip = dir.filePath(QStringLiteral("text.xlsx"));
    {
        QFile f(notZip);
        f.open(QIODevice::WriteOnly);
        f.write("これはブックではありません");
    }
    const QString damaged = dir.filePath(QStringLiteral("damaged.xlsx"));
    replaceEntry(templatePath, damaged, "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c");
    const QString noWorkbook = dir.filePath(QStringLiteral("noworkbook.xlsx"));
    replaceEntry(templatePath, noWorkbook, "_rels/.rels", "<Relationships/>");

    struct Case {
        QString path;
        const char *expected;  // a piece of the message
    } cases[] = {
        {notZip, "として開けません"},
        {noWorkbook, "形式になっていません"},
        {dir.filePath(QStringLiteral("missing.xlsx")), "見つかりません"},
    };
    for (const Case &c : cases) {
        try {
            Workbook::open(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const WorkbookError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
    // A damaged sheet is noticed when the sheet is read.
    auto book = Workbook::open(damaged);
    try {
        book->sheet(0);
        ADD_FAILURE();
    } catch (const WorkbookError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("シート「Sheet1」のデータが壊れている"))) << e.message().toStdString();
    }
}

TEST_F(WorkbookTest, OldFormatNeedsLibreOffice)
{
    const QString xls = dir.filePath(QStringLiteral("old.xls"));
    QFile::copy(templatePath, xls);
    if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is installed; the conversion is used instead";
    try {
        Workbook::open(xls);
        ADD_FAILURE();
    } catch (const WorkbookError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("LibreOffice"))) << e.message().toStdString();
    }
}

TEST_F(WorkbookTest, UnwritableFolderLeavesNothing)
{
    auto book = Workbook::open(templatePath);
    QDir(dir.path()).mkdir(QStringLiteral("ro"));
    const QString ro = dir.filePath(QStringLiteral("ro"));
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(ro).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_THROW(book->saveAs(ro + QStringLiteral("/out.xlsx")), WorkbookError);
    EXPECT_TRUE(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

TEST_F(WorkbookTest, HostileWorkbooksAreRefusedWithAMessageAndNothingIsWritten)
{
    const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    QFile original(templatePath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    const auto writeBytes = [&](const char *name, const QByteArray &content) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    writeBytes("cut.xlsx", bytes.left(bytes.size() / 2));
    // A workbook saved with a password and the old binary format are both compound files, told
    // apart by the streams their directory names (in UTF-16).
    const auto compound = [](const char *stream) {
        QByteArray b = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1016, '\0');
        for (const char *c = stream; *c; ++c)
            b.append(*c).append('\0');
        return b + QByteArray(3000, '\0');
    };
    writeBytes("password.xlsx", compound("EncryptedPackage"));
    writeBytes("renamed.xlsx", compound("Workbook"));
    writeBytes("document.xlsx", compound("WordDocument"));
    // 110 MB of blanks packed into a few hundred kilobytes.
    replaceEntry(templatePath, path("bomb.xlsx"), "xl/media/padding.xml", QByteArray(110 << 20, ' '));
    replaceEntry(templatePath, path("macro.xlsm"), "xl/vbaProject.bin", QByteArray("Attribute VB_Name"));
    replaceEntry(templatePath, path("climbing.xlsx"), "../../outside.xml", QByteArray("<x/>"));
    replaceEntry(templatePath, path("absolute.xlsx"), "/etc/sitelog.xml", QByteArray("<x/>"));
    replaceEntry(templatePath, path("brokenbook.xlsx"), "xl/workbook.xml",
                 QByteArray("<workbook><sheets><sheet name="));
    QByteArray millionRows =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 1; r <= 1000000; ++r)
        millionRows += "<row r=\"" + QByteArray::number(r) + "\"/>";
    millionRows += "</sheetData></worksheet>";
    replaceEntry(templatePath, path("million.xlsx"), "xl/worksheets/sheet1.xml", millionRows);
    replaceEntry(
        templatePath, path("farrow.xlsx"), "xl/worksheets/sheet1.xml",
        "<worksheet><sheetData><row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row></sheetData></worksheet>");
    const QStringList inputs = filesInDir();

    struct Case {
        const char *file;
        const char *expected;  // a piece of the message
        bool atSheet;          // noticed when the sheet is read rather than at opening
    } cases[] = {
        {"cut.xlsx", "として開けません", false},
        {"password.xlsx", "パスワードで保護されている", false},
        {"renamed.xlsx", "名前は .xlsx ですが、中身は Excel 97-2003 形式（.xls）のブックです", false},
        {"document.xlsx", "として開けません", false},
        {"bomb.xlsx", "展開すると大きすぎる", false},
        {"macro.xlsm", "マクロを含むブック", false},
        {"climbing.xlsx", "正しくない部品名（../../outside.xml）", false},
        {"absolute.xlsx", "正しくない部品名（/etc/sitelog.xml）", false},
        {"brokenbook.xlsx", "壊れているため読めません", false},
        {"million.xlsx", "行が多すぎる", true},
        {"farrow.xlsx", "データが壊れている", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        try {
            auto book = Workbook::open(path(c.file));
            EXPECT_TRUE(c.atSheet) << "opened";
            book->copySheetToEnd(0);
            ADD_FAILURE() << "read";
        } catch (const WorkbookError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(filesInDir(), inputs) << "nothing written";
}

TEST_F(WorkbookTest, ExternalLinksAreKeptAsTheyAreAndNeverFollowed)
{
    // A link to another workbook (on a server that does not exist): the copy keeps it untouched.
    const QString linked = dir.filePath(QStringLiteral("linked.xlsx"));
    const QByteArray link =
        "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<externalBook r:id=\"rId1\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
        "2006/relationships\"/></externalLink>";
    replaceEntry(templatePath, linked, "xl/externalLinks/externalLink1.xml", link);
    const QString withRels = dir.filePath(QStringLiteral("linked2.xlsx"));
    replaceEntry(
        linked, withRels, "xl/externalLinks/_rels/externalLink1.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "externalLinkPath\" Target=\"file://///no-such-server/share/other.xlsx\" TargetMode=\"External\"/>"
        "</Relationships>");
    auto book = Workbook::open(withRels);
    book->sheet(book->copySheetToEnd(0)).setText(4, 1, QStringLiteral("山田"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    book->saveAs(out);
    EXPECT_EQ(entryText(out, "xl/externalLinks/externalLink1.xml"), link);
    EXPECT_TRUE(entryText(out, "xl/externalLinks/_rels/externalLink1.xml.rels").contains("no-such-server"));
}

TEST_F(WorkbookTest, FuzzCorpusInputsAreReadWithoutHarm)
{
    // Inputs kept from the fuzz target's corpus: each opens or is refused with a message.
    const QDir corpus(QStringLiteral(SITELOG_SOURCE_DIR "/fuzz/corpus/workbook"));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        try {
            auto book = Workbook::openData(f.readAll(), name);
            for (int i = 0; i < book->sheetCount(); ++i)
                (void)book->sheet(i).value(1, 1);
            const int sheet = book->findSheet(QStringLiteral("Sheet1"));
            if (sheet >= 0) {
                Worksheet copy = book->sheet(book->copySheetToEnd(sheet));
                copy.setText(4, 1, QStringLiteral("山田"));
                copy.insertCopiedRows(4, 5, 9);
                book->saveAs(dir.filePath(name + QStringLiteral(".out.xlsx")));
            }
        } catch (const WorkbookError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}
