#pragma once
// Draws the weather icons of the daily report: sun, cloud, rain and snow, and their combinations
// ("のち": the first weather, an arrow, the second; "時々": the first above, the second below a
// slanted line). The build writes them as .ico files beside the program (make_weather_icons).

#include <QImage>
#include <QString>

// The icon of weather item `index` (0..15) as a square image of `size` pixels; a null image
// outside the items.
QImage drawWeatherIcon(int index, int size = 64);
// Writes the 16 icon files into `folder` (created when missing). Returns false and sets `error`
// when a file cannot be written.
bool writeWeatherIcons(const QString &folder, QString *error = nullptr);
