// The program's own attendance template: written by the program, chosen in 出面出力 on the sample
// data, and filled into a workbook that reads back whole, every block's hours as the labour
// tables hold them.
#include "attendance_fixture.h"

#include "app/demo_data.h"
#include "db/db.h"
#include "spreadsheet/attendance_template.h"
#include "spreadsheet/attendance_window.h"
#include "support/fixed_clock.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>
#include <array>
#include <zip.h>

namespace {

// Every XML part of an .xlsx package, parsed: the names of those that are not well-formed.
QStringList brokenXmlParts(const QString &path)
{
    QStringList broken;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return {QStringLiteral("(no zip)")};
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels")))
            continue;
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            broken << name + QStringLiteral(": ") + xml.errorString();
    }
    zip_close(z);
    return broken;
}

using DayHours = QMap<QDate, std::array<double, 3>>;  // normal, overtime, late-night

DayHours hoursByDay(const QSqlDatabase &db, const char *table, const QString &project, const QDate &from,
                    const QDate &to, const char *column = nullptr, const QString &name = QString())
{
    QString sql = QStringLiteral("SELECT WorkingDate, sum(NormalTime), sum(OverTime), sum(ShinyaTime) FROM %1"
                                 " WHERE ExecutionManagementNumber = ? AND WorkingDate >= ? AND WorkingDate <= ?")
                      .arg(QLatin1String(table));
    QVariantList values{project, from, to};
    if (column) {
        sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
        values << name;
    }
    QSqlQuery q = runQuery(db, sql + QStringLiteral(" GROUP BY WorkingDate"), values);
    DayHours hours;
    while (q.next())
        hours.insert(readDate(q.value(0)), {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    return hours;
}

}  // namespace

TEST(AttendanceSampleTemplate, TheProgramsTemplateIsChosenAndFilledFromTheSampleData)
{
    const QDate lastDay(2025, 6, 30);
    FixedClock clock(lastDay);
    QTemporaryDir dir;
    const DbSettings settings{dir.filePath(QStringLiteral("Sitelog_DB.db")), QStringLiteral("KTB7390")};
    DemoOptions demo;
    demo.lastDay = lastDay;
    createDemoDatabase(settings, demo);
    const QString templatePath = dir.filePath(attendanceTemplateFileName());
    QString error;
    ASSERT_TRUE(writeSampleAttendanceTemplate(templatePath, &error)) << error.toStdString();
    EXPECT_FALSE(writeSampleAttendanceTemplate(templatePath, &error));  // never over a file
    EXPECT_TRUE(error.contains(QStringLiteral("上書きはしません"))) << error.toStdString();

    DataModule module(settings, QStringLiteral("sample_template"));
    module.open();
    const QSqlDatabase db = module.db();
    // The project with the most subcontracted labour in the month.
    QSqlQuery busiest = runQuery(db,
                                 QStringLiteral("SELECT ExecutionManagementNumber FROM T_OutsourcingLaborer"
                                                " WHERE WorkingDate >= ? GROUP BY ExecutionManagementNumber"
                                                " ORDER BY count(*) DESC"),
                                 {QDate(2025, 6, 1)});
    ASSERT_TRUE(busiest.next());
    const QString project = busiest.value(0).toString();

    ScriptedPrompter prompter;
    TF_DeduraSettei w(db, prompter, AttendanceProject{project, project, QStringLiteral("サンプル工事")});
    w.setOpenDocument([](const QString &) { return true; });
    w.show();
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("bt_AllSelect")), Qt::LeftButton);
    const std::vector<AttendanceNode> nodes = w.nodes();
    ASSERT_GT(nodes.size(), 6u) << "enough names for blocks beyond the template's own";
    prompter.files.enqueue(templatePath);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("B_DeduraSQL")), Qt::LeftButton);

    // The dialog is named for what it asks; until a template has been chosen it starts where the
    // program's template lies beside the database.
    ASSERT_GE(prompter.entries.size(), 2);
    EXPECT_EQ(prompter.entries[1].kind, ScriptedPrompter::Entry::OpenFile);
    EXPECT_EQ(prompter.entries[1].text, QStringLiteral("出面表のひな形を選択"));
    EXPECT_EQ(sampleTemplateFolder(settings.path), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(w.lastOutput().isEmpty());
    EXPECT_EQ(QFileInfo(w.lastOutput()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());

    // A valid workbook: every part well-formed, and it opens again.
    EXPECT_EQ(brokenXmlParts(w.lastOutput()), QStringList());
    std::unique_ptr<Workbook> book;
    ASSERT_NO_THROW(book = Workbook::open(w.lastOutput()));
    ASSERT_EQ(book->sheetCount(), 3);  // Sheet1, 使い方 and the filled copy
    Worksheet s = book->sheet(2);
    EXPECT_EQ(s.value(1, 1).text, QStringLiteral("工事件名　サンプル工事"));
    EXPECT_EQ(serialToDate(s.value(1, 16).number), QDate(2025, 6, 1));
    for (int day = 1; day <= 30; ++day)
        ASSERT_EQ(serialToDate(s.value(2, 2 + day).number), QDate(2025, 6, day));
    EXPECT_TRUE(s.value(2, 33).isEmpty());  // AG2: June has 30 days

    // Every block: the name, and each day's hours as the labour tables hold them (a later kind of
    // name wins where it has hours: own-company, then vendor, then subcontracted worker).
    const QDate from(2025, 6, 1), to(2025, 6, 30);
    const char *own = "T_MrkLaborer";
    const char *sub = "T_OutsourcingLaborer";
    int r = 4;
    int filledCells = 0;
    for (const AttendanceNode &n : nodes) {
        ASSERT_EQ(s.value(r, 1).text, n.text) << r;
        const bool ownAll = n.text == QStringLiteral("自社労務"), subAll = n.text == QStringLiteral("外注労務");
        const DayHours passes[3] = {ownAll ? hoursByDay(db, own, project, from, to)
                                           : hoursByDay(db, own, project, from, to, "Laborer", n.text),
                                    subAll ? hoursByDay(db, sub, project, from, to)
                                           : hoursByDay(db, sub, project, from, to, "VendorName", n.text),
                                    subAll ? hoursByDay(db, sub, project, from, to)
                                           : hoursByDay(db, sub, project, from, to, "Laborer", n.text)};
        for (int day = 1; day <= 30; ++day) {
            const QDate d(2025, 6, day);
            for (int row = 0; row < 4; ++row) {
                double expected = 0;
                for (const DayHours &pass : passes) {
                    const auto h = pass.value(d, {0, 0, 0});
                    const double v = row == 3 ? h[0] + h[1] + h[2] : h[row];
                    if (v > 0)
                        expected = v;
                }
                const CellValue cell = s.value(r + row, 2 + day);
                if (expected > 0) {
                    ++filledCells;
                    ASSERT_EQ(cell.kind, CellValue::Number) << n.text.toStdString() << " " << day << " " << row;
                    ASSERT_NEAR(cell.number, expected, 1e-9) << n.text.toStdString() << " " << day << " " << row;
                } else {
                    ASSERT_TRUE(cell.isEmpty()) << n.text.toStdString() << " " << day << " " << row;
                }
            }
        }
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(s.formula(r + row, 34), QStringLiteral("SUM(C%1:AG%1)").arg(r + row));
        r += 5;
    }
    EXPECT_GT(filledCells, 100);
    EXPECT_TRUE(s.value(r, 1).isEmpty());  // the spare block below the last one
    EXPECT_EQ(s.fillIndex(4, 1), OwnLabourColour);
}
