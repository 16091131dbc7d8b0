#include "labour_check/over_limit_question.h"

#include "common/prompter.h"
#include "db/db.h"
#include "labour_check/day_bookings_store.h"

#include <QStringList>

QString overLimitQuestionText()
{
    return QStringLiteral("この日報を登録すると、1日の就業時間が%1時間を超える作業員がいます。\n"
                          "このまま登録しますか？")
        .arg(DayHourLimit);
}

QString overLimitQuestionDetail(const std::vector<WorkerDay> &over)
{
    QStringList lines;
    for (const WorkerDay &d : over)
        lines << overLimitLine(d);
    lines << QString()
          << QStringLiteral("いいえ：登録せずに日報の入力に戻ります（入力した内容はそのまま残ります）。");
    return lines.join(QLatin1Char('\n'));
}

bool overLimitAccepted(const QSqlDatabase &db, Prompter &prompter, const QDate &day, int reportId,
                       const std::vector<ReportLabourRow> &rows)
{
    std::vector<WorkerDay> over;
    try {
        over = workersOverLimit(db, day, reportId, rows);
    } catch (const DbError &) {
        return true;
    }
    if (over.empty())
        return true;
    return prompter.cautionQuestion(overLimitQuestionText(), QString(), overLimitQuestionDetail(over));
}
