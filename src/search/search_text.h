#pragma once
// The form in which report texts are searched: full-width ASCII letters, digits and signs as their
// ASCII forms, the ideographic space as a space, half-width katakana and signs as their full-width
// forms (a voiced or semi-voiced mark joined to its kana: ｶﾞ is ガ), and every letter case-folded.

#include <QString>
#include <QStringList>
#include <QVector>

// `origins`, when given, receives for each character of the folded text the position in `text` of
// the character(s) it came from, and one more entry: text.size(). A folded match at [a, b) lies at
// [origins[a], origins[b]) in the text as entered (what the search window highlights).
QString foldForSearch(const QString &text, QVector<int> *origins = nullptr);

// The pieces the search index lists for folded text: every pair of neighbouring characters of a
// line, and each line's last character paired with the line break. A piece of text of two or more
// characters can only occur where all its pairs do; one character, where a pair starts with it.
// Each piece is a QString of two characters (code points; a surrogate pair counts as one). Empty
// lines give none. Distinct, in no particular order.
QStringList searchPairs(const QString &folded);
// Pairs a folded search text needs, distinct: all of a short text's, side by side covering every
// character of a longer one; for a text of one character, that character alone (found as the
// first of a pair).
QStringList pairsOfNeedle(const QString &foldedNeedle);

// The fields of a report that the search looks in; a flag set picks several.
enum SearchField : int {
    FieldWorkDetail = 1,   // 作業内容 (the work done memo)
    FieldNextWork = 2,     // 作業予定 (the work planned memo)
    FieldWorkType = 4,     // 工種・種別・細別
    FieldInputMan = 8,     // 記入者
    FieldOwnWorkers = 16,  // 自社作業員
    FieldVendors = 32,     // 外注業者と作業員
    AllSearchFields = 63,
};

// The fields in the order the window lists them, with their captions.
const QList<SearchField> &searchFields();
QString searchFieldCaption(SearchField field);

// A field's lines of text, as the search index stores them (folded) and the results show them (as
// entered): each memo line, each work-type level, each worker ("業者名　作業員名" for a
// subcontractor's worker) on a line of its own, so that no match runs from one line into the next.
QString joinSearchLines(const QStringList &lines);

// The first line of `text` (lines as joinSearchLines makes them) that holds `foldedNeedle` once both
// are folded, with the match's start and length in that line as entered; an empty line and -1 when
// none does.
struct LineMatch {
    QString line;
    int start = -1;
    int length = 0;
};
LineMatch findMatchingLine(const QString &text, const QString &foldedNeedle);
