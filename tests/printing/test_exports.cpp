// Files written for the user: PDF (its text layer read back with pdftotext) and XLSX (read back
// from the zip), and what happens when they cannot be written.
#include "labour_check/duplicate_output.h"
#include "printing/layout.h"
#include "printing/print_preview.h"
#include "printing/xlsx_writer.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include "output_files.h"

#include <gtest/gtest.h>
#include <zip.h>

using namespace printing;

namespace {

PaginatedReport onePage(const QStringList &texts, Face face)
{
    ReportLayout layout;
    layout.pageHeader.height = 10.0 * texts.size();
    for (int i = 0; i < texts.size(); ++i) {
        Cell c;
        c.rect = QRectF(0, 10 * i, 170, 10);
        c.text = texts[i];
        c.font.face = face;
        layout.pageHeader.cells << c;
    }
    return paginate(layout);
}

// The characters a PDF's text layer gives for its glyphs: every target of the ToUnicode maps of its
// fonts. (pdftotext cannot show this for blanks: it gives every kind of blank back as an ASCII one.)
QSet<uint> textLayerCharacters(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = file.readAll();
    QSet<uint> chars;
    const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end")
            continue;
        const qsizetype begin = at + 7;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        // A compressed stream is a zlib stream (qUncompress wants the expected size in front of it).
        const QByteArray data = pdf.mid(begin, end - begin);
        const QByteArray dictionary = pdf.mid(pdf.lastIndexOf("<<", at), at - pdf.lastIndexOf("<<", at));
        const QString text = QString::fromLatin1(
            dictionary.contains("/FlateDecode") ? qUncompress(QByteArray::fromHex("00100000") + data) : data);
        bool inChar = false, inRange = false;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("beginbfchar")) || line.contains(QStringLiteral("beginbfrange"))) {
                inChar = line.contains(QStringLiteral("bfchar"));
                inRange = !inChar;
                continue;
            }
            if (line.contains(QStringLiteral("endbf"))) {
                inChar = inRange = false;
                continue;
            }
            QList<uint> values;
            for (auto m = hex.globalMatch(line); m.hasNext();)
                values << m.next().captured(1).toUInt(nullptr, 16);
            if (inChar && values.size() == 2) {
                chars << values[1];
            } else if (inRange && line.contains(QLatin1Char('[')) && values.size() > 2) {
                chars.unite(QSet<uint>(values.begin() + 2, values.end()));
            } else if (inRange && values.size() == 3) {
                for (uint c = values[0]; c <= values[1]; ++c)
                    chars << values[2] + (c - values[0]);
            }
        }
    }
    chars.remove(0);  // the font's "no glyph" maps to nothing
    return chars;
}

}  // namespace

// The text layer maps each glyph back to the character printed with it: no radical that the fonts
// draw like a kanji (⽇ for 日), and no other blank for a printed one (the fonts share the ASCII
// blank's glyph with the tab, the ideographic blank's with the em space).
TEST(Pdf, TextLayerGivesEveryGlyphTheCharacterPrinted)
{
    QTemporaryDir dir;
    const QStringList texts = {QStringLiteral("資材 搬入"), QStringLiteral("第一工区　配管"),
                               QStringLiteral("令和6年 9月 5日(木)"), QStringLiteral("工　　事　　日　　報")};
    QSet<uint> printed;
    for (const QString &t : texts)
        for (const uint c : t.toUcs4())
            printed << c;
    for (Face face : {Face::Gothic, Face::Mincho, Face::Title}) {
        const QString path = dir.filePath(QStringLiteral("t%1.pdf").arg(int(face)));
        QString error;
        ASSERT_TRUE(writePdf(onePage(texts, face), path, QStringLiteral("試験"), &error)) << error.toStdString();
        const QSet<uint> layer = textLayerCharacters(path);
        EXPECT_EQ(layer, printed) << "face " << int(face) << ": tab in the layer " << layer.contains(9);
    }
}

// Kanji that the fonts share with radicals (日 with ⽇ …) and the wave dash must come back out of the
// PDF as they went in, in every face. (pdftotext gives every kind of blank back as an ASCII blank.)
TEST(Pdf, JapaneseTextComesBackExactly)
{
    QTemporaryDir dir;
    const QStringList texts = {QStringLiteral("日報"), QStringLiteral("月"), QStringLiteral("木"), QStringLiteral("工事"),
                               QStringLiteral("山田"), QStringLiteral("工事名：第一工区配管～土工"),
                               QStringLiteral("令和6年 9月 5日(木)")};
    for (Face face : {Face::Gothic, Face::Mincho, Face::Title}) {
        const QString path = dir.filePath(QStringLiteral("t%1.pdf").arg(int(face)));
        QString error;
        ASSERT_TRUE(writePdf(onePage(texts, face), path, QStringLiteral("試験"), &error)) << error.toStdString();
        const QString text = pdfText(path);
        for (const QString &t : texts)
            EXPECT_TRUE(text.contains(t)) << "face " << int(face) << ": " << t.toStdString() << " in\n"
                                          << text.toStdString();
        for (const QChar ch : text)
            EXPECT_FALSE(ch.unicode() >= 0x2E80 && ch.unicode() <= 0x2FDF) << "radical in " << text.toStdString();
    }
}

TEST(Pdf, FolderThatCannotBeWrittenReportsAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/out.pdf"));
    QString error;
    EXPECT_FALSE(writePdf(onePage({QStringLiteral("日報")}, Face::Gothic), path, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// A name typed without ".pdf" gets it; a file of the completed name is replaced only when the user
// agrees, since the file dialog asked about the name as typed.
TEST(Pdf, CompletedNameOfAnExistingFileIsReplacedOnlyOnYes)
{
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("日報"));
    const QString completed = typed + QStringLiteral(".pdf");
    QFile old(completed);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const PaginatedReport report = onePage({QStringLiteral("日報")}, Face::Gothic);

    ScriptedPrompter prompter;
    prompter.files.enqueue(typed);
    prompter.answers.enqueue(false);
    EXPECT_FALSE(exportPdf(prompter, report, QStringLiteral("日報"), completed));
    ASSERT_EQ(prompter.entries.size(), 2);  // the file dialog, then the question
    EXPECT_EQ(prompter.entries[1].kind, ScriptedPrompter::Entry::Question);
    EXPECT_TRUE(prompter.entries[1].detail.contains(completed));
    QFile kept(completed);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    kept.close();

    prompter.files.enqueue(typed);
    prompter.answers.enqueue(true);
    EXPECT_TRUE(exportPdf(prompter, report, QStringLiteral("日報"), completed));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("%PDF"));
    // The saved file is named to the user, who sees no other sign of it in the preview.
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("PDFを保存しました。\r") + QDir::toNativeSeparators(completed));
}

// Printing honours the page range chosen in the print dialog (here on Qt's PDF printer).
TEST(Print, ChosenPagesOnly)
{
    ReportLayout layout;
    for (int i = 0; i < 3; ++i) {
        ListSection list;
        list.startOnNewPage = true;
        list.header.height = 10;
        Cell cell;
        cell.rect = QRectF(0, 0, 50, 10);
        cell.text = QStringLiteral("第%1頁").arg(i + 1);
        list.header.cells << cell;
        layout.lists << list;
    }
    const PaginatedReport report = paginate(layout);
    ASSERT_EQ(report.pages.size(), 3);

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    printer.setFromTo(2, 3);
    printPages(printer, report);
    const QString text = pdfText(printer.outputFileName());
    EXPECT_FALSE(text.contains(QStringLiteral("第1頁")));
    EXPECT_TRUE(text.contains(QStringLiteral("第2頁")));
    EXPECT_TRUE(text.contains(QStringLiteral("第3頁")));
}

TEST(Xlsx, TableWithTitleLinesFramedCellsAndNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("一覧.xlsx"));
    QFile old(path);  // an older file of that name is replaced
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QFile::Permissions permissions = QFile::permissions(path);  // a new file's, here

    TextTable table;
    table.titles = {QStringLiteral("工種"), QStringLiteral("時間")};
    table.alignments = {TextTable::Align::Left, TextTable::Align::Right};
    table.rows << QStringList{QStringLiteral("日本工事"), QStringLiteral("1,234.50")}
               << QStringList{QString(), QString()};
    XlsxOptions options;
    options.sheetName = QStringLiteral("工種別一覧");
    options.titleLines = {QStringLiteral("工種別一覧印刷")};
    options.numericColumns = {1};
    QString error;
    ASSERT_TRUE(writeXlsx(path, table, options, &error)) << error.toStdString();

    const QByteArray strings = zipEntry(path, "xl/sharedStrings.xml");
    for (const char *s : {"工種別一覧印刷", "工種", "時間", "日本工事"})
        EXPECT_TRUE(strings.contains(s)) << s;
    const QByteArray sheet = zipEntry(path, "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<v>1234.5</v>"));           // written as a number
    EXPECT_TRUE(sheet.contains("<c r=\"B4\" s="));          // the empty cells are still there, framed
    EXPECT_TRUE(zipEntry(path, "xl/workbook.xml").contains("工種別一覧"));
    EXPECT_TRUE(zipEntry(path, "xl/styles.xml").contains("IPAexGothic"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("一覧.xlsx")});  // no temp left
    EXPECT_EQ(QFile::permissions(path), permissions);  // readable by whoever could read a new file
}

// The duplicate list's workbook: dates as dates, hours as the list shows them (4.3, not 4.30 and
// not text).
TEST(Xlsx, DuplicateListWritesDatesAsDatesAndHoursAsShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("重複.xlsx"));
    const QStringList titles{QStringLiteral("記入年月日"), QStringLiteral("工 事 番 号"),
                             QStringLiteral("会　社　名"), QStringLiteral("氏　　  名"),
                             QStringLiteral("就 業 時 間")};
    const DuplicateReport report{QDate(2024, 9, 1),
                                 QDate(2024, 9, 30),
                                 {titles,
                                  {{QStringLiteral("2024/09/03"), QStringLiteral("K-001"), QStringLiteral("自社"),
                                    QStringLiteral("山田"), QStringLiteral("4.3")},
                                   {QStringLiteral("2024/09/03"), QStringLiteral("K-002"), QStringLiteral("自社"),
                                    QStringLiteral("山田"), QStringLiteral("5")}},
                                  {}},
                                 QDate(2024, 10, 1)};
    QString error;
    ASSERT_TRUE(writeDuplicateXlsx(report, path, &error)) << error.toStdString();
    const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
    const QString serial = QString::number(QDate(1899, 12, 30).daysTo(QDate(2024, 9, 3)));
    // Three title lines, an empty row, the titles: the entries from row 6.
    for (const char *cell : {"A6", "A7"})
        EXPECT_TRUE(sheet.contains(QRegularExpression(
            QStringLiteral("<c r=\"%1\" s=\"\\d+\"><v>%2</v>").arg(QString::fromLatin1(cell), serial))))
            << cell << "\n"
            << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"E6\" s=\"\\d+\"><v>4.3</v>"))));
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"E7\" s=\"\\d+\"><v>5</v>"))));
    const QByteArray styles = zipEntry(path, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("formatCode=\"yyyy/mm/dd\"")) << styles.toStdString();
    EXPECT_FALSE(styles.contains("0.00")) << styles.toStdString();  // no fixed decimals
    EXPECT_FALSE(zipEntry(path, "xl/sharedStrings.xml").contains("2024/09/03"));
}

TEST(Xlsx, FolderThatCannotBeWrittenReportsAndLeavesNothing)
{
    QTemporaryDir dir;
    TextTable table;
    table.titles = {QStringLiteral("a")};
    QString error;
    EXPECT_FALSE(writeXlsx(dir.filePath(QStringLiteral("missing/x.xlsx")), table, XlsxOptions(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Xlsx, SheetNameTheFormatRefusesFallsBackToTheDefault)
{
    QTemporaryDir dir;
    TextTable table;
    table.titles = {QStringLiteral("a")};
    XlsxOptions options;
    options.sheetName = QStringLiteral("期間: 2024/01/01～2024/12/31");
    QString error;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    ASSERT_TRUE(writeXlsx(path, table, options, &error)) << error.toStdString();
    EXPECT_TRUE(zipEntry(path, "xl/workbook.xml").contains("Sheet1"));
}
