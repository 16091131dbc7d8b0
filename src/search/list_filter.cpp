#include "search/list_filter.h"

#include "search/search_text.h"

bool matchesFilter(const QStringList &texts, const QString &filter)
{
    const QStringList words = foldForSearch(filter).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    QStringList folded;
    for (const QString &t : texts)
        folded << foldForSearch(t);
    for (const QString &w : words) {
        bool found = false;
        for (const QString &t : folded)
            found = found || t.contains(w);
        if (!found)
            return false;
    }
    return true;
}
