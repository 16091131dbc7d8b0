/*
 * Builds the phone site's HTML pages, its style sheet and its page script as strings. Every page
 * goes through phonePage, which wraps a body in the common head (style, manifest, icon, both
 * scripts) and, for a logged-in user, a top bar with a logout form carrying the CSRF token. The
 * report page is put together from helpers in the anonymous namespace: text and memo fields,
 * labour cards with their templates, the photo section and the suggestion datalists that the
 * fields name. Text from data reaches markup through htmlEscape (attr for attribute values) or
 * through urlPart for query values. The script in phoneScript depends on the class names, ids,
 * field names and data- attributes these builders write.
 */
#include "web/phone_pages.h"

#include "common/comma_text.h"
#include "reports/weather.h"
#include "web/phone_offline.h"

#include <QUrl>

#include <algorithm>

namespace {
// Attribute values use the same escaping as element text. That escaping covers both quote kinds,
// so a value can't close the quoted attribute it sits in.
QString attr(const QString &text)
{
    return htmlEscape(text);
}

// Percent-encodes a query value. The result is ASCII only, so the Latin-1 conversion keeps it
// intact. A project number with a space or '&' becomes %20 or %26 and can't split the query.
QString urlPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Every POST form carries this hidden field, and the token is escaped like any other attribute
// value.
QString csrfField(const QString &csrf)
{
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"%1\">").arg(attr(csrf));
}

// Builds the suggestions for the input whose list attribute names `id`. Empty values are skipped,
// so a list of only empty strings gives an empty datalist.
QString dataList(const QString &id, const QStringList &values)
{
    QString out = QStringLiteral("<datalist id=\"%1\">").arg(id);
    for (const QString &v : values)
        if (!v.isEmpty())
            out += QStringLiteral("<option value=\"%1\">").arg(attr(v));
    return out + QStringLiteral("</datalist>");
}

// A labelled one-line input. The arg call fills placeholders by number, not by their place in the
// template: %6 (the id attribute) sits right after the name, %3 is the escaped value, and `extra`
// (%5) goes in as it stands, so it must already be valid attribute text such as '
// maxlength="100"'. When `withId` is false no id is written; labour cards pass false because the
// same field appears in many cards. A non-empty `list` also turns off the browser's own
// autocomplete, so only the datalist suggests.
QString textField(const QString &label, const QString &name, const QString &value, const QString &list = QString(),
                  const QString &extra = QString(), bool withId = true)
{
    return QStringLiteral("<label class=\"field\"><span>%1</span><input type=\"text\" name=\"%2\"%6 "
                          "value=\"%3\"%4%5></label>")
        .arg(label, name, attr(value),
             list.isEmpty() ? QString() : QStringLiteral(" list=\"%1\" autocomplete=\"off\"").arg(list), extra,
             withId ? QStringLiteral(" id=\"f_%1\"").arg(name) : QString());
}

// A four-row memo box whose name and id share the field name. The stored comma text is split into
// lines by commaTextToLines and shown one per line, escaped as element text. The maxlength of 4000
// limits what the browser lets the user type.
QString memoField(const QString &label, const QString &name, const QString &commaText)
{
    return QStringLiteral("<label class=\"field\"><span>%1</span><textarea name=\"%2\" id=\"f_%2\" rows=\"4\" "
                          "maxlength=\"4000\">%3</textarea></label>")
        .arg(label, name, htmlEscape(commaTextToLines(commaText).join(QLatin1Char('\n'))));
}

// A short hours input inside a labour card. Its name repeats across cards, so it gets no id.
// maxlength 5 allows values of up to five characters, such as "10.25".
QString hours(const QString &name, const QString &label, const QString &value)
{
    // inputmode "decimal" brings up the number pad on phones.
    return QStringLiteral("<label class=\"hours\"><span>%1</span><input type=\"text\" inputmode=\"decimal\" "
                          "name=\"%2\" value=\"%3\" maxlength=\"5\" autocomplete=\"off\"></label>")
        .arg(label, name, attr(value));
}

// One entry of a labour list as a card; `prefix` is "own" or "sub".
QString labourCard(const QString &prefix, const LabourEntry &e)
{
    // Only subcontracted cards get the work-type and vendor row. The page script tells the two
    // kinds apart by whether a sub_vendor input is present.
    const bool sub = prefix == QLatin1String("sub");
    QString card = QStringLiteral("<div class=\"worker\">");
    if (sub)
        card += QStringLiteral("<div class=\"row2\">")
                + textField(QStringLiteral("工事種別"), QStringLiteral("sub_otype"), e.outsourcingType,
                            QStringLiteral("dl_otype"), QStringLiteral(" maxlength=\"100\""), false)
                + textField(QStringLiteral("業者名"), QStringLiteral("sub_vendor"), e.vendor,
                            QStringLiteral("dl_vendor"), QStringLiteral(" maxlength=\"100\""), false)
                + QStringLiteral("</div>");
    // Every card repeats the same field names (own_type, own_name, own_normal and so on). A
    // submitted form therefore carries one value per card under each name, in card order. Start
    // and end times can't be edited here; the hidden inputs send them back unchanged with the
    // save.
    card += QStringLiteral("<div class=\"row2\">")
            + textField(QStringLiteral("労務種別"), prefix + QStringLiteral("_type"), e.laborType,
                        QStringLiteral("dl_%1_type").arg(prefix), QStringLiteral(" maxlength=\"100\""), false)
            + textField(QStringLiteral("労務者"), prefix + QStringLiteral("_name"), e.laborer,
                        QStringLiteral("dl_%1_name").arg(prefix), QStringLiteral(" maxlength=\"100\""), false)
            + QStringLiteral("</div><div class=\"row3\">")
            + hours(prefix + QStringLiteral("_normal"), QStringLiteral("就業"), e.normal)
            + hours(prefix + QStringLiteral("_over"), QStringLiteral("残業"), e.over)
            + hours(prefix + QStringLiteral("_night"), QStringLiteral("深夜"), e.night) + QStringLiteral("</div>")
            + QStringLiteral("<input type=\"hidden\" name=\"%1_start\" value=\"%2\"><input type=\"hidden\" "
                             "name=\"%1_end\" value=\"%3\">")
                  .arg(prefix, attr(e.start), attr(e.end))
            + QStringLiteral("<button type=\"button\" class=\"remove\">この行を削除</button></div>");
    return card;
}

// Renders one labour list: quick-add buttons for usual workers, a card per entry, one blank card,
// a template holding another blank card, and an add-row button. phoneScript finds the rows through
// the section id `prefix` and the template through tpl_<prefix>.
QString labourSection(const QString &prefix, const QString &title, const QVector<LabourEntry> &entries,
                      const QVector<LabourEntry> &usual)
{
    QString s = QStringLiteral("<section class=\"labour\" id=\"%1\"><h2>%2</h2>").arg(prefix, title);
    // Workers already in the list are not offered again.
    QVector<LabourEntry> offered;
    // A usual worker counts as already listed when both laborer and vendor exactly match an entry.
    // For example, with usual workers A and B (vendor X) and an entry for B with vendor X, only A
    // is offered. If that entry's vendor were Y, B would be offered as well.
    for (const LabourEntry &u : usual)
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const LabourEntry &e) { return e.laborer == u.laborer && e.vendor == u.vendor; }))
            offered.push_back(u);
    // The whole quick-add block is left out when nobody remains to offer.
    if (!offered.isEmpty()) {
        s += QStringLiteral("<div class=\"usual\"><p>いつもの作業員（タップで追加）</p>");
        // Each button carries the worker's fields as data- attributes for the add-usual click
        // handler in phoneScript. Its label is the laborer, followed by the vendor in full-width
        // brackets when there is one.
        for (const LabourEntry &u : offered)
            s += QStringLiteral("<button type=\"button\" class=\"add-usual\" data-list=\"%1\" data-otype=\"%2\" "
                                "data-vendor=\"%3\""
                                " data-type=\"%4\" data-name=\"%5\">%6</button>")
                     .arg(prefix, attr(u.outsourcingType), attr(u.vendor), attr(u.laborType), attr(u.laborer),
                          htmlEscape(u.vendor.isEmpty()
                                         ? u.laborer
                                         : u.laborer + QStringLiteral("（") + u.vendor + QStringLiteral("）")));
        s += QStringLiteral("</div>");
    }
    s += QStringLiteral("<div class=\"rows\">");
    for (const LabourEntry &e : entries)
        s += labourCard(prefix, e);
    // One empty entry to type into, also without the script.
    s += labourCard(prefix, LabourEntry{});
    // The template's content is cloned by the script when the add-row button is pressed, and when
    // a quick-add finds no blank card.
    s += QStringLiteral("</div><template id=\"tpl_%1\">%2</template>")
             .arg(prefix, labourCard(prefix, LabourEntry{}));
    s +=
        QStringLiteral("<button type=\"button\" class=\"add-row\" data-list=\"%1\">＋ 行を追加</button></section>")
            .arg(prefix);
    return s;
}
// The report's stored photos as thumbnails, and the camera: photos taken go with the save.
QString photoSection(const ReportPageInput &in)
{
    // Photo links and thumbnails are addressed by the report's NikkeiID and each photo's hash.
    QString s = QStringLiteral("<section id=\"photos\"><h2>写真</h2>");
    // No thumbnail grid is written when the report has no stored photos. When a photo has an empty
    // caption, the alt text falls back to its file name and the visible caption to a placeholder.
    if (!in.report.photos.isEmpty()) {
        s += QStringLiteral("<div class=\"thumbs\">");
        for (const ReportPhoto &p : in.report.photos)
            // A tap opens the photo large.
            s += QStringLiteral("<figure><a href=\"/photo/%1/%2/large.jpg\"><img src=\"/photo/%1/%2.jpg\" "
                                "alt=\"%3\"></a><figcaption>%4</figcaption></figure>")
                     .arg(QString::number(in.report.header.NikkeiID), attr(p.hash),
                          attr(p.caption.isEmpty() ? p.fileName : p.caption),
                          htmlEscape(p.caption.isEmpty() ? QStringLiteral("（説明なし）") : p.caption));
        s += QStringLiteral("</div>");
    }
    // Without photo support the section ends here, after any stored thumbnails. No pending field,
    // camera input or caption field is written.
    if (!in.photosAvailable)
        return s
               + QStringLiteral(
                   "<p class=\"hint\">このデータベースでは、まだ写真を登録できません。</p></section>");
    // Photos waiting to be registered are identified by the pending token. The hidden field sends
    // the token back with the next save, and the photos' names are listed joined by the Japanese
    // comma.
    if (!in.pendingToken.isEmpty())
        s +=
            QStringLiteral("<input type=\"hidden\" name=\"pending\" value=\"%1\"><p class=\"hint\" id=\"pending\">"
                           "登録を待っている写真: %2</p>")
                .arg(attr(in.pendingToken), htmlEscape(in.pendingNames.join(QStringLiteral("、"))));
    // The file input's data-max (total bytes) and data-count (photo count) are read by the change
    // handler in phoneScript. That handler rejects a selection over either limit and restores the
    // note from data-text. The note's numbers come from chained arg calls: the first replaces %1
    // with the count, then the second replaces the remaining %2 with byteSizeText of the byte
    // limit. For example, 10 and 20971520 give 10枚 and 20 MB.
    s += QStringLiteral("<label class=\"field\"><span>写真を撮る・選ぶ</span><input type=\"file\" name=\"photos\" "
                        "id=\"f_photos\" accept=\"image/*\" capture=\"environment\" multiple "
                        "data-max=\"%1\" data-count=\"%3\"></label>"
                        "<p class=\"hint\" id=\"photo_note\" data-text=\"%2\">%2</p>")
             .arg(QString::number(in.maxUploadBytes),
                  QStringLiteral(
                      "登　録 を押すと、日報と一緒に保存されます（JPEG・PNG・HEIC、%1枚・合わせて %2 まで）。")
                      .arg(in.maxPhotos)
                      .arg(byteSizeText(in.maxUploadBytes)),
                  QString::number(in.maxPhotos));
    // One caption field serves the whole batch, and it gets the usual f_photo_caption id.
    s += textField(QStringLiteral("写真の説明（撮った写真すべてに付きます）"), QStringLiteral("photo_caption"),
                   QString(), QString(), QStringLiteral(" maxlength=\"100\""));
    return s + QStringLiteral("</section>");
}
}  // namespace

// Gives whole units, rounded down by integer division. 1572864 bytes (1.5 MB) gives "1 MB", 500000
// bytes gives "488 KB", and anything under 1024 bytes gives "0 KB".
QString byteSizeText(qint64 bytes)
{
    const qint64 mb = 1024 * 1024;
    return bytes >= mb ? QStringLiteral("%1 MB").arg(bytes / mb) : QStringLiteral("%1 KB").arg(bytes / 1024);
}

// Replaces the five characters that are special in HTML text and in quoted attribute values with
// entities, and copies every other character. For example, a<b & "c" becomes a&lt;b &amp;
// &quot;c&quot;. Empty input gives an empty string.
QString htmlEscape(const QString &text)
{
    QString out;
    // Reserving the input's size avoids regrowth for text without special characters; each entity
    // makes the result longer.
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Wraps an already built body in the full document. Only the title is escaped here; `body` goes in
// as it stands, so callers escape their own text. The multi-argument arg fills %1 to %3 in one
// pass, so a '%2' inside the title or body text is not replaced again.
QByteArray phonePage(const QString &title, const QString &body, const QString &user, const QString &csrf)
{
    QString top;
    // The bar with the project-list link, the user name and the logout form appears only when a
    // user name is given. The login page passes none.
    if (!user.isEmpty())
        top = QStringLiteral(
                  "<header class=\"bar\"><a href=\"/\" class=\"home\">工事一覧</a><span class=\"user\">%1</span>"
                  "<form method=\"post\" action=\"/logout\">%2<button type=\"submit\" "
                  "id=\"logout\">ログアウト</button></form></header>")
                  .arg(htmlEscape(user), csrfField(csrf));
    // Both scripts load deferred, so they run after the document is parsed. The manifest, theme
    // colour and 180-pixel touch icon belong to the offline part declared in phone_offline.h.
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1 - 工事日報管理</title><link rel=\"stylesheet\" href=\"/static/app.css\">"
               "<link rel=\"manifest\" href=\"/manifest.webmanifest\"><meta name=\"theme-color\" "
               "content=\"#226655\">"
               "<link rel=\"apple-touch-icon\" href=\"/static/icon-180.png\">"
               "<script src=\"/static/app.js\" defer></script><script src=\"/static/offline.js\" defer></script>"
               "</head><body>%2<main>%3</main></body></html>")
        .arg(htmlEscape(title), top, body)
        .toUtf8();
}

// The login form posts user and password together with the CSRF field, and `name` prefills the
// user field. The certificate authority offer from trustSection follows the form and is empty when
// there is no fingerprint.
QByteArray loginPage(const QString &csrf, const QString &message, const QString &name,
                     const QString &caFingerprint)
{
    QString body = QStringLiteral("<h1>工事日報管理</h1>");
    if (!message.isEmpty())
        body += QStringLiteral("<p class=\"notice error\" role=\"alert\" id=\"message\">%1</p>")
                    .arg(htmlEscape(message));
    body +=
        QStringLiteral("<form method=\"post\" action=\"/login\" class=\"login\">%1"
                       "<label class=\"field\"><span>ユーザー名</span><input type=\"text\" name=\"user\" "
                       "id=\"f_user\" value=\"%2\" autocomplete=\"username\" maxlength=\"40\" required></label>"
                       "<label class=\"field\"><span>パスワード</span><input type=\"password\" name=\"password\" "
                       "id=\"f_password\" autocomplete=\"current-password\" maxlength=\"200\" required></label>"
                       "<button type=\"submit\" class=\"primary\" id=\"login\">ログイン</button></form>")
            .arg(csrfField(csrf), attr(name));
    body += trustSection(caFingerprint);
    return phonePage(QStringLiteral("ログイン"), body);
}

// Lists the projects as links to their report page. The project number goes into the query
// percent-encoded and into the text escaped. An empty list shows a notice above an empty list
// element.
QByteArray projectsPage(const QVector<PhoneProject> &projects, const QString &user, const QString &csrf)
{
    QString body = QStringLiteral("<h1>工事を選んでください</h1>");
    if (projects.isEmpty())
        body += QStringLiteral("<p class=\"notice\">施工中の工事がありません。</p>");
    body += QStringLiteral("<ul class=\"projects\">");
    for (const PhoneProject &p : projects)
        body +=
            QStringLiteral("<li><a href=\"/report?project=%1\"><b>%2</b><span>%3</span><small>%4</small></a></li>")
                .arg(urlPart(p.number), htmlEscape(p.number), htmlEscape(p.subject), htmlEscape(p.client));
    body += QStringLiteral("</ul>");
    return phonePage(QStringLiteral("工事一覧"), body, user, csrf);
}

// A message page with one link button. The message is escaped first and only then are its newlines
// turned into <br>, so line breaks show but no markup from the message does.
QByteArray messagePage(const QString &title, const QString &message, const QString &href, const QString &linkText,
                       const QString &user, const QString &csrf)
{
    QString lines = htmlEscape(message);
    lines.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return phonePage(title,
                     QStringLiteral("<h1>%1</h1><p class=\"notice error\" role=\"alert\" "
                                    "id=\"message\">%2</p><p><a class=\"button\" href=\"%3\">%4</a></p>")
                         .arg(htmlEscape(title), lines, attr(href), htmlEscape(linkText)),
                     user, csrf);
}

// Builds the report form. Its field names, ids and classes are the ones phoneScript looks up, and
// the page title carries the working date as yyyy/MM/dd.
QByteArray reportPage(const ReportPageInput &in)
{
    const Report &r = in.report.header;
    QString body = QStringLiteral("<h1>%1<small>%2</small></h1>")
                       .arg(htmlEscape(in.project.number), htmlEscape(in.project.subject));
    // Info notices get the info class and every other kind gets the error style. As on the message
    // page, newlines become <br> after escaping.
    if (in.notice != NoticeKind::None) {
        QString lines = htmlEscape(in.message);
        lines.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        body += QStringLiteral("<p class=\"notice %1\" role=\"alert\" id=\"message\">%2</p>")
                    .arg(in.notice == NoticeKind::Info ? QStringLiteral("info") : QStringLiteral("error"), lines);
    }
    // The form is multipart because it carries photo files. Hidden fields send back the project
    // number, the report's NikkeiID, the stored digest as lower-case hex and the submission value.
    body +=
        QStringLiteral("<form method=\"post\" action=\"/report\" id=\"report\" enctype=\"multipart/form-data\">")
        + csrfField(in.csrf)
        + QStringLiteral("<input type=\"hidden\" name=\"project\" value=\"%1\"><input type=\"hidden\" name=\"id\" "
                         "value=\"%2\">"
                         "<input type=\"hidden\" name=\"digest\" value=\"%3\">"
                         "<input type=\"hidden\" name=\"submission\" value=\"%4\" id=\"f_submission\">")
              .arg(attr(r.ExecutionManagementNumber), QString::number(r.NikkeiID),
                   QString::fromLatin1(in.report.digest.toHex()), attr(in.submission));
    // A confirming button answers its question and repeats the answers given before.
    const auto answering = [&](const QString &answer) {
        // For example, with the earlier answer overlimit and the answer otherday, the button's
        // value is "overlimit otherday". An answer already given is not added twice.
        QStringList all = in.answers;
        if (!all.contains(answer))
            all << answer;
        return attr(all.join(QLatin1Char(' ')));
    };
    // At most one of the three confirming blocks appears, since each one needs its own notice
    // kind.
    if (in.notice == NoticeKind::OverLimit)
        body += QStringLiteral("<div class=\"conflict\"><button type=\"submit\" name=\"answers\" value=\"%1\" "
                               "class=\"primary\" id=\"overlimit\">このまま登録</button></div>")
                    .arg(answering(QStringLiteral("overlimit")));
    if (in.notice == NoticeKind::OtherReportOnDay)
        body += QStringLiteral("<div class=\"conflict\"><button type=\"submit\" name=\"answers\" value=\"%1\" "
                               "class=\"primary\" id=\"otherday\">登録する</button></div>")
                    .arg(answering(QStringLiteral("otherday")));
    // On a conflict the user can either overwrite, sending the earlier answers plus overwrite, or
    // reload the stored report of that date. The reload link's '&' is written as &amp; inside the
    // attribute.
    if (in.notice == NoticeKind::Conflict)
        body += QStringLiteral("<div class=\"conflict\"><button type=\"submit\" name=\"answers\" value=\"%3\" "
                               "class=\"primary\" id=\"overwrite\">この画面の内容で上書き</button>"
                               "<a class=\"button\" id=\"reload\" "
                               "href=\"/report?project=%1&amp;date=%2\">登録されている内容を読み直す</a></div>")
                    .arg(urlPart(r.ExecutionManagementNumber), r.WorkingDate.toString(Qt::ISODate),
                         answering(QStringLiteral("overwrite")));

    // A NikkeiID of zero marks a report that is not stored yet.
    body += QStringLiteral("<section><h2>%1</h2>")
                .arg(r.NikkeiID ? QStringLiteral("日報") : QStringLiteral("日報（新規）"));
    // The days before and after: the page of that day (its report, or a new one).
    body +=
        QStringLiteral(
            "<nav class=\"days\"><a class=\"button\" id=\"prev_day\" href=\"/report?project=%1&amp;date=%2\">"
            "前日</a><a class=\"button\" id=\"next_day\" href=\"/report?project=%1&amp;date=%3\">翌日</a></nav>")
            .arg(urlPart(r.ExecutionManagementNumber), r.WorkingDate.addDays(-1).toString(Qt::ISODate),
                 r.WorkingDate.addDays(1).toString(Qt::ISODate));
    body += QStringLiteral("<label class=\"field\"><span>作業日</span><input type=\"date\" name=\"date\" "
                           "id=\"f_date\" value=\"%1\" required></label>")
                .arg(r.WorkingDate.toString(Qt::ISODate));
    body += QStringLiteral("<fieldset class=\"weather\"><legend>天気</legend>");
    const QStringList &items = weatherItems();
    // The radio values are the weather names from weatherItems. The icon is chosen by position, so
    // /weather/0.ico belongs to the first item. A radio is checked only when its name exactly
    // equals the stored Weather.
    for (int i = 0; i < items.size(); ++i)
        body +=
            QStringLiteral("<label><input type=\"radio\" name=\"weather\" value=\"%1\"%2><img "
                           "src=\"/weather/%3.ico\" alt=\"\" width=\"32\" height=\"32\"><span>%4</span></label>")
                .arg(attr(items.at(i)), items.at(i) == r.Weather ? QStringLiteral(" checked") : QString(),
                     QString::number(i), htmlEscape(items.at(i)));
    body += QStringLiteral("</fieldset>");
    body += textField(QStringLiteral("記入者"), QStringLiteral("inputman"), r.InputMan,
                      QStringLiteral("dl_inputman"), QStringLiteral(" maxlength=\"100\""));
    body += QStringLiteral("</section><section><h2>工種・数量</h2>");
    body += textField(QStringLiteral("工種"), QStringLiteral("kousyu"), r.Kousyu, QStringLiteral("dl_kousyu"),
                      QStringLiteral(" maxlength=\"200\""));
    body += textField(QStringLiteral("種別"), QStringLiteral("syubetu"), r.Syubetu, QStringLiteral("dl_syubetu"),
                      QStringLiteral(" maxlength=\"200\""));
    body += textField(QStringLiteral("細別"), QStringLiteral("saibetu"), r.Saibetu, QStringLiteral("dl_saibetu"),
                      QStringLiteral(" maxlength=\"200\""));
    // A zero quantity shows as "0" and any other shows two decimals; for example, 3.5 becomes
    // "3.50" and 12 becomes "12.00".
    body += QStringLiteral("<div class=\"row2\">")
            + textField(QStringLiteral("数量"), QStringLiteral("suryou"),
                        r.Suryou == 0 ? QStringLiteral("0") : QString::number(r.Suryou, 'f', 2), QString(),
                        QStringLiteral(" inputmode=\"decimal\" maxlength=\"12\""))
            + textField(QStringLiteral("単位"), QStringLiteral("tani"), r.Tani, QStringLiteral("dl_tani"),
                        QStringLiteral(" maxlength=\"20\""))
            + QStringLiteral("</div></section><section><h2>作業内容</h2>");
    // Both memos are stored as comma text and shown as lines by memoField.
    body += memoField(QStringLiteral("本日の作業"), QStringLiteral("workdetail"), r.WorkDetail);
    body += memoField(QStringLiteral("翌日の予定"), QStringLiteral("nextwork"), r.NextWorkSchedule);
    body += QStringLiteral("</section>");
    body += photoSection(in);
    // The own and sub prefixes are what the script's handlers and the datalist ids (dl_own_type,
    // dl_sub_name and so on) are built on.
    body += labourSection(QStringLiteral("own"), QStringLiteral("自社労務"), in.report.own, in.usualOwn);
    body += labourSection(QStringLiteral("sub"), QStringLiteral("外注労務"), in.report.subcontracted,
                          in.usualSubcontracted);
    // The save button closes the form, and the style sheet fixes its bar to the bottom of the
    // screen.
    body += QStringLiteral(
        "<div class=\"save\"><button type=\"submit\" class=\"primary\" id=\"save\">登　録</button></div></form>");
    // The datalists come after the form, and each id matches the list attribute of a field above.
    // The script later replaces the contents of dl_syubetu and dl_saibetu with server suggestions.
    body += dataList(QStringLiteral("dl_inputman"), in.inputMen) + dataList(QStringLiteral("dl_kousyu"), in.kousyu)
            + dataList(QStringLiteral("dl_syubetu"), in.syubetu)
            + dataList(QStringLiteral("dl_saibetu"), in.saibetu) + dataList(QStringLiteral("dl_tani"), in.tani)
            + dataList(QStringLiteral("dl_own_type"), in.ownLaborTypes)
            + dataList(QStringLiteral("dl_own_name"), in.ownLaborers)
            + dataList(QStringLiteral("dl_otype"), in.outsourcingTypes)
            + dataList(QStringLiteral("dl_vendor"), in.vendors)
            + dataList(QStringLiteral("dl_sub_type"), in.subLaborTypes)
            + dataList(QStringLiteral("dl_sub_name"), in.subLaborers);
    return phonePage(QStringLiteral("日報 %1").arg(r.WorkingDate.toString(QStringLiteral("yyyy/MM/dd"))), body,
                     in.user, in.csrf);
}

// Returns the style sheet shared by every page. Buttons, inputs and list links keep a minimum
// height of 44 pixels for touch. main has 96 pixels of bottom padding so the fixed save bar does
// not cover the last fields.
QByteArray phoneStyleSheet()
{
    // The button rule sets display:inline-block, which would override the browser's hiding of
    // elements with the hidden attribute. The .usual button[hidden] rule near the end hides them
    // again, so the script's quick-add hiding works. The chosen weather is highlighted through
    // :has(input:checked), so a browser without :has shows no highlight.
    return QByteArrayLiteral(
        "*{box-sizing:border-box}body{margin:0;font-family:sans-serif;font-size:16px;background:#f4f4f0;color:#"
        "222}"
        "main{max-width:640px;margin:0 auto;padding:8px 10px 96px}"
        "h1{font-size:20px;margin:8px 0}h1 small{display:block;font-size:14px;color:#555;font-weight:normal}"
        "h2{font-size:17px;margin:4px 0 8px;border-left:4px solid #2a6;padding-left:6px}"
        "section{background:#fff;border-radius:8px;padding:10px;margin:10px 0}"
        ".bar{display:flex;align-items:center;gap:8px;background:#265;color:#fff;padding:6px 10px}"
        ".bar a{color:#fff}.bar .user{flex:1;text-align:right}.bar form{margin:0}"
        ".field{display:block;margin:6px 0}.field span{display:block;font-size:13px;color:#555}"
        "input[type=text],input[type=password],input[type=date],textarea{width:100%;font-size:17px;padding:10px;"
        "border:1px solid #aaa;border-radius:6px;min-height:44px}"
        "button,.button{display:inline-block;font-size:16px;min-height:44px;padding:8px "
        "14px;border-radius:6px;border:1px solid #888;background:#eee;color:#222;text-decoration:none}"
        ".primary{background:#2a6;color:#fff;border-color:#195;font-weight:bold;width:100%}"
        ".save{position:fixed;left:0;right:0;bottom:0;padding:8px 10px;background:rgba(244,244,240,.95)}"
        ".notice{padding:10px;border-radius:6px;background:#e6f4ea;white-space:normal}.notice.error{background:#"
        "fde8e8;color:#900;font-weight:bold}"
        ".weather{display:grid;grid-template-columns:repeat(4,1fr);gap:4px;border:0;padding:0;margin:6px 0}"
        ".weather legend{font-size:13px;color:#555}"
        ".weather "
        "label{display:flex;flex-direction:column;align-items:center;font-size:11px;padding:4px;border:1px solid "
        "#ccc;border-radius:6px;min-height:44px}"
        ".weather input{margin:0}.weather label:has(input:checked){background:#dff3e6;border-color:#2a6}"
        ".row2{display:grid;grid-template-columns:1fr 1fr;gap:6px}.row3{display:grid;grid-template-columns:1fr "
        "1fr 1fr;gap:6px}"
        ".hours span{display:block;font-size:13px;color:#555}"
        ".worker{border:1px solid #ddd;border-radius:6px;padding:6px;margin:6px 0}"
        ".remove{font-size:13px;min-height:36px;margin-top:4px}"
        ".usual{display:flex;flex-wrap:wrap;gap:6px}.usual p{width:100%;margin:0;font-size:13px;color:#555}"
        ".add-row{width:100%;margin-top:6px}"
        ".projects{list-style:none;padding:0}.projects "
        "a{display:block;background:#fff;border-radius:8px;padding:12px;margin:8px "
        "0;color:#222;text-decoration:none;min-height:44px}"
        ".projects span,.projects small{display:block}.conflict{display:grid;gap:8px;margin:8px 0}"
        ".login{background:#fff;border-radius:8px;padding:12px}"
        ".thumbs{display:grid;grid-template-columns:repeat(3,1fr);gap:6px;margin-bottom:8px}.thumbs "
        "figure{margin:0}"
        ".thumbs img{width:100%;aspect-ratio:1;object-fit:cover;border-radius:4px;background:#ddd}"
        ".thumbs figcaption{font-size:12px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}"
        "input[type=file]{width:100%;font-size:16px;min-height:44px;padding:8px 0}"
        ".hint{font-size:13px;color:#555;margin:4px 0}.hint.error{color:#900;font-weight:bold}"
        // Memo boxes in the page's own font (a browser gives text areas a fixed-width one).
        "textarea{font-family:inherit;line-height:1.5}"
        ".days{display:grid;grid-template-columns:1fr 1fr;gap:8px;margin:4px 0 8px}.days "
        ".button{text-align:center}"
        ".usual button[hidden]{display:none}"
        ".queue{border:2px solid #c80}.queue ul{list-style:none;padding:0;margin:0}.queue li{padding:6px "
        "0;border-top:1px solid #ddd}.queue li b,.queue li span{display:block}.queue .answer{color:#900;"
        "white-space:pre-line}.notice{white-space:pre-line}"
        ".trust{background:#fff;border-radius:8px;padding:12px;margin:12px 0;font-size:14px}.trust "
        "summary{min-height:44px;padding:10px 0;font-weight:bold}.trust "
        "code{word-break:break-all;font-size:12px}\n");
}

// Returns the page script for the report page, which runs once the document is parsed. It relies
// on the markup above: .rows inside the section whose id is the list, tpl_<list> templates, fields
// named <list>_type, <list>_name and <list>_normal, and sub_vendor only in subcontracted cards.
// Changing 工種 or focusing 種別 reloads the syubetu suggestions for the current 工種. Focusing 細別
// reloads the saibetu suggestions for both values.
QByteArray phoneScript()
{
    // A quick-add fills the first card whose name and type are both blank, cloning the template
    // when there is none. It sets normal hours to 8 only if they are empty and disables its
    // button. offerUsual hides every quick-add whose name (and vendor, for subcontracted cards) is
    // already in a card. It runs on input and, through setTimeout 0, after each click, so it sees
    // that click's card changes. A failed suggestion request empties the datalist, while a network
    // error leaves it unchanged. A photo selection over the limits is cleared; for example, three
    // 8 MB photos report 24.0 MB.
    return QByteArrayLiteral(
        "'use strict';\n"
        "document.addEventListener('DOMContentLoaded', function () {\n"
        "  function rows(list) { return document.querySelector('#' + list + ' .rows'); }\n"
        "  function emptyCard(list) {\n"
        "    var cards = rows(list).querySelectorAll('.worker');\n"
        "    for (var i = 0; i < cards.length; i++) {\n"
        "      var name = cards[i].querySelector('input[name=' + list + '_name]');\n"
        "      var type = cards[i].querySelector('input[name=' + list + '_type]');\n"
        "      if (!name.value && !type.value) return cards[i];\n"
        "    }\n"
        "    var t = document.getElementById('tpl_' + list);\n"
        "    rows(list).appendChild(t.content.cloneNode(true));\n"
        "    var all = rows(list).querySelectorAll('.worker');\n"
        "    return all[all.length - 1];\n"
        "  }\n"
        "  function set(card, name, value) { var e = card.querySelector('input[name=' + name + ']'); if (e) "
        "e.value = value; }\n"
        "  document.body.addEventListener('click', function (ev) {\n"
        "    var b = ev.target.closest('button');\n"
        "    if (!b) return;\n"
        "    if (b.classList.contains('add-row')) {\n"
        "      var t = document.getElementById('tpl_' + b.dataset.list);\n"
        "      rows(b.dataset.list).appendChild(t.content.cloneNode(true));\n"
        "    } else if (b.classList.contains('add-usual')) {\n"
        "      var list = b.dataset.list, card = emptyCard(list);\n"
        "      set(card, list + '_type', b.dataset.type); set(card, list + '_name', b.dataset.name);\n"
        "      set(card, 'sub_otype', b.dataset.otype); set(card, 'sub_vendor', b.dataset.vendor);\n"
        "      var h = card.querySelector('input[name=' + list + '_normal]'); if (!h.value) h.value = '8';\n"
        "      b.disabled = true;\n"
        "    } else if (b.classList.contains('remove')) {\n"
        "      b.closest('.worker').remove();\n"
        "    }\n"
        "  });\n"
        "  function offerUsual() {\n"
        "    document.querySelectorAll('.add-usual').forEach(function (b) {\n"
        "      var list = b.dataset.list, taken = false;\n"
        "      rows(list).querySelectorAll('.worker').forEach(function (c) {\n"
        "        var n = c.querySelector('input[name=' + list + '_name]'), v = "
        "c.querySelector('input[name=sub_vendor]');\n"
        "        if (n.value.trim() === b.dataset.name && (!v || v.value.trim() === b.dataset.vendor)) taken = "
        "true;\n"
        "      });\n"
        "      b.hidden = taken;\n"
        "    });\n"
        "  }\n"
        "  document.body.addEventListener('input', offerUsual);\n"
        "  document.body.addEventListener('click', function () { setTimeout(offerUsual, 0); });\n"
        "  function refill(id, url) {\n"
        "    fetch(url, {credentials: 'same-origin'}).then(function (r) { return r.ok ? r.json() : []; "
        "}).then(function (values) {\n"
        "      var dl = document.getElementById(id); if (!dl) return;\n"
        "      while (dl.firstChild) dl.removeChild(dl.firstChild);\n"
        "      values.forEach(function (v) { if (v) { var o = document.createElement('option'); o.value = v; "
        "dl.appendChild(o); } });\n"
        "    }).catch(function () {});\n"
        "  }\n"
        "  var photos = document.getElementById('f_photos'), note = document.getElementById('photo_note');\n"
        "  if (photos && note) {\n"
        "    photos.addEventListener('change', function () {\n"
        "      var total = 0; for (var i = 0; i < photos.files.length; i++) total += photos.files[i].size;\n"
        "      var max = Number(photos.dataset.max), count = Number(photos.dataset.count);\n"
        "      if ((max && total > max) || (count && photos.files.length > count)) {\n"
        "        note.textContent = '選んだ写真は ' + photos.files.length + ' 枚、合わせて ' + (total / "
        "1048576).toFixed(1) + ' MB で、' +\n"
        "          '1回に送れる量を超えています。枚数を減らして選び直してください。';\n"
        "        note.classList.add('error'); photos.value = '';\n"
        "      } else {\n"
        "        note.textContent = photos.files.length ? photos.files.length + ' 枚の写真を 登　録 "
        "で保存します。' : "
        "note.dataset.text;\n"
        "        note.classList.remove('error');\n"
        "      }\n"
        "    });\n"
        "  }\n"
        "  var k = document.getElementById('f_kousyu'), s = document.getElementById('f_syubetu');\n"
        "  if (k && s) {\n"
        "    var q = function (p) { return encodeURIComponent(p); };\n"
        "    k.addEventListener('change', function () { refill('dl_syubetu', '/suggest?list=syubetu&kousyu=' + "
        "q(k.value)); });\n"
        "    s.addEventListener('focus', function () { refill('dl_syubetu', '/suggest?list=syubetu&kousyu=' + "
        "q(k.value)); });\n"
        "    document.getElementById('f_saibetu').addEventListener('focus', function () {\n"
        "      refill('dl_saibetu', '/suggest?list=saibetu&kousyu=' + q(k.value) + '&syubetu=' + q(s.value)); "
        "});\n"
        "  }\n"
        "});\n");
}
