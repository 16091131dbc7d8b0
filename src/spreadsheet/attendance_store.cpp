#include "spreadsheet/attendance_store.h"

#include "db/db.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// The key under which a name is looked up: the labour tables compare names ignoring the letter
// case of ASCII letters only (NOCASE in the file, citext with the "C" collation on a server).
QString foldedName(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

// A name as the tree and the sheet show it: a blank one as its group's label.
QString shownName(const QVariant &value, const QString &unnamed)
{
    const QString name = readText(value);
    return name.isEmpty() ? unnamed : name;
}

}  // namespace

QString ownLabourCategory()
{
    return QStringLiteral("自社労務");
}

QString subcontractedLabourCategory()
{
    return QStringLiteral("外注労務");
}

QString unnamedSubcontractorLabel()
{
    return QStringLiteral("（会社名なし）");
}

QString unnamedWorkerLabel()
{
    return QStringLiteral("（氏名なし）");
}

QStringList ownCompanyWorkers(const QSqlDatabase &db, const QString &project, const QDate &start,
                              const QDate &end)
{
    // Rebuilt at every click on the calendar: kept prepared.
    KeptQuery q(db,
                QStringLiteral("SELECT Laborer FROM T_MrkLaborer "
                               "WHERE WorkingDate BETWEEN ? AND ? "
                               "AND ExecutionManagementNumber = ? "
                               "GROUP BY Laborer ORDER BY Laborer"),
                {start, end, project});
    QStringList workers;
    // Null and empty names are two groups, one node; it comes first, as the empty name sorts
    // (engines differ in where they sort null).
    bool unnamed = false;
    while (q.next()) {
        const QString name = readText(q.value(0));
        if (name.isEmpty())
            unnamed = true;
        else
            workers << name;
    }
    if (unnamed)
        workers.prepend(unnamedWorkerLabel());
    return workers;
}

std::vector<SubcontractorWorkers> subcontractorsWithWorkers(const QSqlDatabase &db, const QString &project,
                                                            const QDate &start, const QDate &end)
{
    // Rebuilt at every click on the calendar: kept prepared.
    KeptQuery q(db,
                QStringLiteral("SELECT VendorName, Laborer FROM T_OutsourcingLaborer "
                               "WHERE WorkingDate BETWEEN ? AND ? AND ExecutionManagementNumber = ? "
                               "GROUP BY VendorName, Laborer ORDER BY VendorName, Laborer"),
                {start, end, project});
    std::vector<SubcontractorWorkers> vendors;
    // A vendor's rows stay together in that order, but each group may spell the vendor in its own
    // letter case: the vendor is the first spelling, as the tables see them all as one. Rows
    // without a vendor, null or empty (which the engine may sort apart), make one group.
    QHash<QString, size_t> vendorAt;
    while (q.next()) {
        const QString vendor = readText(q.value(0));
        const QString key = foldedName(vendor);
        auto found = vendorAt.constFind(key);
        if (found == vendorAt.cend()) {
            found = vendorAt.insert(key, vendors.size());
            vendors.push_back({vendor.isEmpty() ? unnamedSubcontractorLabel() : vendor, {}});
        }
        const QString worker = shownName(q.value(1), unnamedWorkerLabel());
        QStringList &workers = vendors[*found].workers;
        if (!workers.contains(worker))
            workers << worker;
    }
    // The group without a vendor gathers two groups of the query: its workers in one order again,
    // and the group first, as the empty name sorts (engines differ in where they sort null).
    if (auto found = vendorAt.constFind(QString()); found != vendorAt.cend()) {
        QStringList &workers = vendors[*found].workers;
        std::sort(workers.begin(), workers.end(),
                  [](const QString &a, const QString &b) { return foldedName(a) < foldedName(b); });
        std::rotate(vendors.begin(), vendors.begin() + qsizetype(*found), vendors.begin() + qsizetype(*found) + 1);
    }
    return vendors;
}

LabourMonth LabourMonth::read(const QSqlDatabase &db, bool subcontracted, const QString &project,
                              const QList<QDate> &days)
{
    // The days go in as a list of fixed length, so that one text serves every month and is kept
    // prepared; repeats fill the rest.
    constexpr int Slots = 31;
    QList<QDate> list = days;
    if (list.isEmpty())
        return {};
    while (list.size() % Slots != 0)
        list << list.last();
    const QString table = subcontracted ? QStringLiteral("T_OutsourcingLaborer") : QStringLiteral("T_MrkLaborer");
    const QString where = QStringLiteral(" FROM %1 WHERE ExecutionManagementNumber = ? AND WorkingDate IN (%2) ")
                              .arg(table, placeholders(list.size()));
    const QString sums = QStringLiteral(", SUM(NormalTime), SUM(OverTime), SUM(ShinyaTime)");
    // The day totals of the whole table, then by worker and (subcontracted) by vendor, each summed
    // by the engine as the rows of that one day and name were summed one query at a time.
    QStringList parts{QStringLiteral("SELECT 0, WorkingDate, NULL") + sums + where
                          + QStringLiteral("GROUP BY WorkingDate"),
                      QStringLiteral("SELECT 1, WorkingDate, Laborer") + sums + where
                          + QStringLiteral("GROUP BY WorkingDate, Laborer")};
    if (subcontracted)
        parts << QStringLiteral("SELECT 2, WorkingDate, VendorName") + sums + where
                     + QStringLiteral("GROUP BY WorkingDate, VendorName");
    QVariantList values;
    for (int p = 0; p < parts.size(); ++p) {
        values << project;
        for (const QDate &d : list)
            values << d;
    }
    KeptQuery q(db, parts.join(QStringLiteral(" UNION ALL ")), values);
    LabourMonth month;
    while (q.next()) {
        const DayHours h{readDouble(q.value(3)), readDouble(q.value(4)), readDouble(q.value(5))};
        const QDate day = readDate(q.value(1));
        const int kind = readInt(q.value(0));
        if (kind == 0) {
            month.all_.insert(day, h);
        } else {
            // A name left blank, null or empty, is the unnamed group's (two groups, added up).
            auto &byName = kind == 1 ? month.byWorker_ : month.byVendor_;
            DayHours &sum = byName[{day, foldedName(readText(q.value(2)))}];
            sum.normal += h.normal;
            sum.over += h.over;
            sum.lateNight += h.lateNight;
        }
    }
    return month;
}

DayHours LabourMonth::hours(LabourRole role, const QDate &day, const QString &name) const
{
    const bool own = role == LabourRole::OwnCompanyWorker;
    if (name == (own ? ownLabourCategory() : subcontractedLabourCategory()))
        return all_.value(day);
    if (name.isEmpty())
        return {};
    const bool vendor = role == LabourRole::Subcontractor;
    const auto &byName = vendor ? byVendor_ : byWorker_;
    if (name == (vendor ? unnamedSubcontractorLabel() : unnamedWorkerLabel()))
        return byName.value({day, QString()});
    return byName.value({day, foldedName(name)});
}

QSet<QString> subcontractorNamesAmong(const QSqlDatabase &db, const QStringList &names)
{
    // One existence test per name, each answered from the vendor index alone, in a statement whose
    // length is a power of two so that few texts are kept prepared; at most 256 tests a statement
    // (the file's engine allows 500 parts in a UNION).
    constexpr int MostNames = 256;
    QStringList distinct = names;
    distinct.removeDuplicates();
    QSet<QString> found;
    for (qsizetype from = 0; from < distinct.size(); from += MostNames) {
        const QStringList chunk = distinct.mid(from, MostNames);
        int size = 8;
        while (size < chunk.size())
            size *= 2;
        QStringList parts;
        QVariantList values;
        for (int i = 0; i < size; ++i) {
            parts << QStringLiteral("SELECT %1 WHERE EXISTS "
                                    "(SELECT 1 FROM T_OutsourcingLaborer WHERE VendorName = ?)")
                         .arg(i);
            values << chunk.at(std::min<qsizetype>(i, chunk.size() - 1));
        }
        KeptQuery q(db, parts.join(QStringLiteral(" UNION ALL ")), values);
        while (q.next())
            found.insert(chunk.at(std::min<qsizetype>(readInt(q.value(0)), chunk.size() - 1)));
    }
    return found;
}
