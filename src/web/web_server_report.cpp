// The phone page server's report pages: the report form, its save with photos, the stored photos.

#include "web/web_server_parts.h"

#include "common/clock.h"
#include "common/comma_text.h"
#include "db/dialect.h"
#include "db/photo_schema.h"
#include "labour_check/day_limit.h"
#include "reports/report_fingerprint.h"
#include "reports/report_save_service.h"
#include "reports/report_suggestion_store.h"
#include "reports/weather.h"
#include "web/phone_submission_store.h"

#include <QRegularExpression>
#include <QUrl>

using namespace web_server_parts;

namespace {

// Gathers every value of a repeated field in the order sent: equal keys of a std::multimap keep
// their insertion order, so two own_name fields "A" and "B" give ["A", "B"]. A name that is absent
// gives an empty list.
QStringList params(const FormValues &form, const std::string &name)
{
    QStringList out;
    const auto [from, to] = form.equal_range(name);
    for (auto it = from; it != to; ++it)
        out << QString::fromStdString(it->second);
    return out;
}

// Percent-encodes a value for a query string, so a project number holding '&', '=' or non-ASCII
// characters stays one parameter. The encoded result is plain ASCII, so reading it as Latin-1
// loses nothing.
QString urlPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A date typed as yyyy-MM-dd (what the date box sends); invalid for anything else.
QDate dateOf(const QString &text)
{
    // The pattern fixes the exact shape first, and fromString then rejects days that do not exist:
    // "2024-02-30" matches the pattern but gives an invalid date.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return QDate();
    return QDate::fromString(text, Qt::ISODate);
}

// Lines typed into a memo (any line ends) in the stored comma-text form.
QString memoText(const QString &typed)
{
    // CRLF is replaced before lone CR because replacing CR first would turn each CRLF into two
    // line ends, with an empty line between them. For example, "a\r\nb\rc" becomes "a\nb\nc",
    // which is three lines. Empty input gives an empty string rather than the comma text of one
    // empty line.
    QString text = typed;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return QString();
    return linesToCommaText(text.split(QLatin1Char('\n')));
}

// Where a phone goes after its save: the saved report with the word that it was saved, and the
// save's identifier, by which the phone's page drops the copy it kept.
QString savedAddress(const QString &project, const QDate &day, const QString &submission)
{
    // For example, project "A&1" on 2024-05-07 gives
    // /report?project=A%261&date=2024-05-07&saved=1. The submission is appended unencoded;
    // reportPost passes only an empty identifier or one that submissionIdValid accepted.
    QString to =
        QStringLiteral("/report?project=%1&date=%2&saved=1").arg(urlPart(project), day.toString(Qt::ISODate));
    if (!submission.isEmpty())
        to += QStringLiteral("&sent=") + submission;
    return to;
}

// Runs `save` unless a save with this identifier arrived before (then gives where it went and
// leaves `result` alone). The identifier of a stored save is kept in the save's own transaction:
// a save and its identifier are stored together or not at all.
std::optional<StoredSubmission> saveOnce(const QSqlDatabase &db, const QString &submission,
                                         const std::function<PhoneSaveResult()> &save, const Report &header,
                                         const QString &user, PhoneSaveResult *result)
{
    // Without an identifier there is nothing to match a repeat against, so save runs outside any
    // transaction of this function and nothing is recorded.
    if (submission.isEmpty()) {
        *result = save();
        return std::nullopt;
    }
    // The lookup and the save share one transaction. When the identifier is already stored, its
    // record is returned before save runs, so `result` keeps whatever the caller put there.
    Transaction tx(db);
    if (std::optional<StoredSubmission> stored = storedSubmission(db, submission))
        return stored;
    *result = save();
    // Only a Saved outcome records the identifier. After a refusal or a question, the same
    // identifier can arrive again with the answers and is then saved normally.
    if (result->outcome.kind == SaveServiceOutcome::Kind::Saved)
        rememberSubmission(db, submission, result->nikkeiId, header.ExecutionManagementNumber, header.WorkingDate,
                           user, Clock::now());
    // This commit is skipped if save or rememberSubmission throws; the DbError then reaches
    // reportPost's handler.
    tx.commit();
    return std::nullopt;
}

}  // namespace

// The keys must be the names listReaders gives ("Kousyu", "T_MrkLaborer.LaborType" and so on),
// because cached returns an empty list for any other key. The usual workers of the project are
// read from the database each time and are not cached.
void WebServer::Impl::fillLists(const QSqlDatabase &db, ReportPageInput &in)
{
    in.inputMen = cached(db, QStringLiteral("InputMan"));
    in.kousyu = cached(db, QStringLiteral("Kousyu"));
    in.tani = cached(db, QStringLiteral("Tani"));
    // 種別 and 細別 depend on what is typed above them: the page asks for them when their box is
    // entered (/suggest), as the editor reads them when its list drops down.
    auto detail = [&](const char *table, const char *column) {
        return cached(db, QLatin1String(table) + QLatin1Char('.') + QLatin1String(column));
    };
    in.ownLaborTypes = detail("T_MrkLaborer", "LaborType");
    in.ownLaborers = detail("T_MrkLaborer", "Laborer");
    in.outsourcingTypes = detail("T_OutsourcingLaborer", "Outsourcing_Type");
    in.vendors = detail("T_OutsourcingLaborer", "VendorName");
    in.subLaborTypes = detail("T_OutsourcingLaborer", "LaborType");
    in.subLaborers = detail("T_OutsourcingLaborer", "Laborer");
    in.usualOwn = usualOwnWorkers(db, in.project.number);
    in.usualSubcontracted = usualSubcontractedWorkers(db, in.project.number);
}

// Runs on a database thread, because db() throws elsewhere. It shows one project's report for one
// day: a project that runningProject does not find gives 404, and the day is today unless a date
// parameter is given.
void WebServer::Impl::reportGet(const httplib::Request &req, httplib::Response &res, const Session &s)
{
    const QString user = QString::fromStdString(s.user);
    const QString csrf = QString::fromStdString(s.csrf);
    const QSqlDatabase database = db();
    const FormValues form = formOf(req);
    const std::optional<PhoneProject> project = runningProject(database, param(form, "project"));
    if (!project) {
        html(res, 404,
             messagePage(QStringLiteral("工事が見つかりません"),
                         QStringLiteral("この工事はありません（終了したか、削除された工事です）。"),
                         QStringLiteral("/"), QStringLiteral("工事一覧へ"), user, csrf));
        return;
    }
    // Presence decides here: "date=" with an empty value is present, fails dateOf and gives 400,
    // while no date parameter at all shows today.
    QDate day = Clock::today();
    if (req.has_param("date")) {
        day = dateOf(param(form, "date"));
        if (!day.isValid()) {
            html(res, 400,
                 messagePage(QStringLiteral("日付が正しくありません"),
                             QStringLiteral("日付は 2024-05-07 の形で指定してください。"),
                             QStringLiteral("/report?project=") + urlPart(project->number),
                             QStringLiteral("今日の日報へ"), user, csrf));
            return;
        }
    }
    ReportPageInput in;
    in.project = *project;
    in.user = user;
    in.csrf = csrf;
    in.report = loadPhoneReport(database, project->number, day, user);
    in.photosAvailable = photoTableExists(database);
    in.maxUploadBytes = qint64(o.maxUploadBytes);
    in.maxPhotos = o.maxPhotosPerSave;
    // saved=1 comes from savedAddress after a stored save; it only adds the notice and changes
    // nothing stored.
    if (param(form, "saved") == QLatin1String("1")) {
        in.notice = NoticeKind::Info;
        in.message = QStringLiteral("正常に登録されました");
    }
    fillLists(database, in);
    html(res, 200, reportPage(in));
}

// Checks the photos sent with a save as the editor checks a file it adds (format by the bytes,
// size, a picture that decodes) and puts them into `report` with their thumbnails; gives why they
// are refused ("" when they are not).
QString WebServer::Impl::readPhotos(const QSqlDatabase &db,
                                    const std::vector<const httplib::MultipartFormData *> &uploads,
                                    const QString &caption, PhoneReport &report, int *status)
{
    *status = 400;
    // No uploads is no fault. The status stays at 400, but the caller reads it only when the
    // returned text is not empty.
    if (uploads.empty())
        return QString();
    // The count is checked before any file is decoded, so a batch with too many files costs no
    // decoding.
    if (int(uploads.size()) > o.maxPhotosPerSave)
        return QStringLiteral("写真は1回の登録で%1枚まで送信できます。").arg(o.maxPhotosPerSave);
    // One caption serves every photo of this save. The limit counts QString::size, which is UTF-16
    // code units.
    if (caption.size() > 100)
        return QStringLiteral("写真の説明が長すぎます（100文字まで）。");
    {
        // An older database may have no photo table. The check holds read access like the other
        // reads of the file.
        const auto access = readAccess();
        if (!photoTableExists(db))
            return QStringLiteral("このデータベースにはまだ写真の表がないため、写真を登録できません"
                                  "（サーバーでは表の所有者が sitelog --upgrade-db を実行してください）。");
    }
    for (const httplib::MultipartFormData *part : uploads) {
        // The name only, as a browser may send a whole path.
        QString name = QString::fromStdString(part->filename);
        // For example, "C:\Users\x\IMG_1.jpg" becomes "IMG_1.jpg", cutting after the later of the
        // last '/' and the last '\'. With neither present, lastIndexOf gives -1, so mid(0) keeps
        // the whole name; the result is then capped at 200 characters.
        name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1)
                   .left(200);
        const std::string &type = part->content_type;
        *status = 415;
        // An empty type, any "image/" type or application/octet-stream goes on to the check of the
        // bytes; rfind(…, 0) tests only the prefix. So "text/plain" is refused here, while
        // "image/heic" passes.
        if (!type.empty() && type.rfind("image/", 0) != 0 && type != "application/octet-stream")
            return QStringLiteral("「%1」は写真（JPEG、PNG、HEIC）ではありません。").arg(name);
        const QByteArray bytes = QByteArray::fromStdString(part->content);
        PhotoLoad load = photoFromBytes(bytes, name, Clock::now());
        if (!load.photo) {
            *status = bytes.size() > MaxPhotoBytes ? 413 : 415;
            return load.refusal;
        }
        ReportPhoto photo = reportPhotoFrom(*load.photo);
        photo.caption = caption.trimmed();
        // Photos accumulate as the loop goes, so a later refusal returns with the earlier photos
        // still in `report`. reportPost clears them before showing the page.
        report.newPhotos.push_back(photo);
    }
    return QString();
}

// Reads the posted report into `report`; gives what is wrong with it ("" when nothing is).
QString WebServer::Impl::readForm(const FormValues &form, PhoneReport &report)
{
    Report &h = report.header;
    h.ExecutionManagementNumber = param(form, "project");
    const QString id = param(form, "id");
    const QString digest = param(form, "digest");
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}$"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{0,128}$"));
    static const QRegularExpression quantity(QStringLiteral("^-?[0-9]{1,9}(\\.[0-9]{1,2})?$"));
    // The id must have 1 to 9 digits, so toInt cannot overflow (999999999 fits in an int). The
    // digest must be lowercase hex of even length, at most 128 characters or 64 bytes, so "abc"
    // fails; an empty digest passes. These faults return at once, whereas the field faults below
    // are gathered.
    if (!number.match(id).hasMatch() || !hex.match(digest).hasMatch() || digest.size() % 2)
        return QStringLiteral("画面の情報が正しくありません。日報を開き直してください。");
    h.NikkeiID = id.toInt();
    report.digest = QByteArray::fromHex(digest.toLatin1());

    QString fault;
    // Only the first fault is kept, so the message names the first problem in field order while
    // reading still fills every field.
    auto note = [&](const QString &text) {
        if (fault.isEmpty())
            fault = text;
    };
    h.WorkingDate = dateOf(param(form, "date"));
    if (!h.WorkingDate.isValid())
        note(QStringLiteral("作業日が正しくありません。日付を選び直してください。"));
    h.Weather = param(form, "weather");
    if (!h.Weather.isEmpty() && !weatherItems().contains(h.Weather))
        note(QStringLiteral("天気は一覧から選んでください。"));
    // A value that is too long is still returned and only noted; since a fault is then set, that
    // value is never saved.
    auto text = [&](const char *name, const QString &label, int limit) {
        const QString value = param(form, name);
        if (value.size() > limit)
            note(QStringLiteral("%1が長すぎます（%2文字まで）。").arg(label).arg(limit));
        return value;
    };
    h.InputMan = text("inputman", QStringLiteral("記入者"), 100);
    h.Kousyu = text("kousyu", QStringLiteral("工種"), 200);
    h.Syubetu = text("syubetu", QStringLiteral("種別"), 200);
    h.Saibetu = text("saibetu", QStringLiteral("細別"), 200);
    h.Tani = text("tani", QStringLiteral("単位"), 20);
    // The memo's length is checked on the typed text, before its conversion to comma text.
    h.WorkDetail = memoText(text("workdetail", QStringLiteral("本日の作業"), 4000));
    h.NextWorkSchedule = memoText(text("nextwork", QStringLiteral("翌日の予定"), 4000));
    const QString suryou = param(form, "suryou").trimmed();
    if (!suryou.isEmpty() && !quantity.match(suryou).hasMatch())
        note(QStringLiteral("数量は数字で入力してください（例: 12.25、小数は2桁まで）。"));
    h.Suryou = suryou.toDouble();

    // Two passes read the same field names with the prefixes own_ and sub_. Own rows have no type
    // or vendor fields, so they get lists of empty texts of the same count, and the count check
    // below passes for them.
    for (const bool sub : {false, true}) {
        const std::string p = sub ? "sub_" : "own_";
        const QString listName = sub ? QStringLiteral("外注労務") : QStringLiteral("自社労務");
        const QStringList types = params(form, p + "type"), names = params(form, p + "name"),
                          normal = params(form, p + "normal"), over = params(form, p + "over"),
                          night = params(form, p + "night"), start = params(form, p + "start"),
                          end = params(form, p + "end");
        const QStringList otypes = sub ? params(form, "sub_otype") : QStringList(types.size(), QString());
        const QStringList vendors = sub ? params(form, "sub_vendor") : QStringList(types.size(), QString());
        const qsizetype n = types.size();
        // Rows are paired by position across the fields. Unequal counts mean they cannot be
        // paired, so the whole form is refused at once rather than noted.
        if (names.size() != n || normal.size() != n || over.size() != n || night.size() != n || start.size() != n
            || end.size() != n || otypes.size() != n || vendors.size() != n)
            return QStringLiteral("画面の情報が正しくありません。日報を開き直してください。");
        // 100 rows a list, not counting the empty entries the page carries (the form's parts are
        // limited where the request is read).
        QVector<LabourEntry> &entries = sub ? report.subcontracted : report.own;
        for (qsizetype i = 0; i < n; ++i) {
            LabourEntry e{otypes.at(i).trimmed(),
                          vendors.at(i).trimmed(),
                          types.at(i).trimmed(),
                          names.at(i).trimmed(),
                          normal.at(i).trimmed(),
                          over.at(i).trimmed(),
                          night.at(i).trimmed(),
                          start.at(i),
                          end.at(i)};
            // A row whose seven typed fields are all blank is skipped even if its start or end
            // time is set; the times are not part of this test.
            if (e.outsourcingType.isEmpty() && e.vendor.isEmpty() && e.laborType.isEmpty() && e.laborer.isEmpty()
                && e.normal.isEmpty() && e.over.isEmpty() && e.night.isEmpty())
                continue;  // an empty entry is no row
            // At 100 kept rows, the next non-empty row notes the fault and ends the list, so a
            // 101st row is never added and the save cannot go ahead.
            if (entries.size() == 100) {
                note(QStringLiteral("%1は100行までです。").arg(listName));
                break;
            }
            // Full-width digits and the Japanese full stop as a phone's input method may type them.
            for (QString *hoursText : {&e.normal, &e.over, &e.night}) {
                *hoursText = hoursText->normalized(QString::NormalizationForm_KC);
                hoursText->replace(QChar(0x3002), QLatin1Char('.'));
            }
            // The row is kept before it is checked, so messages number rows among the kept ones:
            // the third non-empty row is 3行目 even when empty rows came before it.
            entries.push_back(e);
            const QString row = QStringLiteral("%1 %2行目").arg(listName).arg(entries.size());
            for (const auto &[value, label] :
                 {std::pair{e.normal, QStringLiteral("就業")}, std::pair{e.over, QStringLiteral("残業")},
                  std::pair{e.night, QStringLiteral("深夜")}})
                if (!hoursTextValid(value))
                    note(QStringLiteral("%1: %2時間が正しくありません（0〜24 の数字で、小数は2桁まで）。")
                             .arg(row, label));
            for (const QString &t : {e.outsourcingType, e.vendor, e.laborType, e.laborer})
                if (t.size() > 100)
                    note(QStringLiteral("%1: 文字が長すぎます（100文字まで）。").arg(row));
            if (e.laborer.isEmpty())
                note(QStringLiteral("%1: 労務者を入力してください。").arg(row));
            // Times are not trimmed and may be empty. A time that timeOfCell cannot read notes the
            // message to reopen the report, because the page's own picker fills these cells.
            if (!timeOfCell(e.start).isValid() && !e.start.isEmpty())
                note(QStringLiteral("画面の情報が正しくありません。日報を開き直してください。"));
            if (!timeOfCell(e.end).isValid() && !e.end.isEmpty())
                note(QStringLiteral("画面の情報が正しくありません。日報を開き直してください。"));
        }
    }
    return fault;
}

// Reads the posted form, checks its size and photos, and saves it once under write access. A
// stored save redirects; every refusal or question shows the form again through `again`, with the
// photos already checked kept waiting.
void WebServer::Impl::reportPost(const httplib::Request &req, httplib::Response &res, const std::string &token,
                                 const Session &s)
{
    const QString user = QString::fromStdString(s.user);
    const QString csrf = QString::fromStdString(s.csrf);
    const QSqlDatabase database = db();
    const FormValues form = formOf(req);
    std::optional<PhoneProject> project;
    {
        const auto access = readAccess();
        project = runningProject(database, param(form, "project"));
    }
    if (!project) {
        html(res, 404,
             messagePage(
                 QStringLiteral("工事が見つかりません"),
                 QStringLiteral("この工事はありません（終了したか、削除された工事です）。何も登録していません。"),
                 QStringLiteral("/"), QStringLiteral("工事一覧へ"), user, csrf));
        return;
    }
    // The fields are small; the photos may be large, but only a logged-in phone's report gets
    // that far.
    size_t fieldBytes = 0;
    std::vector<const httplib::MultipartFormData *> uploads;
    // A part without a file name is a field and counts toward fieldBytes by its name and content.
    // A file under any name other than "photos" is refused with 415 before anything is read. The
    // photos are kept as pointers into req.files, which lives as long as the request.
    for (const auto &[name, part] : req.files) {
        if (part.filename.empty()) {
            fieldBytes += name.size() + part.content.size();
        } else if (name != "photos") {
            html(res, 415,
                 messagePage(QStringLiteral("送信の形式が正しくありません"),
                             QStringLiteral(
                                 "日報の画面からは写真のほかにファイルを送信できません。何も登録していません。"),
                             QStringLiteral("/report?project=") + urlPart(project->number),
                             QStringLiteral("日報を開き直す"), user, csrf));
            return;
        } else {
            uploads.push_back(&part);
        }
    }
    // Only the fields are limited here; the photos have their own limits in readPhotos. For
    // example, a maxRequestBytes of 65536 is shown as 64 KB.
    if (fieldBytes > o.maxRequestBytes) {
        html(res, 413,
             messagePage(QStringLiteral("送信されたデータが大きすぎます"),
                         QStringLiteral("写真のほかに送信できるのは %1 KB までです。何も登録していません。")
                             .arg(o.maxRequestBytes / 1024),
                         QStringLiteral("/report?project=") + urlPart(project->number),
                         QStringLiteral("日報を開き直す"), user, csrf));
        return;
    }
    ReportPageInput in;
    in.project = *project;
    in.user = user;
    in.csrf = csrf;
    in.maxUploadBytes = qint64(o.maxUploadBytes);
    in.maxPhotos = o.maxPhotosPerSave;
    // A field fault is held back until the photos are read and merged, so that a form with a typo
    // still keeps its checked photos waiting for the next try.
    QString fault = readForm(form, in.report);
    in.submission = param(form, "submission");
    // An invalid identifier is cleared, so it never reaches saveOnce or savedAddress.
    if (!in.submission.isEmpty() && !submissionIdValid(in.submission)) {
        in.submission.clear();
        fault = QStringLiteral("画面の情報が正しくありません。日報を開き直してください。");
    }
    const std::string pendingToken = param(form, "pending").toStdString();
    auto again = [&](int status, NoticeKind kind, QString message) {
        // A page cannot be given back the files chosen on it: checked photos wait on the server
        // for the next 登録 of this page (このまま登録, 上書き, or after a correction).
        if (!in.report.newPhotos.isEmpty()) {
            // keepPending drops any earlier set of this session, so the new key covers every photo
            // now in newPhotos, including the waiting ones merged below.
            in.pendingToken = QString::fromStdString(keepPending(token, in.report.newPhotos));
            for (const ReportPhoto &p : in.report.newPhotos)
                in.pendingNames << p.fileName;
            message += QStringLiteral("\n選んだ写真（%1枚）はまだ登録されていません。この画面から登録すると、"
                                      "日報と一緒に登録されます。")
                           .arg(in.report.newPhotos.size());
        } else if (!uploads.empty()) {
            message += QStringLiteral("\n選んだ写真は登録されていません。もう一度選んでください。");
        }
        // When nothing new was kept, a still-valid earlier key is carried over so the page keeps
        // offering those photos. hasPending only looks and takes nothing away.
        if (in.pendingToken.isEmpty() && !pendingToken.empty() && hasPending(token, pendingToken))
            in.pendingToken = QString::fromStdString(pendingToken);  // still waiting, untouched
        in.notice = kind;
        in.message = message;
        // Read access is held until the page is rendered. Stored photos are read only for a report
        // that already exists, that is, one with a non-zero NikkeiID.
        const auto access = readAccess();
        in.photosAvailable = photoTableExists(database);
        if (in.report.header.NikkeiID != 0 && in.photosAvailable)
            in.report.photos = readReportPhotos(database, in.report.header.NikkeiID);
        fillLists(database, in);
        html(res, status, reportPage(in));
    };
    int photoStatus = 0;
    const QString photoFault =
        readPhotos(database, uploads, param(form, "photo_caption"), in.report, &photoStatus);
    // On a photo fault the photos are cleared, so `again` keeps none of a half-checked batch, and
    // its message asks for them to be chosen again.
    if (!photoFault.isEmpty()) {
        in.report.newPhotos.clear();
        again(photoStatus, NoticeKind::Error, photoFault + QStringLiteral("\n何も登録していません。"));
        return;
    }
    if (!pendingToken.empty()) {
        // takePending removes the set. If a later check fails, `again` keeps these photos once
        // more under a new key, because they are now in newPhotos.
        std::optional<QVector<ReportPhoto>> waiting = takePending(token, pendingToken);
        if (!waiting) {
            in.report.newPhotos.clear();
            again(410, NoticeKind::Error,
                  QStringLiteral("登録を待っていた写真の有効期限が切れました。写真をもう一度選んでください。"
                                 "何も登録していません。"));
            return;
        }
        // The waiting photos come first, then those just sent. For example, with 3 waiting, 2 new
        // and a limit of 4, the total of 5 is over the limit: newPhotos goes back to the 3 waiting
        // photos, which stay kept, and the 2 new ones are dropped.
        in.report.newPhotos = *waiting + in.report.newPhotos;
        qint64 bytes = 0;
        for (const ReportPhoto &p : in.report.newPhotos)
            bytes += p.size;
        if (in.report.newPhotos.size() > o.maxPhotosPerSave || bytes > qint64(o.maxUploadBytes)) {
            in.report.newPhotos = *waiting;
            again(
                413, NoticeKind::Error,
                QStringLiteral("登録を待っている写真と合わせると、1回の登録で送信できる写真（%1枚・合わせて %2）を"
                               "超えます。何も登録していません。")
                    .arg(o.maxPhotosPerSave)
                    .arg(byteSizeText(qint64(o.maxUploadBytes))));
            return;
        }
    }
    // Field faults are reported only after the photos are settled, so the photos kept by `again`
    // include every one that passed.
    if (!fault.isEmpty()) {
        again(400, NoticeKind::Error, fault + QStringLiteral("\n何も登録していません。"));
        return;
    }
    // The answers to what an earlier save of this page asked (a confirming button sends them all).
    SaveAnswers answers;
    // The answers come either from a space-separated list or from single fields: "overwrite
    // otherday" sets two of them. in.answers sends every given answer back, so the next confirming
    // button carries the earlier ones too.
    const QStringList given = param(form, "answers").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    answers.overwrite =
        given.contains(QStringLiteral("overwrite")) || param(form, "overwrite") == QLatin1String("1");
    answers.overLimit =
        given.contains(QStringLiteral("overlimit")) || param(form, "overlimit") == QLatin1String("1");
    answers.otherReportOnDay = given.contains(QStringLiteral("otherday"));
    for (const auto &[yes, name] :
         {std::pair{answers.overwrite, "overwrite"}, std::pair{answers.overLimit, "overlimit"},
          std::pair{answers.otherReportOnDay, "otherday"}})
        if (yes)
            in.answers << QLatin1String(name);
    PhoneSaveResult result;
    std::optional<StoredSubmission> arrived;
    try {
        // One writer at a time on the file: its lock is taken by the first write, and two
        // transactions that both read first would refuse each other.
        const WriteAccess access = writeAccess();
        // Write access covers the save and the fingerprint read below. A DbError from any of them
        // goes to the handler, and the access ends with the try block.
        arrived = saveOnce(
            database, in.submission,
            [&] { return savePhoneReport(database, in.report, {user, Clock::now(), SaveVia::Phone}, answers); },
            in.report.header, user, &result);
        // A day's report made meanwhile by a colleague: overwriting writes that report, never a
        // second one, so the page turns to it (its digest as now stored).
        if (result.outcome.kind == SaveServiceOutcome::Kind::NeedsConfirmation
            && result.outcome.confirmation == SaveServiceOutcome::Confirmation::OtherReportOnDay
            && in.report.header.NikkeiID == 0) {
            // A new page (NikkeiID 0) that met another's report for the same day takes that
            // report's id and current fingerprint. The comparison under NeedsConfirmation then
            // chooses the conflict message for it.
            in.report.header.NikkeiID = result.outcome.otherReportId;
            in.report.digest = reportFingerprint(database, result.outcome.otherReportId);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "sitelog --serve: %s\n", e.text().toUtf8().constData());
        // The write access was released when the try block ended, before `again` takes read
        // access. Taking the gate again on a thread that still held it would not return.
        again(503, NoticeKind::Error,
              QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n") + e.text());
        return;
    }
    // A repeat of a stored save redirects with the project and day recorded for the first save,
    // not the ones in this form.
    if (arrived) {
        // Sent again (its answer was lost, or it waited on the phone): stored once already.
        redirect(res, savedAddress(arrived->project, arrived->day, in.submission));
        return;
    }
    const SaveServiceOutcome &outcome = result.outcome;
    switch (outcome.kind) {
    case SaveServiceOutcome::Kind::Saved: {
        const Report &h = in.report.header;
        // Values just saved join their cached lists at once. remember skips empty values, values
        // already listed and lists not yet cached.
        remember(QStringLiteral("InputMan"), h.InputMan);
        remember(QStringLiteral("Kousyu"), h.Kousyu);
        remember(QStringLiteral("Tani"), h.Tani);
        for (const LabourEntry &e : in.report.own) {
            remember(QStringLiteral("T_MrkLaborer.LaborType"), e.laborType);
            remember(QStringLiteral("T_MrkLaborer.Laborer"), e.laborer);
        }
        for (const LabourEntry &e : in.report.subcontracted) {
            remember(QStringLiteral("T_OutsourcingLaborer.Outsourcing_Type"), e.outsourcingType);
            remember(QStringLiteral("T_OutsourcingLaborer.VendorName"), e.vendor);
            remember(QStringLiteral("T_OutsourcingLaborer.LaborType"), e.laborType);
            remember(QStringLiteral("T_OutsourcingLaborer.Laborer"), e.laborer);
        }
    }
        redirect(res, savedAddress(project->number, in.report.header.WorkingDate, in.submission));
        return;
    case SaveServiceOutcome::Kind::Refused:
        // A refusal about the header shows its reason alone with 422; a refusal about any other
        // part gets the general prefix and 400.
        if (outcome.field == SaveField::Header)
            again(422, NoticeKind::Error, outcome.reason);
        else
            again(400, NoticeKind::Error,
                  QStringLiteral("日報を登録できませんでした。登録済みの内容は変わっていません。\n")
                      + outcome.reason);
        return;
    case SaveServiceOutcome::Kind::NeedsConfirmation:
        // Lists each worker over DayHourLimit. The page then offers to save as is, which posts
        // back the overlimit answer.
        if (outcome.confirmation == SaveServiceOutcome::Confirmation::OverLimit) {
            again(409, NoticeKind::OverLimit,
                  QStringLiteral(
                      "この日報を登録すると、1日の就業時間が%1時間を超える作業員がいます。\n"
                      "このまま登録しますか？（しない場合は時間を直して、もう一度 登　録 を押してください）\n")
                          .arg(DayHourLimit)
                      + outcome.overLimitLines.join(QLatin1Char('\n')));
        } else if (in.report.header.NikkeiID == outcome.otherReportId) {
            // A new day's report that someone made meanwhile: the page now stands for that report.
            again(409, NoticeKind::Conflict,
                  QStringLiteral("この日の日報は、この画面を開いた後に他の人（記入者：%1）が登録しました。\n"
                                 "この画面の内容で上書きしますか？\n"
                                 "（読み直すと、この画面での変更は失われます）")
                      .arg(outcome.otherAuthor));
        } else {
            // Another report already exists on this day and the page stands for a different one,
            // so the shared question text is asked with that report's author.
            again(409, NoticeKind::OtherReportOnDay,
                  otherReportQuestionText() + QLatin1Char('\n') + otherReportQuestionDetail(outcome.otherAuthor));
        }
        return;
    case SaveServiceOutcome::Kind::ChangedElsewhere:
        // The report changed after the page was opened; an overwrite is answered through the
        // overwrite answer on the next post.
        again(409, NoticeKind::Conflict,
              QStringLiteral("この日報は、開いた後に他の人が登録し直しました。\n"
                             "この画面の内容で上書きしますか？\n"
                             "（読み直すと、この画面での変更は失われます）"));
        return;
    case SaveServiceOutcome::Kind::Cancelled:  // no progress is given here, so nothing cancels
    case SaveServiceOutcome::Kind::DeletedElsewhere:
        // A deleted report gets a message page rather than the form, so nothing typed is offered
        // to save again.
        html(res, 409,
             messagePage(QStringLiteral("登録できません"),
                         QStringLiteral("この日報は、開いた後に他の人が削除しました。登録できません。\n"
                                        "この画面の内容は登録されていません。"),
                         QStringLiteral("/report?project=") + urlPart(project->number),
                         QStringLiteral("日報を開き直す"), user, csrf));
        return;
    }
}

// A stored photo's thumbnail (an upright JPEG), by its report and content hash: both come from the
// page and reach the database only as bound values.
void WebServer::Impl::photoGet(const httplib::Request &req, httplib::Response &res)
{
    // The id and hash are the route pattern's capture groups, and they reach the database only as
    // bound values.
    const int id = std::stoi(req.matches[1].str());
    const QString hash = QString::fromStdString(req.matches[2].str());
    QByteArray thumbnail;
    {
        const auto access = readAccess();
        // Every photo of the report is scanned, and the thumbnail whose content hash matches is
        // taken. No match leaves it empty, which gives 404.
        for (const ReportPhoto &p : readReportPhotos(db(), id))
            if (p.hash == hash)
                thumbnail = p.thumbnail;
    }
    if (thumbnail.isEmpty()) {
        res.status = 404;
        return;
    }
    // The stored thumbnail is sent as it is, without decoding or scaling.
    res.set_content(thumbnail.constData(), size_t(thumbnail.size()), "image/jpeg");
}
