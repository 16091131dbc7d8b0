#include "editor_fixture.h"

#include "reports/report_save_store.h"

#include <QDir>
#include <QFile>
#include <QResizeEvent>
#include <QTabWidget>

namespace {

class ReportEditor : public EditorFixture {};

QStringList memoLines(QPlainTextEdit *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace

TEST_F(ReportEditor, LoadingFillsEveryControlFromTheStoredReport)
{
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("雨時々曇"), 0);
    const int overtime = addFullReport(QDate(2024, 5, 2), QStringLiteral("晴れ時々"), 1);
    tdb.exec(QStringLiteral("INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                            "Laborer, RomuId, NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                            "VALUES (?, 'P1', '2024-05-01', '普通作業員', '佐藤', 1, 8, 1.5, 0, '08:00', '17:00')"),
             {id});
    open(id);
    EXPECT_TRUE(prompter.entries.isEmpty()) << prompter.texts().join('\n').toStdString();

    EXPECT_EQ(child<QLineEdit>("e_NikkeiID")->text(), QString::number(id));
    EXPECT_EQ(child<QLineEdit>("e_ExecutionManagementNumber")->text(), QStringLiteral("P1"));
    EXPECT_EQ(child<QDateEdit>("Dtp_WorkingDate")->date(), QDate(2024, 5, 1));
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    EXPECT_EQ(text("C_Weather"), QStringLiteral("雨時々曇"));
    EXPECT_EQ(child<QDoubleSpinBox>("C_Suryou")->value(), 12.5);
    EXPECT_EQ(text("C_Kosyu"), QStringLiteral("土工"));
    EXPECT_EQ(text("C_Syubetu"), QStringLiteral("掘削"));
    EXPECT_EQ(text("C_Saibetu"), QStringLiteral("床掘り"));
    // The cumulative quantity of the work type, with its unit.
    EXPECT_EQ(child<QLabel>("lb_RuikeiSUM")->text(), QStringLiteral("25.00m3"));
    EXPECT_EQ(text("C_Tani"), QStringLiteral("m3"));
    EXPECT_EQ(child<QTimeEdit>("tp_WorkingStart")->time(), QTime(8, 30));
    EXPECT_EQ(child<QTimeEdit>("tp_WorkingEnd")->time(), QTime(17, 30));
    EXPECT_FALSE(child<QCheckBox>("chk_OverWorking")->isChecked());
    EXPECT_FALSE(child<QTimeEdit>("tp_OverWorkingStart")->isVisible());
    EXPECT_FALSE(child<QLabel>("lb_OverWorkingSpan")->isVisible());
    EXPECT_EQ(memoLines(child<QPlainTextEdit>("m_WorkDetail")), (QStringList{"足場組立", "資材 搬入"}));
    EXPECT_EQ(memoLines(child<QPlainTextEdit>("m_NextWorkSchedule")), QStringList{"型枠"});
    EXPECT_EQ(child<QDateEdit>("dtp_WorkingPlanDate")->date(), QDate(2024, 5, 3));
    EXPECT_FALSE(child<QLabel>("ImageWeather")->pixmap().isNull());

    auto *pages = child<QTabWidget>("pgc_ConstructionSitelog");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("山田建設"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("外注労務"));
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_FALSE(pages->isTabVisible(3));

    auto *mrk = child<TStrColGrid>("scg_MRK");
    EXPECT_EQ(mrk->colCount(), 11);
    EXPECT_EQ(mrk->cell(4, 0), QStringLiteral("労務者"));
    EXPECT_EQ(mrk->rowTexts(1).mid(0, 11),
              (QStringList{QString::number(id), "P1", "2024/05/01", "普通作業員", "佐藤", "1", "8.00", "1.50", "0.00",
                           "08:00", "17:00"}));
    EXPECT_EQ(mrk->colWidth(0), 0);  // the bookkeeping columns are hidden
    EXPECT_EQ(mrk->colWidth(5), 0);
    EXPECT_GE(mrk->colWidth(4), 100);
    EXPECT_EQ(mrk->GetCellAlignments(6, 1), taRightJustify);
    EXPECT_EQ(mrk->GetCellFontColors(9, 1), QColor(Qt::blue));
    EXPECT_EQ(child<QComboBox>("cb_MRK_Laborer")->currentText(), QStringLiteral("佐藤"));
    EXPECT_EQ(child<TStrColGrid>("scg_Outsourcing")->colCount(), 13);
    EXPECT_EQ(child<TStrColGrid>("scg_ExistsQualificationPerson")->colCount(), 7);
    EXPECT_EQ(child<TStrColGrid>("scg_UsingHeavyMachinery")->colCount(), 12);

    // A report with overtime and a weather typed freely: pickers shown, no picture.
    open(overtime);
    EXPECT_TRUE(child<QCheckBox>("chk_OverWorking")->isChecked());
    EXPECT_TRUE(child<QTimeEdit>("tp_OverWorkingStart")->isVisible());
    EXPECT_TRUE(child<QTimeEdit>("tp_OverWorkingEnd")->isVisible());
    EXPECT_EQ(child<QTimeEdit>("tp_OverWorkingStart")->time(), QTime(18, 0));
    EXPECT_EQ(child<QTimeEdit>("tp_OverWorkingEnd")->time(), QTime(20, 0));
    EXPECT_TRUE(child<QLabel>("ImageWeather")->pixmap().isNull());

    if (const QByteArray shots = qgetenv("SITELOG_SHOTS"); !shots.isEmpty()) {
        for (QSize size : {QSize(1600, 1000), QSize(1280, 720)}) {
            open(id);
            editor->setWindowState(Qt::WindowNoState);
            editor->resize(size);
            QApplication::processEvents();
            editor->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/editor_%1.png").arg(size.width()));
        }
    }
}

TEST_F(ReportEditor, AMissingOrUnreadableIconShowsNoPictureAndTheLoadGoesOn)
{
    const int id = addFullReport(QDate(2024, 5, 1), QStringLiteral("晴"));
    QFile::remove(QDir(icons.path()).filePath(QStringLiteral("hare.ico")));
    QFile broken(QDir(icons.path()).filePath(QStringLiteral("ame=kumori.ico")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an icon");
    broken.close();
    open(id);
    EXPECT_TRUE(prompter.entries.isEmpty());
    EXPECT_TRUE(child<QLabel>("ImageWeather")->pixmap().isNull());
    EXPECT_EQ(text("C_InputMan"), QStringLiteral("山田"));
    EXPECT_FALSE(child<QTabWidget>("pgc_ConstructionSitelog")->isTabVisible(2));
    // Choosing an item shows its picture; the unreadable one shows none.
    child<QComboBox>("C_Weather")->setCurrentIndex(1);
    EXPECT_FALSE(child<QLabel>("ImageWeather")->pixmap().isNull());
    child<QComboBox>("C_Weather")->setCurrentIndex(11);
    EXPECT_TRUE(child<QLabel>("ImageWeather")->pixmap().isNull());
}
