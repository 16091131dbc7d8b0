#pragma once
// Fixture of the report editor's tests: a database with reports of project P1, the shared report
// list, the weather icons drawn into a temporary folder, and helpers to open the editor on a report
// and to read back everything stored.

#include "report_fixture.h"

#include "common/str_col_grid.h"
#include "common/window_helpers.h"
#include "reports/report_editor.h"
#include "reports/report_list.h"
#include "reports/weather_icons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <memory>

class EditorFixture : public ReportFixture {
public:
    QTemporaryDir icons;
    std::unique_ptr<ReportList> list;
    std::unique_ptr<TF_Nippou> editor;

    void SetUp() override { ASSERT_TRUE(writeWeatherIcons(icons.path())); }

    // A report of P1 with every header value set.
    int addFullReport(const QDate &date, const QString &weather = QStringLiteral("雨時々曇"), int overtime = 0)
    {
        Report r = firstReport(QStringLiteral("P1"), date);
        r.InputMan = QStringLiteral("山田");
        r.Weather = weather;
        r.Suryou = 12.5;
        r.Tani = QStringLiteral("m3");
        r.Kousyu = QStringLiteral("土工");
        r.Syubetu = QStringLiteral("掘削");
        r.Saibetu = QStringLiteral("床掘り");
        r.WorkDetail = QStringLiteral("足場組立,\"資材 搬入\"");
        r.NextWorkSchedule = QStringLiteral("型枠");
        r.WorkingStart = QTime(8, 30);
        r.WorkingEnd = QTime(17, 30);
        r.OverWorkingFlg = overtime;
        r.OverWorkingStart = QTime(18, 0);
        r.OverWorkingEnd = QTime(20, 0);
        r.WorkingPlanDate = date.addDays(2);
        return NikkeiInsert(db(), r);
    }

    // Opens the editor on report `id` of project P1 (the list read in date order, that row current).
    void open(int id, const QString &project = QStringLiteral("P1"))
    {
        list = std::make_unique<ReportList>(db(), project);
        list->NikkeiShow();
        list->records().walkTo(QStringLiteral("NikkeiID"), QString::number(id));
        editor = std::make_unique<TF_Nippou>(db(), prompter, *list, QStringLiteral("山田建設"));
        editor->setWeatherIconFolder(icons.path());
        editor->show();
    }

    template <typename T>
    T *child(const char *name) const
    {
        T *c = editor->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    QString text(const char *combo) const { return child<QComboBox>(combo)->currentText(); }
    void setText(const char *combo, const QString &t) { child<QComboBox>(combo)->setEditText(t); }
    QString focusName() const
    {
        QWidget *f = editor->focusWidget();
        // An editable combo box's line edit stands for the box.
        if (f && qobject_cast<QComboBox *>(f->parentWidget()))
            f = f->parentWidget();
        return f ? f->objectName() : QString();
    }

    // Every stored value of the report tables, row by row: shows that a failed save changed nothing.
    QString dump()
    {
        QString s;
        QStringList tables{QStringLiteral("T_ConstructionSitelog")};
        for (const DetailTable &t : detailTables())
            tables << t.table;
        for (const QString &table : tables) {
            QSqlQuery q = runQuery(db(), QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(table));
            while (q.next()) {
                s += table + QLatin1Char(':');
                for (int c = 0; c < q.record().count(); ++c)
                    s += QLatin1Char('|') + q.value(c).toString();
                s += QLatin1Char('\n');
            }
        }
        return s;
    }

    // One stored detail row's columns as text, "a|b|c", in RomuId order.
    QStringList stored(const QString &table, int id, const QString &columns)
    {
        QStringList out;
        QSqlQuery q = runQuery(db(),
                               QStringLiteral("SELECT %1 FROM %2 WHERE NikkeiID = ? ORDER BY RomuId").arg(columns, table),
                               {id});
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c) {
                const QVariant v = q.value(c);
                cells << (v.metaType().id() == QMetaType::QTime ? v.toTime().toString(QStringLiteral("HH:mm"))
                                                                : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};
