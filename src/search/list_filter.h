#pragma once
// The filter box of a list: a row stays when every word typed (separated by blanks) is found in
// one of its texts, folded as the report search folds them (case, full-width letters and digits).

#include <QString>
#include <QStringList>

bool matchesFilter(const QStringList &texts, const QString &filter);
