#pragma once
// The 16 weather items of a daily report and the icon file each one shows. The icons lie in the
// folder "天気" beside the executable; their names follow one rule: the romanised weather words
// (hare, kumori, ame, yuki) joined by "--" for "のち" (later) and by "=" for "時々" (at times).

#include <QString>
#include <QStringList>

// The items in the order the weather box lists them (index 0 to 15).
const QStringList &weatherItems();
// The icon file name of item `index` ("hare.ico" ...), empty outside 0..15.
QString weatherIconFile(int index);
// The icon file name of a weather text; empty for a text that is not one of the items.
QString weatherIconFileFor(const QString &weather);
// The folder the program reads the icons from: "天気" in the executable's folder.
QString defaultWeatherIconFolder();
