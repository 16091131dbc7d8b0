// The summary windows driven like a user under the offscreen platform: the closing-month dialog and
// the work-type list with its PDF and XLSX files read back, the labour hours window with its runs
// and printout, and the report list's button that opens the list.
#include "summaries/labour_summary_window.h"
#include "summaries/summary_output.h"
#include "summaries/work_type_windows.h"

#include "common/clock.h"
#include "common/str_col_grid.h"
#include "reports/report_list_window.h"
#include "summary_fixture.h"
#include "printing/output_files.h"
#include "support/page_checks.h"
#include "support/widgets.h"
#include "support/polling.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <zip.h>

#include <functional>
#include <map>

namespace {

// Reads every cell through cell(column, row), so each inner list is one grid row left to right.
// Empty rows are kept, so a test also pins down the grid's trailing blank row and any rows left
// over from an earlier run.
QList<QStringList> gridRows(const TStrColGrid *g)
{
    QList<QStringList> rows;
    for (int r = 0; r < g->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < g->colCount(); ++c)
            row << g->cell(c, r);
        rows << row;
    }
    return rows;
}

// The cells of the first sheet of a workbook: reference ("B6") to its text, shared strings
// resolved, numbers as written, an empty text for a cell that holds only its format.
std::map<QString, QString> sheetCells(const QString &path)
{
    // Collects the text of each <t> element in document order, so the list position is the index
    // that a cell of type "s" stores in its <v>.
    QStringList strings;
    QXmlStreamReader s(zipEntry(path, "xl/sharedStrings.xml"));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == QLatin1String("t"))
            strings << s.readElementText();

    // Keyed by reference, and std::map keeps the keys sorted, so repeated references overwrite
    // rather than duplicate.
    std::map<QString, QString> cells;
    QXmlStreamReader x(zipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        // Each <c> start records its reference and type for the <v> that follows inside it. It
        // also enters an empty text at once, so a cell with only a style and no value is still
        // present, which the count check in the xlsx test relies on.
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            cells[ref] = QString();
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            // For type "s" the value is a shared-string index: for example, r="A1" t="s" with
            // <v>0</v> maps A1 to strings[0]. strings.value gives an empty text for an index out
            // of range. Any other type keeps the number text exactly as written, which is why the
            // total reads "3.5" and not "3.50".
            cells[ref] = type == QLatin1String("s") ? strings.value(v.toInt()) : v;
        }
    }
    return cells;
}

// The project that every test registers in SetUp. Its name, Title, is expected in the grids, the
// PDF and the first sheet cell.
const QString K = QStringLiteral("K-001");
const QString Title = QStringLiteral("駅前再開発工事");

class SummaryWindows : public SummaryFixture {
protected:
    // Exports are written here, and the OpenFolder case expects dir.path() as the opened folder.
    QTemporaryDir dir;
    // Every path passed to the opener, in call order, whether or not opening succeeded.
    QStringList opened;
    // Tests set this to false to reach the message about having no application, then set it back.
    bool openable = true;  // whether the desktop has an application for exported files

    void SetUp() override
    {
        // 2024-09-10 makes the closing dialog default to 2024-09-30 and the printed date read
        // 2024/09/10. LabourWindow fixes the clock again after this call.
        Clock::setFixed(QDateTime(QDate(2024, 9, 10), QTime(14, 0)));
        // Replaces real opening with a lambda that records the path and returns openable, so
        // exports never launch another program.
        setExportedFileOpener([this](const QString &path) {
            opened << path;
            return openable;
        });
        project(K, Title);
    }
    void TearDown() override
    {
        // Passes a null time and an empty opener, so the next test does not inherit the fixed time
        // or a lambda that captures this fixture.
        Clock::setFixed(QDateTime());
        setExportedFileOpener({});
    }
};

}  // namespace

// ---- The work-type list

TEST_F(SummaryWindows, ClosingMonthDialogOpensTheListUpToTheMonthEnd)
{
    // The 9/30 report falls on the closing date and the 10/1 one falls after it. The expected rows
    // below take hours only from the first report, while the quantity total still adds 4 and 6 to
    // make 10.00.
    const int a = report(K, QDate(2024, 9, 30), QStringLiteral("土工"), QStringLiteral("掘削"),
                         QStringLiteral("機械掘削"), 4);
    own(a, QStringLiteral("山田"), 8, 1.5, 0);
    const int b = report(K, QDate(2024, 10, 1), QStringLiteral("土工"), QStringLiteral("掘削"),
                         QStringLiteral("機械掘削"), 6);
    own(b, QStringLiteral("山田"), 8);

    TF_NippouRuikeiSelect select(db(), prompter, K, Title);
    EXPECT_EQ(select.windowTitle(), QStringLiteral("出力期間"));
    // Without a close button in the title bar, the dialog ends only through OK or Cancel.
    EXPECT_FALSE(select.windowFlags() & Qt::WindowCloseButtonHint);
    auto *date = child<QDateEdit>(&select, "dt_OutPut");
    EXPECT_EQ(date->date(), QDate(2024, 9, 30));  // the end of the current month
    EXPECT_EQ(child<QLabel>(&select, "lb_OutPut")->text(), QStringLiteral("出力締切月"));
    EXPECT_TRUE(child<QPushButton>(&select, "OKBtn")->isDefault());
    EXPECT_EQ(child<QPushButton>(&select, "CancelBtn")->text(), QStringLiteral("キャンセル"));
    // A mid-month pick still yields 9/30, because closingDate gives the last day of the chosen
    // month, not the day shown.
    date->setDate(QDate(2024, 9, 10));
    EXPECT_EQ(select.closingDate(), QDate(2024, 9, 30));

    QList<QStringList> shown;
    QString caption;
    bool maximized = false;
    // Both handlers are registered before exec, because exec blocks. The select handler clicks OK,
    // which opens the list modally, and the first handler then reads its grid while it is open and
    // closes it.
    whenModal<TF_KousyuPrint>([&](TF_KousyuPrint *w) {
        caption = w->windowTitle();
        maximized = w->isMaximized();
        // Captured inside the handler, because the list window is closed straight after.
        shown = gridRows(child<TStrColGrid>(w, "SG_KousyuBETU"));
        child<QPushButton>(w, "bt_Close")->click();
    });
    whenModal<TF_NippouRuikeiSelect>([](TF_NippouRuikeiSelect *w) { child<QPushButton>(w, "OKBtn")->click(); });
    // Accepted comes back only after the list window opened from OK has been closed.
    EXPECT_EQ(select.exec(), QDialog::Accepted);

    EXPECT_EQ(caption, QStringLiteral("工種別一覧印刷"));
    EXPECT_TRUE(maximized);
    // The unit text of the hour rows. Its blanks are two ASCII spaces, unlike the full-width
    // spaces of the titles.
    const QString h = QStringLiteral("時  間");
    EXPECT_EQ(shown, (QList<QStringList>{
                         {QStringLiteral("工　種"), QStringLiteral("種　別"), QStringLiteral("細　別"),
                          QStringLiteral("単　位"), QStringLiteral("数　量")},
                         {QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), "", ""},
                         // Only the report of 9/30: 8 + 1.5 + 0.
                         {"", QStringLiteral("自社労務"), "", h, QStringLiteral("9.50")},
                         {"", "", QStringLiteral("普通作業員"), h, QStringLiteral("9.50")},
                         {"", QStringLiteral("外注労務"), "", "", ""},
                         // Both reports' quantities.
                         {"", QStringLiteral("合　計"), QStringLiteral("日報数量"), QStringLiteral("m3"),
                          QStringLiteral("10.00")},
                         {"", "", "", "", ""},
                     }));
    // texts() covers everything the prompter was asked to show, so no message or error appeared
    // during the whole run.
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(SummaryWindows, ListGridShowsColoursAlignmentsAndTheTotalRowsBrush)
{
    // One report with 8 own hours gives rows 0 to 5 plus an empty row, with the default work type
    // that report() supplies.
    own(report(K, QDate(2024, 9, 2)), QStringLiteral("山田"), 8);
    TF_KousyuPrint list(db(), prompter, K, Title, QDate(2024, 9, 30));
    ASSERT_TRUE(list.FormShow());
    auto *g = child<TStrColGrid>(&list, "SG_KousyuBETU");
    auto *tabs = child<QTabWidget>(&list, "pc_Detail");
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("詳　細"));
    EXPECT_TRUE(g->rowSelect());
    EXPECT_EQ(g->focusCellColor(), QColor(0, 255, 255));
    EXPECT_EQ(g->rowHeight(1), 24);

    const QColor blue(0, 0, 255), red(255, 0, 0), yellow(255, 255, 0);
    // The title row is centred in all five columns. The later rows vary by column and kind.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(g->GetCellAlignments(c, 0), taCenter);
    EXPECT_EQ(g->GetCellFontColors(1, 2), blue);                // 自社労務
    EXPECT_EQ(g->GetCellAlignments(3, 2), taCenter);            // 時  間
    EXPECT_EQ(g->GetCellAlignments(4, 2), taRightJustify);      // hours
    EXPECT_EQ(g->GetCellFontColors(4, 2), blue);
    EXPECT_EQ(g->GetCellAlignments(2, 3), taRightJustify);      // labour type
    EXPECT_EQ(g->GetCellFontColors(2, 3), g->fontColor());
    EXPECT_EQ(g->GetCellFontColors(0, 1), g->fontColor());      // work type: the grid's defaults
    EXPECT_FALSE(g->GetCellBrushEnabled(0, 1));
    // Row 5 holds the total: title 0, work type 1, 自社労務 2, labour type 3, 外注労務 4.
    const int total = 5;
    EXPECT_EQ(g->cell(1, total), QStringLiteral("合　計"));
    // Every total cell is red on yellow, but the alignment still differs by column, as the three
    // checks below show.
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(g->GetCellFontColors(c, total), red) << c;
        EXPECT_TRUE(g->GetCellBrushEnabled(c, total)) << c;
        EXPECT_EQ(g->GetCellBrushColors(c, total), yellow) << c;
    }
    EXPECT_EQ(g->GetCellAlignments(0, total), taLeftJustify);
    EXPECT_EQ(g->GetCellAlignments(1, total), taRightJustify);
    EXPECT_EQ(g->GetCellAlignments(3, total), taCenter);
    EXPECT_FALSE(g->GetCellBrushEnabled(0, total + 1));        // the empty row below
    // Fitted to the texts (at least 100 pixels each).
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(g->colWidth(c), 100);
}

TEST_F(SummaryWindows, AMissingWorkTypeStopsTheListWithAMessage)
{
    // The work type is a QVariant typed as QString and built without a value, which the list
    // treats as a missing work type.
    report(K, QDate(2024, 9, 2), QVariant(QMetaType::fromType<QString>()));
    TF_KousyuPrint list(db(), prompter, K, Title, QDate(2024, 9, 30));
    auto *g = child<TStrColGrid>(&list, "SG_KousyuBETU");
    // The width is set before FormShow, so the check at the end shows that the fitting step is
    // skipped once the message appears.
    g->setColWidth(0, 40);
    ASSERT_TRUE(list.FormShow());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("データはありません")});
    EXPECT_EQ(g->rowCount(), 5);
    EXPECT_EQ(g->colWidth(0), 40);  // not fitted
}

TEST_F(SummaryWindows, AListThatCannotBeReadDoesNotOpen)
{
    report(K, QDate(2024, 9, 2));
    // Dropping a table the list reads makes its query fail. exec then returns Rejected with
    // exactly one error naming that table. The case-insensitive match lets the name's case in the
    // database text vary.
    tdb.exec(QStringLiteral("DROP TABLE T_MrkLaborer"));
    TF_KousyuPrint list(db(), prompter, K, Title, QDate(2024, 9, 30));
    EXPECT_EQ(list.exec(), QDialog::Rejected);
    ASSERT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(prompter.errors().first().contains(QStringLiteral("T_MrkLaborer"), Qt::CaseInsensitive));
}

TEST_F(SummaryWindows, PdfAndXlsxHoldTheGridsRowsAndSayWhereTheyAre)
{
    report(K, QDate(2024, 9, 2), QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), 3.5);
    TF_KousyuPrint list(db(), prompter, K, Title, QDate(2024, 9, 30));
    ASSERT_TRUE(list.FormShow());
    auto *g = child<TStrColGrid>(&list, "SG_KousyuBETU");
    ASSERT_EQ(g->rowCount(), 6);  // title, work type, 自社労務, 外注労務, 合　計, empty

    // The save prompt is offered a default on the desktop. prompter.files supplies the path
    // actually chosen instead, and fileAnswers supplies the button pressed on the done message.
    // Both queues are used up in order by the next export.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString pdf = dir.filePath(QStringLiteral("一覧.pdf"));
    prompter.files.enqueue(pdf);
    prompter.fileAnswers.enqueue(Prompter::FileWrittenAnswer::OpenFile);
    child<QPushButton>(&list, "bt_PDFOut")->click();
    EXPECT_EQ(prompter.offeredPaths.value(0), QDir(desktop).filePath(QStringLiteral("工種別一覧.pdf")));
    // Done: where the file is, with the file opened by its button.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("ファイルに出力しました。\n") + pdf});
    // The done message carries the bare path as its detail as well as in its text.
    EXPECT_EQ(prompter.entries.last().detail, pdf);
    EXPECT_EQ(opened, QStringList{pdf});

    // pdftotext spaces the characters out as it likes: compare without any blanks.
    const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString text = pdfText(pdf);
    const QString bare = QString(text).remove(blanks);
    for (const QString &t : {Title, QStringLiteral("一 覧 印 刷 ( 工 種 別 ）"), QStringLiteral("印刷日　2024/09/10"),
                             QStringLiteral("工　種"), QStringLiteral("機械掘削"), QStringLiteral("自社労務"),
                             QStringLiteral("外注労務"), QStringLiteral("合　計日報数量m33.50"), QStringLiteral("1/1")})
        EXPECT_TRUE(bare.contains(QString(t).remove(blanks))) << t.toStdString() << " in\n" << text.toStdString();

    // The text is searched for anywhere in the pdfinfo output, with up to 30 seconds for it to
    // finish.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("実工数量印刷")));

    // The printed table: the grid's six rows of five framed cells, right-aligned.
    const printing::PaginatedReport pages =
        printing::paginate(workTypeLayout({Title, list.summary().table, QDate(2024, 9, 10)}));
    ASSERT_EQ(pages.pages.size(), 1);
    int framed = 0;
    for (const printing::PlacedCell &c : pages.pages[0].cells)
        if (c.framed) {
            ++framed;
            EXPECT_EQ(c.align, printing::HAlign::Right);
            EXPECT_NEAR(c.rect.width(), 35.2, 0.01);
            EXPECT_NEAR(c.rect.height(), 5.8, 0.01);
        }
    EXPECT_EQ(framed, 6 * 5);

    // The folder button opens the file's folder; OK opens nothing.
    prompter.clear();
    const QString xlsx = dir.filePath(QStringLiteral("一覧.xlsx"));
    prompter.files.enqueue(xlsx);
    prompter.fileAnswers.enqueue(Prompter::FileWrittenAnswer::OpenFolder);
    child<QPushButton>(&list, "bt_ExcelOut")->click();
    EXPECT_EQ(prompter.offeredPaths.value(1), QDir(desktop).filePath(QStringLiteral("工種別一覧.xlsx")));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("ファイルに出力しました。\n") + xlsx});
    // OpenFolder passes the folder holding the file, here the temporary directory, not the file
    // itself.
    EXPECT_EQ(opened, (QStringList{pdf, dir.path()}));
    // No answer is queued this time, and the count staying at 2 shows that this export opened
    // nothing.
    prompter.files.enqueue(xlsx);
    child<QPushButton>(&list, "bt_ExcelOut")->click();
    EXPECT_EQ(opened.size(), 2);

    // Without an application to open it the user is told so.
    prompter.clear();
    // With the opener returning false, the done message is followed by a second message naming the
    // file it could not open.
    openable = false;
    prompter.files.enqueue(xlsx);
    prompter.fileAnswers.enqueue(Prompter::FileWrittenAnswer::OpenFile);
    child<QPushButton>(&list, "bt_ExcelOut")->click();
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.messages().last().contains(QStringLiteral("開くアプリケーションが見つかりませんでした")));
    EXPECT_TRUE(prompter.messages().last().contains(xlsx)) << prompter.messages().last().toStdString();
    openable = true;
    prompter.entries.clear();

    // Three title lines, an empty row, then the six rows of the grid with every cell present.
    const std::map<QString, QString> cells = sheetCells(xlsx);
    EXPECT_EQ(cells.at(QStringLiteral("A1")), Title);
    EXPECT_EQ(cells.at(QStringLiteral("A2")), QStringLiteral("一 覧 印 刷 ( 工 種 別 ）　出力締切月　2024年9月"));
    EXPECT_EQ(cells.at(QStringLiteral("A3")), QStringLiteral("印刷日　2024/09/10"));
    const QList<QStringList> expected = {
        {QStringLiteral("工　種"), QStringLiteral("種　別"), QStringLiteral("細　別"), QStringLiteral("単　位"),
         QStringLiteral("数　量")},
        {QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), "", ""},
        {"", QStringLiteral("自社労務"), "", "", ""},
        {"", QStringLiteral("外注労務"), "", "", ""},
        {"", QStringLiteral("合　計"), QStringLiteral("日報数量"), QStringLiteral("m3"), QStringLiteral("3.5")},
        {"", "", "", "", ""},
    };
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < 5; ++c) {
            // Grid row r goes to sheet row 5 + r, after three title rows and an empty row 4, and
            // column c to letter 'A' + c. For example, r = 4, c = 4 gives E9 holding "3.5".
            const QString ref = QChar(u'A' + c) + QString::number(5 + r);
            ASSERT_TRUE(cells.count(ref)) << ref.toStdString();
            EXPECT_EQ(cells.at(ref), expected[r][c]) << ref.toStdString();
        }
    // The six grid rows end at row 10, so nothing is written after them.
    EXPECT_FALSE(cells.count(QStringLiteral("A11")));
    // The style part must name the font, a 9-point size and thin borders.
    const QByteArray styles = zipEntry(xlsx, "xl/styles.xml");
    EXPECT_TRUE(styles.contains("IPAexGothic"));
    EXPECT_TRUE(styles.contains("<sz val=\"9\"/>"));
    EXPECT_TRUE(styles.contains("thin"));
}

TEST_F(SummaryWindows, ExportCancelledOrFailedWritesAndOpensNothing)
{
    report(K, QDate(2024, 9, 2));
    TF_KousyuPrint list(db(), prompter, K, Title, QDate(2024, 9, 30));
    ASSERT_TRUE(list.FormShow());

    // No path is queued, so the file prompt gives nothing and the export stops silently.
    child<QPushButton>(&list, "bt_PDFOut")->click();  // no file chosen
    EXPECT_TRUE(prompter.messages().isEmpty());

    // The folder 無い does not exist, so writing fails. The failure message is shown, no file is
    // left behind and nothing is opened.
    const QString unwritable = dir.filePath(QStringLiteral("無い/一覧.xlsx"));
    prompter.files.enqueue(unwritable);
    child<QPushButton>(&list, "bt_ExcelOut")->click();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("ファイルに出力できませんでした。")));
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_TRUE(opened.isEmpty());
}

// ---- The labour hours window

namespace {

// Adds three projects' May data for the labour hours window. K-002 gets a report with no own
// labour, so it never appears in any result.
class LabourWindow : public SummaryWindows {
protected:
    void SetUp() override
    {
        SummaryWindows::SetUp();
        // Overrides the base fixture's September date, so the pickers default to 2024-05-01 to
        // 2024-05-31 and the print date reads 2024/05/20.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        project(QStringLiteral("K-002"), QStringLiteral("二号工事"));
        project(QStringLiteral("K-003"), QStringLiteral("三号工事"));
        // 山田 works 8 hours on each of two days, giving the 16.00 expected in the results. 佐藤 gives
        // 7, 1 and 0.5.
        own(report(K, QDate(2024, 5, 1)), QStringLiteral("山田"), 8);
        own(report(K, QDate(2024, 5, 2)), QStringLiteral("山田"), 8);
        report(QStringLiteral("K-002"), QDate(2024, 5, 3));
        own(report(QStringLiteral("K-003"), QDate(2024, 5, 4)), QStringLiteral("佐藤"), 7, 1, 0.5);
    }

    // Sets both pickers and the mode check box, then presses the run button. Results appear in
    // SG_Kousyu.
    void run(TF_RoumuSUM &w, const QDate &start, const QDate &end, bool byPerson)
    {
        child<QDateEdit>(&w, "dtp_start")->setDate(start);
        child<QDateEdit>(&w, "dtp_end")->setDate(end);
        child<QCheckBox>(&w, "ckb_ByPersonal")->setChecked(byPerson);
        child<QPushButton>(&w, "B_RomuSQL")->click();
    }
};

}  // namespace

TEST_F(LabourWindow, RunsInBothModesAndTheGridOnlyGrows)
{
    TF_RoumuSUM w(db(), prompter);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("自社労務時数"));
    EXPECT_EQ(child<QDateEdit>(&w, "dtp_start")->date(), QDate(2024, 5, 1));
    EXPECT_EQ(child<QDateEdit>(&w, "dtp_end")->date(), QDate(2024, 5, 31));
    EXPECT_FALSE(child<QCheckBox>(&w, "ckb_ByPersonal")->isChecked());
    auto *g = child<TStrColGrid>(&w, "SG_Kousyu");
    // Before any run the grid already holds its title row and three more rows.
    EXPECT_EQ(g->rowCount(), 4);
    const QStringList titles = {QStringLiteral("工事名"), QStringLiteral("氏　名"), QStringLiteral("就業時間"),
                                QStringLiteral("残業時間"), QStringLiteral("深夜時間")};
    EXPECT_EQ(gridRows(g).first(), titles);
    EXPECT_EQ(g->GetCellAlignments(2, 0), taCenter);

    run(w, QDate(2024, 5, 1), QDate(2024, 5, 31), false);
    const QString z = QStringLiteral("0.00");
    const QList<QStringList> byProject = {
        titles,
        {Title, QStringLiteral("山田"), QStringLiteral("16.00"), z, z},
        {QStringLiteral("合　計"), "", QStringLiteral("16.00"), z, z},
        {QStringLiteral("三号工事"), QStringLiteral("佐藤"), QStringLiteral("7.00"), QStringLiteral("1.00"),
         QStringLiteral("0.50")},
        {QStringLiteral("合　計"), "", QStringLiteral("7.00"), QStringLiteral("1.00"), QStringLiteral("0.50")},
        {"", "", "", "", ""},
    };
    EXPECT_EQ(gridRows(g), byProject);
    EXPECT_EQ(g->GetCellAlignments(0, 2), taRightJustify);
    EXPECT_EQ(g->GetCellAlignments(3, 1), taRightJustify);

    // By worker the first two columns hold the worker and then the project: so say the titles.
    const QStringList personTitles = {QStringLiteral("氏　名"), QStringLiteral("工事名"),
                                      QStringLiteral("就業時間"), QStringLiteral("残業時間"),
                                      QStringLiteral("深夜時間")};
    // By worker, the total row is 計 in the second column, and the name is left empty on it.
    run(w, QDate(2024, 5, 1), QDate(2024, 5, 31), true);
    EXPECT_EQ(gridRows(g), (QList<QStringList>{
                               personTitles,
                               {QStringLiteral("佐藤"), QStringLiteral("三号工事"), QStringLiteral("7.00"),
                                QStringLiteral("1.00"), QStringLiteral("0.50")},
                               {"", QStringLiteral("計"), QStringLiteral("7.00"), QStringLiteral("1.00"),
                                QStringLiteral("0.50")},
                               {QStringLiteral("山田"), Title, QStringLiteral("16.00"), z, z},
                               {"", QStringLiteral("計"), QStringLiteral("16.00"), z, z},
                               {"", "", "", "", ""},
                           }));
    EXPECT_EQ(w.summary().table.titles, personTitles);  // what prints and exports
    // The project mode's right-aligned total is not left behind in the name column.
    EXPECT_EQ(g->GetCellAlignments(0, 2), taLeftJustify);

    // A shorter result keeps the grid's rows, emptied.
    run(w, QDate(2024, 5, 4), QDate(2024, 5, 4), false);
    EXPECT_EQ(g->rowCount(), 6);
    EXPECT_EQ(g->cell(0, 3), QString());
    EXPECT_EQ(w.summary().table.rowCount(), 5);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(LabourWindow, APeriodOfMoreThanAYearIsRefusedWithTheGridEmptied)
{
    TF_RoumuSUM w(db(), prompter);
    w.show();
    // A whole calendar year is still within the limit. Adding one day is refused.
    run(w, QDate(2024, 1, 1), QDate(2024, 12, 31), false);
    auto *g = child<TStrColGrid>(&w, "SG_Kousyu");
    EXPECT_EQ(g->cell(1, 1), QStringLiteral("山田"));
    EXPECT_TRUE(prompter.texts().isEmpty());

    run(w, QDate(2024, 1, 1), QDate(2025, 1, 1), false);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("検索期間は1年以内にしてください。")});
    // The refused run leaves the six rows from the first run in place, each one blank.
    EXPECT_EQ(g->rowCount(), 6);
    for (int r = 1; r < g->rowCount(); ++r)
        EXPECT_EQ(g->rowTexts(r).join(QString()), QString()) << r;

    prompter.clear();
    // 2023 has no reports, so the run ends with the no-data message.
    run(w, QDate(2023, 1, 1), QDate(2023, 1, 31), true);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("データはありません")});
}

TEST_F(LabourWindow, PrintoutHasThePeriodThePrintDateAndTheGridsRows)
{
    TF_RoumuSUM w(db(), prompter);
    w.show();
    run(w, QDate(2024, 5, 1), QDate(2024, 5, 31), false);
    // The period as the pickers show it when printing, not as it was run.
    child<QDateEdit>(&w, "dtp_end")->setDate(QDate(2024, 5, 30));
    // printKikan reads the pickers at print time, so the changed end date 5/30 shows although the
    // run used 5/31.
    EXPECT_EQ(w.printKikan(), QStringLiteral(" 出 力 期 間:  2024/05/01～2024/05/30"));

    const printing::PaginatedReport pages =
        printing::paginate(labourLayout({w.printKikan(), w.summary().table, Clock::today()}));
    ASSERT_EQ(pages.pages.size(), 1);
    const printing::Page &page = pages.pages[0];
    for (const QString &t : {QStringLiteral("印刷日　2024/05/20"), QStringLiteral("全 現 場 労 務 費 印 刷"),
                             w.printKikan(), QStringLiteral("1/1")})
        EXPECT_TRUE(page.contains(t)) << t.toStdString();
    // The table's cells in grid order, title row first; the grid's empty row below the result
    // does not print.
    QStringList framed;
    // Collects the framed texts in placement order, which must equal the grid flattened row by row
    // without its last, empty row.
    for (const printing::PlacedCell &c : page.cells)
        if (c.framed)
            framed << c.text;
    QStringList expected;
    QList<QStringList> rows = gridRows(child<TStrColGrid>(&w, "SG_Kousyu"));
    ASSERT_EQ(rows.last().join(QString()), QString());
    rows.removeLast();
    for (const QStringList &row : rows)
        expected << row;
    EXPECT_EQ(framed, expected);
    EXPECT_EQ(cellOf(page, QStringLiteral("16.00")).align, printing::HAlign::Right);
    EXPECT_EQ(cellOf(page, QStringLiteral("16.00")).font.pointSize, 11);

    bool previewed = false;
    // previewed starts false so the handler is proven to have run. pdfButton and printKey are set
    // only by what the handler finds.
    bool pdfButton = true;
    bool printKey = false;
    whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
        previewed = true;
        pdfButton = d->findChild<QAction *>(QStringLiteral("act_SavePdf")) != nullptr;
        for (QAction *action : d->findChildren<QAction *>())
            printKey = printKey || action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_P);
        d->close();
    });
    child<QPushButton>(&w, "bt_Print")->click();
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(pdfButton);  // PDF保存 as in the daily report's preview
    EXPECT_TRUE(printKey);   // its print button answers to Ctrl+P
}

// After a long run by worker, a short run by project prints on a page of its own rows: the rows
// the grid keeps from the longer run neither print as empty framed rows nor add pages. Read back
// from the PDF the preview saves.
TEST_F(LabourWindow, EachPrintoutStartsFromACleanLayout)
{
    // Adds 30 workers, 作業員00 to 作業員29 with two-digit zero padding, on one day of K. By worker that
    // makes 32 people with a row and a 計 row each, plus the titles and the empty row: 66 rows,
    // over the 60 checked below.
    for (int i = 0; i < 30; ++i)
        own(report(K, QDate(2024, 5, 10)), QStringLiteral("作業員%1").arg(i, 2, 10, QLatin1Char('0')), 8);
    TF_RoumuSUM w(db(), prompter);
    w.show();
    QTemporaryDir dir;
    // Queues the target path, and the handler triggers the preview's PDF save, which takes that
    // path, then closes the preview. pdftotext ends each page with a form feed, so counting '\f'
    // counts pages.
    auto printToPdf = [&](const QString &name) {
        const QString path = dir.filePath(name);
        prompter.files.enqueue(path);
        whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
            if (QAction *pdf = d->findChild<QAction *>(QStringLiteral("act_SavePdf")))
                pdf->trigger();
            d->close();
        });
        child<QPushButton>(&w, "bt_Print")->click();
        return pdfText(path);
    };
    run(w, QDate(2024, 5, 1), QDate(2024, 5, 31), true);
    const QString longList = printToPdf(QStringLiteral("long.pdf"));
    EXPECT_GT(longList.count(QLatin1Char('\f')), 1) << longList.toStdString();  // more than a page
    EXPECT_GT(child<TStrColGrid>(&w, "SG_Kousyu")->rowCount(), 60);

    // The short run by project leaves only 佐藤 in 三号工事, so the layout holds the titles, his row and
    // the total: 3 rows of 5 framed cells.
    run(w, QDate(2024, 5, 4), QDate(2024, 5, 4), false);
    const QString shortList = printToPdf(QStringLiteral("short.pdf"));
    EXPECT_EQ(shortList.count(QLatin1Char('\f')), 1) << shortList.toStdString();  // one page
    EXPECT_TRUE(shortList.contains(QStringLiteral("1/1")));
    EXPECT_FALSE(shortList.contains(QStringLiteral("作業員")));
    const printing::PaginatedReport pages =
        printing::paginate(labourLayout({w.printKikan(), w.summary().table, Clock::today()}));
    ASSERT_EQ(pages.pages.size(), 1);
    int framed = 0;
    for (const printing::PlacedCell &c : pages.pages[0].cells)
        framed += c.framed ? 1 : 0;
    EXPECT_EQ(framed, 3 * 5);  // the title row, 佐藤 and the total
}

TEST_F(LabourWindow, EnterMovesToTheNextControl)
{
    TF_RoumuSUM w(db(), prompter);
    w.show();
    // The window is made active before the focus checks, and the focus itself is polled because it
    // may arrive only after the event loop runs.
    QApplication::setActiveWindow(&w);
    auto *start = child<QDateEdit>(&w, "dtp_start");
    start->setFocus();
    EXPECT_EVENTUALLY_TRUE(start->hasFocus());
    // The key goes to whichever widget has focus, as a real key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(start->hasFocus());
    // The result grid too: Enter goes on to the buttons.
    child<TStrColGrid>(&w, "SG_Kousyu")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&w, "B_RomuSQL"));
    EXPECT_TRUE(prompter.texts().isEmpty());
    // Enter on the focused "実　行" runs it (the focus stays on the button).
    child<QDateEdit>(&w, "dtp_start")->setDate(QDate(2024, 5, 1));
    child<QDateEdit>(&w, "dtp_end")->setDate(QDate(2024, 5, 31));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&w, "B_RomuSQL"));
    EXPECT_EQ(child<TStrColGrid>(&w, "SG_Kousyu")->cell(1, 1), QStringLiteral("山田"));
    // Escape closes the window, as 閉じる does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// ---- The button that opens the list

TEST_F(SummaryWindows, ReportListButtonOpensTheListOfItsProject)
{
    report(K, QDate(2024, 9, 2), QStringLiteral("土工"), QStringLiteral("掘削"), QStringLiteral("機械掘削"), 2);
    // A report of another project with another work type makes sure the list holds only K's work.
    report(QStringLiteral("K-002"), QDate(2024, 9, 2), QStringLiteral("型枠工"));
    TF_NikkeiItiran reports(db(), prompter, K, Title, QString());
    QList<QStringList> shown;
    // The list handler is registered inside the select handler, because the list opens only after
    // that dialog's OK is clicked.
    whenModal<TF_NippouRuikeiSelect>([&](TF_NippouRuikeiSelect *select) {
        whenModal<TF_KousyuPrint>([&](TF_KousyuPrint *w) {
            shown = gridRows(child<TStrColGrid>(w, "SG_KousyuBETU"));
            w->close();
        });
        child<QPushButton>(select, "OKBtn")->click();
    });
    child<QPushButton>(&reports, "bt_KousyuPrint")->click();
    // Six rows: the titles, 土工, the two labour rows, the total and the empty row.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[1][0], QStringLiteral("土工"));
}
