#pragma once
// The HTML of the phone page: small, server-made pages in Japanese for a 360 px wide screen, one
// column, thumb-sized controls. Every text from the database or the request is escaped; every form
// carries the session's CSRF token. Styles and script are files of their own (the page's security
// policy allows no inline script or style).

#include "web/phone_report_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

QString htmlEscape(const QString &text);
// A limit as people read it: "40 MB", or "512 KB" below a megabyte.
QString byteSizeText(qint64 bytes);

// A whole page around `body`. With `user`, a top bar shows who is logged in and ログアウト.
QByteArray phonePage(const QString &title, const QString &body, const QString &user = QString(),
                     const QString &csrf = QString());

// With `caFingerprint`, the page offers the office's certificate authority to the phone.
QByteArray loginPage(const QString &csrf, const QString &message, const QString &name,
                     const QString &caFingerprint = QString());
QByteArray projectsPage(const QVector<PhoneProject> &projects, const QString &user, const QString &csrf);
// A page that only says something, with a link onwards.
QByteArray messagePage(const QString &title, const QString &message, const QString &href, const QString &linkText,
                       const QString &user = QString(), const QString &csrf = QString());

enum class NoticeKind { None, Info, Error, Conflict, OverLimit, OtherReportOnDay };

struct ReportPageInput {
    PhoneProject project;
    PhoneReport report;
    QString user;
    QString csrf;
    NoticeKind notice = NoticeKind::None;
    QString message;
    // The answers this page's save already carried ("otherday", "overlimit", "overwrite"): a
    // confirming button sends them again with its own, so no question is asked twice.
    QStringList answers;
    bool photosAvailable = false;  // the database has the photo table
    qint64 maxUploadBytes = 0;     // the photos of one save together
    int maxPhotos = 0;             // photos of one save
    QString submission;            // the identifier of this page's save, kept for its next 登録
    QString pendingToken;          // photos of this page waiting on the server for its next save
    QStringList pendingNames;
    QVector<LabourEntry> usualOwn;
    QVector<LabourEntry> usualSubcontracted;
    // Suggestion lists, as the editor's boxes offer them.
    QStringList inputMen, kousyu, syubetu, saibetu, tani;
    QStringList ownLaborTypes, ownLaborers, outsourcingTypes, vendors, subLaborTypes, subLaborers;
};
QByteArray reportPage(const ReportPageInput &in);

// The page's style sheet and script.
QByteArray phoneStyleSheet();
QByteArray phoneScript();
