#include "reports/weather.h"

#include "db/program_paths.h"

#include <QDir>

namespace {

struct WeatherItem {
    const char *text;  // UTF-8
    const char *file;
};

const WeatherItem kItems[] = {
    {"晴", "hare.ico"},
    {"曇", "kumori.ico"},
    {"雨", "ame.ico"},
    {"雪", "yuki.ico"},
    {"晴のち曇", "hare--kumori.ico"},
    {"晴時々曇", "hare=kumori.ico"},
    {"曇のち晴", "kumori--hare.ico"},
    {"曇時々晴", "kumori=hare.ico"},
    {"曇のち雨", "kumori--ame.ico"},
    {"曇時々雨", "kumori=ame.ico"},
    {"雨のち曇", "ame--kumori.ico"},
    {"雨時々曇", "ame=kumori.ico"},
    {"雪のち曇", "yuki--kumori.ico"},
    {"雪時々曇", "yuki=kumori.ico"},
    {"曇のち雪", "kumori--yuki.ico"},
    {"曇時々雪", "kumori=yuki.ico"},
};

}  // namespace

const QStringList &weatherItems()
{
    static const QStringList items = [] {
        QStringList l;
        for (const WeatherItem &i : kItems)
            l << QString::fromUtf8(i.text);
        return l;
    }();
    return items;
}

QString weatherIconFile(int index)
{
    if (index < 0 || index >= int(std::size(kItems)))
        return QString();
    return QString::fromLatin1(kItems[index].file);
}

QString weatherIconFileFor(const QString &weather)
{
    return weatherIconFile(int(weatherItems().indexOf(weather)));
}

QString defaultWeatherIconFolder()
{
    const QString found = ProgramPaths::resourceDir(QStringLiteral("天気"));
    // Without the folder the editor shows no picture; the place it was looked for is the build's.
    return found.isEmpty() ? QDir(ProgramPaths::executableDir()).filePath(QStringLiteral("天気")) : found;
}
