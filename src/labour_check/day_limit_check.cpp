#include "labour_check/day_limit_check.h"

#include "labour_check/day_bookings_store.h"

DayLimitCheck labourDayLimitCheck()
{
    return [](const QSqlDatabase &db, const QDate &day, int reportId, const QVector<DetailRows> &details) {
        // The labour as it will be stored: the report's stored rows are replaced, not added to.
        std::vector<ReportLabourRow> rows;
        for (const DetailRows &d : details)
            for (const ReportLabourRow &row : reportLabourRows(d.family, d.rows))
                rows.push_back(row);
        QStringList lines;
        if (rows.empty())
            return lines;
        for (const WorkerDay &over : workersOverLimit(db, day, reportId, rows))
            lines << overLimitLine(over);
        return lines;
    };
}
