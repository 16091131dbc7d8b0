#pragma once
// The form in which report texts are searched: full-width ASCII letters, digits and signs as their
// ASCII forms, the ideographic space as a space, and every letter case-folded. Each character maps
// to exactly one character, so a match found in the folded text lies at the same positions in the
// text as entered (what the search window highlights).

#include <QString>
#include <QStringList>

QString foldForSearch(const QString &text);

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
// are folded, with the match's start and length in that line; an empty line and -1 when none does.
struct LineMatch {
    QString line;
    int start = -1;
    int length = 0;
};
LineMatch findMatchingLine(const QString &text, const QString &foldedNeedle);
