// The photo sheet: three photos a page with their framed facts, the page numbers, the text copied
// out of its PDF, and the sheet of a period printed from the report list's 写真帳 window.

#include "output_files.h"

#include "printing/photo_sheet.h"
#include "reports/photo_period_window.h"
#include "reports/photo_store.h"
#include "reports/report_save_store.h"
#include "reports/report_store.h"
#include "common/date_edit.h"
#include "support/photo_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace photo_fixtures;

TEST(PhotoSheet, ThreePhotosAPageEachWithItsFramedFacts)
{
    // Four entries differ only in caption and in whether the date came from the file, so paging
    // alone decides where each lands: at three a page, four entries make two pages, numbered "1/2"
    // and "2/2".
    QVector<PhotoSheetEntry> entries;
    for (int i = 0; i < 4; ++i) {
        PhotoSheetEntry e;
        e.image = QImage(40, 30, QImage::Format_RGB32);
        e.image.fill(Qt::red);
        e.projectTitle = QStringLiteral("市道改良工事");
        e.kousyu = QStringLiteral("土工");
        e.saibetu = QStringLiteral("床掘り");
        e.taken = QDate(2024, 5, 7);
        e.caption = QStringLiteral("写真%1").arg(i + 1);
        // Only the fourth entry is marked, so the marked date can only show on page 2. This is
        // what the checks against page 1 below rely on.
        e.takenFromFile = i == 3;  // no camera time: the file's
        entries << e;
    }
    const printing::PaginatedReport report = photoSheetPages(entries);
    ASSERT_EQ(report.pages.size(), 2);
    const printing::Page &first = report.pages[0];
    EXPECT_TRUE(first.contains(QStringLiteral("1/2")));
    EXPECT_TRUE(report.pages[1].contains(QStringLiteral("2/2")));
    EXPECT_TRUE(first.contains(QStringLiteral("写真3")));
    EXPECT_FALSE(first.contains(QStringLiteral("写真4")));
    EXPECT_TRUE(first.contains(QStringLiteral("土工 / 床掘り")));
    EXPECT_TRUE(first.contains(QStringLiteral("令和6年 5月 7日(火)")));
    // A day from the file's time is marked so, and prints whole.
    const QString fromFile = QStringLiteral("令和6年 5月 7日(火)\n（ファイルの日時）");
    // None of the first three photos is marked, so page 1 must not carry the two-line text.
    EXPECT_FALSE(first.contains(fromFile));
    const printing::PlacedCell *marked = report.pages[1].find(fromFile);
    ASSERT_NE(marked, nullptr);
    // Joining the printed lines with newlines gives back the whole text, so neither line of the
    // marked date is wrapped or cut.
    EXPECT_EQ(marked->lines.join(QLatin1Char('\n')), fromFile);
    // Each photo on the left, the box of its facts framed on its right.
    const printing::PlacedCell *label = first.find(QStringLiteral("工事名"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->framed);
    // Pictures are the cells with a non-null image. Each must end left of the "工事名" label, start
    // within the first 20 mm and be framed.
    int pictures = 0;
    for (const printing::PlacedCell &c : first.cells) {
        if (c.image.isNull())
            continue;
        ++pictures;
        EXPECT_LT(c.rect.right(), label->rect.left());
        EXPECT_LT(c.rect.left(), 20.0);
        EXPECT_TRUE(c.framed);
    }
    // Exactly three pictures on page 1: the fourth went to page 2.
    EXPECT_EQ(pictures, 3);
}

TEST(PhotoSheet, APeriodsSheetFromTheReportListPrintsItsPhotosToPdf)
{
    TempDatabase tdb;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QSqlDatabase db = tdb.db();
    // The project row is inserted directly, so the window has a project title to show for K-1.
    tdb.exec(
        QStringLiteral("INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, ConstructionSubject)"
                       " VALUES ('K-1', '第一工区配管工事')"));
    // Seven photos over three reports in the period, one report after it.
    const QDate days[] = {QDate(2024, 5, 7), QDate(2024, 5, 8), QDate(2024, 5, 10), QDate(2024, 6, 1)};
    // 3 + 2 + 2 = 7 photos fall in May. The single June photo lies outside the period the window
    // offers.
    const int perDay[] = {3, 2, 2, 1};
    // shift goes up by 7 with each photo, giving each file its own name (p0, p7, p14, …) and its
    // own argument to makePhoto.
    int shift = 0;
    for (int d = 0; d < 4; ++d) {
        Report r = firstReport(QStringLiteral("K-1"), days[d]);
        r.Kousyu = QStringLiteral("配管工");
        r.NikkeiID = NikkeiInsert(db, r);
        QVector<ReportPhoto> photos;
        for (int i = 0; i < perDay[d]; ++i, shift += 7) {
            const PhotoLoad load = loadPhotoFile(makePhoto(QDir(dir.path()), QStringLiteral("p%1.jpg").arg(shift),
                                                           6, "2024:05:07 10:11:12", shift));
            // Every photo file must load, or the report would be saved with fewer photos than
            // counted.
            ASSERT_TRUE(load.photo);
            ReportPhoto p = reportPhotoFrom(*load.photo);
            p.caption = QStringLiteral("説明%1-%2").arg(d + 1).arg(i + 1);
            photos << p;
        }
        saveReport(db, r, {}, QByteArray(), {}, &photos);
    }

    // Given 20 May, the window opens on the whole month around it, 1 to 31 May, as the next two
    // checks show.
    PhotoPeriodWindow window(db, prompter, QStringLiteral("K-1"), QStringLiteral("第一工区配管工事"),
                             QDate(2024, 5, 20));
    EXPECT_EQ(window.dtp_PhotoFrom->date(), QDate(2024, 5, 1));
    EXPECT_EQ(window.dtp_PhotoTo->date(), QDate(2024, 5, 31));

    const QString path = dir.filePath(QStringLiteral("写真帳.pdf"));
    // The queued path answers the prompter's file question, so the PDF is written there without a
    // save dialog.
    prompter.files.enqueue(path);
    bool sawPreview = false;
    QTimer poll;
    // The click blocks in the preview's modal loop, and the timer keeps firing inside it. Once the
    // preview is the active modal widget, the handler triggers its act_SavePdf action and then
    // rejects the dialog so the click returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        sawPreview = true;
        if (QAction *pdf = dialog->findChild<QAction *>(QStringLiteral("act_SavePdf")))
            pdf->trigger();
        dialog->reject();
    });
    poll.start(50);
    window.bt_PhotoSheet->click();
    poll.stop();
    // On failure, the prompter's texts are printed, which shows what the window reported instead.
    ASSERT_TRUE(sawPreview) << prompter.texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QFile::exists(path)) << prompter.texts().join(QLatin1Char('\n')).toStdString();

    const QString text = pdfText(path);
    // The extracted text has one form feed per page: seven photos at three a page take 3 pages,
    // and the last page reads "3/3".
    EXPECT_EQ(text.count(QLatin1Char('\f')), 3) << "seven photos on three pages";
    for (const QString &t :
         {QStringLiteral("第一工区配管工事"), QStringLiteral("配管工"), QStringLiteral("説明1-1"),
          QStringLiteral("説明3-2"), QStringLiteral("令和6年 5月 7日(火)"), QStringLiteral("3/3"),
          QStringLiteral("撮影日")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << " in\n" << text.toStdString();
    // Report 4 is dated 1 June, after the period ends on 31 May.
    EXPECT_FALSE(text.contains(QStringLiteral("説明4-1"))) << "the report after the period is not in it";

    // A period the wrong way round, and one without photos, are told.
    prompter.clear();
    // With From moved to 1 July and To still 31 May, the first click must refuse the reversed
    // period. Moving To to 31 July makes the order valid, but no report in July has photos.
    window.dtp_PhotoFrom->setDate(QDate(2024, 7, 1));
    window.bt_PhotoSheet->click();
    window.dtp_PhotoTo->setDate(QDate(2024, 7, 31));
    window.bt_PhotoSheet->click();
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("開始日が終了日より後になっています。"),
                                                QStringLiteral("この期間の日報に写真はありません。")}));
}
