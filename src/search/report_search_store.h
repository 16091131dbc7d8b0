#pragma once
// Searching every report for a piece of text, through the program's own index (search_index_store.h).

#include "search/search_text.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

struct ReportSearchQuery {
    QString text;           // matched as a substring, folded (case, full-width letters and digits)
    QDate from, to;         // an invalid date leaves that end open
    QString projectNumber;  // empty: every project
    bool includeFinished = true;
    int fields = AllSearchFields;
    int limit = 1000;  // the newest `limit` matches are returned
};

struct ReportSearchHit {
    int NikkeiID = 0;
    QString ExecutionManagementNumber;
    QString ConstructionSubject;
    QDate WorkingDate;
    QString InputMan;
    SearchField field = FieldWorkDetail;  // the first chosen field that matches
    LineMatch match;                      // its first matching line, as entered
};

struct ReportSearchResult {
    QVector<ReportSearchHit> hits;  // newest first (date, then the later report)
    bool truncated = false;         // there were more than `limit` matches
};

// The reports whose chosen fields hold the text (an empty or blank text finds nothing). Throws DbError.
ReportSearchResult searchReports(const QSqlDatabase &db, const ReportSearchQuery &query);

// The company (CompanyName) of a project, which the editor opened from a result shows; empty when
// the project has none. Throws DbError.
QString projectCompanyName(const QSqlDatabase &db, const QString &projectNumber);
