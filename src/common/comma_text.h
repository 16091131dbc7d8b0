#pragma once
// The comma-text form in which the report memos (work done, work planned) store their lines.
#include <QString>
#include <QStringList>

QString linesToCommaText(const QStringList &lines);
QStringList commaTextToLines(const QString &text);
