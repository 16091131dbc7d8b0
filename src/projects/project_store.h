#pragma once
// Construction projects (T_ConstructionInformation): the list, registration, correction, the
// number lookup and the deletion of a project with everything recorded for it.

#include "db/db.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <optional>

// What the project forms write. The number is only written at registration.
struct ProjectFields {
    QString ExecutionManagementNumber;
    QString TargetEquipmentName;
    QString ClientName;
    QString ConstructionSubject;
    QString DeliveryDestination;
    QDate Start;
    QDate End;
    QString CompanyName;
    QString FieldAgent;
    QString Biko;
};

// Columns of the project list, in the order the main window's grid shows them.
QStringList projectListColumns();

// The project list: running projects (KojiEnd 0), and finished ones (KojiEnd 1) too when
// `showFinished`, in text order of the project number ("10" before "9"). One row per project,
// values in the order of projectListColumns(): texts as QString, Start/End as QDate, KojiEnd as int.
// Throws DbError.
QVector<QVariantList> HyoushiShow(const QSqlDatabase &db, bool showFinished);

// A project number as it is stored: without leading and trailing blanks (ASCII blanks and tabs,
// full-width spaces), which would otherwise make projects that look the same but are different.
QString trimmedProjectNumber(const QString &number);

// True when a project carries this number as the database key compares it: blanks around it
// removed, ASCII letter case ignored ("a-100" is taken when "A-100" is registered). Read afresh on
// every call, so a project registered a moment ago counts. An empty number is never reported.
// Throws DbError.
bool projectNumberTaken(const QSqlDatabase &db, const QString &number);

// Registers a project under its trimmed number. KojiEnd is left to its database default (0,
// running). When the database refuses the number because a project with the same number up to
// letter case exists ("a-100" beside "A-100"), nothing is written and that project's number is
// given; nothing when the project was registered. Throws DbError on other failures (nothing written).
std::optional<QString> insertProject(const QSqlDatabase &db, const ProjectFields &fields);

// A project as stored, for the correction's change check.
struct StoredProject {
    ProjectFields fields;
    bool finished = false;
};

// The project `number` as stored now, or nothing when there is none. Inside a transaction on the
// server its row stays locked until the transaction ends. Throws DbError.
std::optional<StoredProject> readProject(const QSqlDatabase &db, const QString &number);

// A short digest of what a correction can change (every field but the number, and KojiEnd): two
// digests differ when the stored project changed between reading and saving.
QByteArray projectDigest(const ProjectFields &fields, bool finished);

// How a correction of a project ended. Only Saved wrote anything.
enum class ProjectUpdate {
    Saved,
    ChangedElsewhere,  // the stored project is no longer what the form showed: someone else corrected it
    Gone,              // no such project any more: another copy of the program deleted it meanwhile
};

// Corrects the project `number` (its number never changes; fields.ExecutionManagementNumber is
// ignored) and marks it finished (KojiEnd 1) or running (0). With `shownDigest` (the digest of the
// project as the form showed it) the stored project is compared with it first, in the same
// transaction (ChangedElsewhere when someone else changed it). Throws DbError on failures; nothing
// is written then.
ProjectUpdate updateProject(const QSqlDatabase &db, const QString &number, const ProjectFields &fields,
                            bool finished, const QByteArray &shownDigest = QByteArray());

// True when a project with this number exists. Throws DbError.
bool HyoushiDeleteCount(const QSqlDatabase &db, const QString &ExecutionManagementNumber);

// The tables from which a project deletion removes rows, in the order it deletes them.
QStringList projectDeletionTables();

// Deletes the project and every row carrying its number in the report and detail tables (also
// detail rows whose report is already gone), all in one transaction: when one delete fails,
// nothing is deleted and DbError is thrown with the table that failed and the engine's text. When
// the project itself is no longer there, nothing is deleted and false is given.
bool HyoushiDelete(const QSqlDatabase &db, const QString &ExecutionManagementNumber);
