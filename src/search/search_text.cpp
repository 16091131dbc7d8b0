/*
 * Folds report text into the search form, keeping for each folded character where it came from, so
 * that a folded match can be mapped back to the text as entered. Folded text is cut into
 * neighbouring-character pairs for the index, and a search text into the fewer pairs a lookup
 * needs. Field lines are joined one per line, so that neither pairs nor matches cross from one
 * line into the next. Matching works line by line, folding each line and mapping the hit back to
 * its source positions.
 */
#include "search/search_text.h"

#include <QSet>

#include <algorithm>

namespace {

// Half-width katakana and signs U+FF61 to U+FF9D as their full-width forms.
constexpr char16_t kHalfWidthKana[] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン'};

// Accepts both the half-width marks and the combining marks.
bool isVoicedMark(char16_t u)
{
    return u == 0xFF9E || u == 0xFF9F || u == 0x3099 || u == 0x309A;
}

// The kana with a (semi-)voiced mark as one character (カ and ﾞ: ガ), or 0 when there is none.
char16_t withMark(char16_t kana, char16_t mark)
{
    // Either kind of mark becomes its combining form and NFC composes it with the kana. When no
    // composed character exists, the result keeps two characters and 0 tells the caller to leave
    // the mark separate.
    const char16_t combining = (mark == 0xFF9E || mark == 0x3099) ? char16_t(0x3099) : char16_t(0x309A);
    const QChar pair[2] = {QChar(kana), QChar(combining)};
    const QString joined = QString(pair, 2).normalized(QString::NormalizationForm_C);
    return joined.size() == 1 ? joined.at(0).unicode() : char16_t(0);
}

}  // namespace

QString foldForSearch(const QString &text, QVector<int> *origins)
{
    QString out;
    out.reserve(text.size());
    if (origins) {
        origins->clear();
        origins->reserve(text.size() + 1);
    }
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const int from = i;
        char16_t u = text.at(i).unicode();
        // Full-width ASCII moves down by a fixed offset; for example Ａ (U+FF21) becomes 0xFF21 −
        // 0xFF01 + 0x21 = 0x41, A.
        if (u >= 0xFF01 && u <= 0xFF5E)  // full-width ！ to ～
            u = char16_t(u - 0xFF01 + 0x21);
        else if (u == 0x3000)  // ideographic space
            u = 0x20;
        else if (u >= 0xFF61 && u <= 0xFF9D)
            u = kHalfWidthKana[u - 0xFF61];
        else if (u == 0xFF9E)  // a mark standing alone
            u = 0x309B;
        else if (u == 0xFF9F)
            u = 0x309C;
        // Joining is tried only after the kana has been made full-width, and only inside U+3041 to
        // U+30FF. It consumes the mark, so one folded character then spans two source characters,
        // and its origin stays at the kana.
        if (i + 1 < n && isVoicedMark(text.at(i + 1).unicode()) && u >= 0x3041 && u <= 0x30FF) {
            if (const char16_t joined = withMark(u, text.at(i + 1).unicode())) {
                u = joined;
                ++i;
            }
        }
        // Case folding one QChar gives one QChar, so out and origins grow together, one entry per
        // folded unit.
        out += QChar(u).toCaseFolded();
        if (origins)
            origins->append(from);
    }
    // The extra entry lets a match ending at the text's end map its end to text.size().
    if (origins)
        origins->append(n);
    return out;
}

QStringList searchPairs(const QString &folded)
{
    QSet<QString> pairs;
    const QStringList lines = folded.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Working in code points makes a surrogate pair count as one character. An empty line
        // yields no points and therefore no pairs.
        const QList<uint> points = line.toUcs4();
        for (int i = 0; i < points.size(); ++i) {
            const char32_t pair[2] = {char32_t(points.at(i)),
                                      i + 1 < points.size() ? char32_t(points.at(i + 1)) : U'\n'};
            pairs.insert(QString::fromUcs4(pair, 2));
        }
    }
    return QStringList(pairs.begin(), pairs.end());
}

QStringList pairsOfNeedle(const QString &foldedNeedle)
{
    const QList<uint> points = foldedNeedle.toUcs4();
    if (points.size() == 1)
        return {foldedNeedle};
    // A short text needs all its pairs to find few reports besides those holding it (φ1, 15, 50:
    // "50" alone is everywhere); a longer one, pairs side by side that cover every character (the
    // last one overlapping when the count is odd): each pair more is one more list to read.
    const int step = points.size() <= 4 ? 1 : 2;
    QStringList pairs;
    for (int i = 0; i + 1 < points.size(); i += step) {
        const int at = i;
        const char32_t pair[2] = {char32_t(points.at(at)), char32_t(points.at(at + 1))};
        const QString p = QString::fromUcs4(pair, 2);
        if (!pairs.contains(p))
            pairs << p;
    }
    if (points.size() % 2 == 1) {
        const char32_t pair[2] = {char32_t(points.at(points.size() - 2)), char32_t(points.last())};
        const QString p = QString::fromUcs4(pair, 2);
        if (!pairs.contains(p))
            pairs << p;
    }
    return pairs;
}

const QList<SearchField> &searchFields()
{
    // Built once, in the order the window lists the fields.
    static const QList<SearchField> fields = {FieldWorkDetail, FieldNextWork,   FieldWorkType,
                                              FieldInputMan,   FieldOwnWorkers, FieldVendors};
    return fields;
}

QString searchFieldCaption(SearchField field)
{
    switch (field) {
    case FieldWorkDetail:
        return QStringLiteral("作業内容");
    case FieldNextWork:
        return QStringLiteral("作業予定");
    case FieldWorkType:
        return QStringLiteral("工種・種別・細別");
    case FieldInputMan:
        return QStringLiteral("記入者");
    case FieldOwnWorkers:
        return QStringLiteral("自社作業員");
    case FieldVendors:
        return QStringLiteral("外注業者・作業員");
    // The combined value has no caption and falls through to the empty string.
    case AllSearchFields:
        break;
    }
    return QString();
}

QString joinSearchLines(const QStringList &lines)
{
    QStringList kept;
    // Whitespace-only lines are dropped. Breaks inside a line become spaces, because '\n' is the
    // separator that searchPairs and findMatchingLine split on.
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            kept << QString(line)
                        .replace(QLatin1Char('\n'), QLatin1Char(' '))
                        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return kept.join(QLatin1Char('\n'));
}

LineMatch findMatchingLine(const QString &text, const QString &foldedNeedle)
{
    // Without this check, indexOf of an empty needle would match at 0 on the first line.
    if (foldedNeedle.isEmpty())
        return {};
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVector<int> origins;
    for (const QString &line : lines) {
        // For example the line "ｶﾞｽ" folds to "ガス" with origins {0, 2, 3}. The needle "ス" is found
        // at 1, which gives start 2 and length 3 − 2 = 1 in the line as entered.
        const int at = int(foldForSearch(line, &origins).indexOf(foldedNeedle));
        if (at >= 0) {
            const int start = origins.at(at);
            return {line, start, origins.at(at + int(foldedNeedle.size())) - start};
        }
    }
    return {};
}
