// Build tool: draws the 16 weather icons of the daily report into the folder given as argument
// (the build passes bin/天気, the folder the editor reads them from).
#include "reports/weather_icons.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_weather_icons <folder>\n");
        return 2;
    }
    QString error;
    if (!writeWeatherIcons(args.at(1), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
