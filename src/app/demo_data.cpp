#include "app/demo_data.h"
#include "db/schema.h"

#include "db/db.h"
#include "db/dialect.h"
#include "db/sqlcipher_driver.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Word lists

const QStringList FamilyNames = {
    QStringLiteral("佐藤"), QStringLiteral("鈴木"), QStringLiteral("高橋"), QStringLiteral("田中"),
    QStringLiteral("伊藤"), QStringLiteral("渡辺"), QStringLiteral("山本"), QStringLiteral("中村"),
    QStringLiteral("小林"), QStringLiteral("加藤"), QStringLiteral("吉田"), QStringLiteral("山田"),
    QStringLiteral("佐々木"), QStringLiteral("山口"), QStringLiteral("松本"), QStringLiteral("井上"),
    QStringLiteral("木村"), QStringLiteral("林"), QStringLiteral("斎藤"), QStringLiteral("清水"),
    QStringLiteral("山崎"), QStringLiteral("森"), QStringLiteral("池田"), QStringLiteral("橋本"),
    QStringLiteral("阿部"), QStringLiteral("石川"), QStringLiteral("前田"), QStringLiteral("藤田"),
    QStringLiteral("小川"), QStringLiteral("岡田"), QStringLiteral("後藤"), QStringLiteral("長谷川"),
};
const QStringList GivenNames = {
    QStringLiteral("太郎"), QStringLiteral("一郎"), QStringLiteral("健太"), QStringLiteral("誠"),
    QStringLiteral("大輔"), QStringLiteral("翔太"), QStringLiteral("浩二"), QStringLiteral("隆"),
    QStringLiteral("剛"), QStringLiteral("修"), QStringLiteral("和也"), QStringLiteral("直樹"),
    QStringLiteral("拓也"), QStringLiteral("聡"), QStringLiteral("勇気"), QStringLiteral("正人"),
    QStringLiteral("美咲"), QStringLiteral("陽子"), QStringLiteral("裕子"), QStringLiteral("達也"),
    QStringLiteral("茂"), QStringLiteral("進"), QStringLiteral("博"), QStringLiteral("亮"),
};
const QStringList Towns = {
    QStringLiteral("北町"), QStringLiteral("南町"), QStringLiteral("東山"), QStringLiteral("西浜"),
    QStringLiteral("中央"), QStringLiteral("緑ヶ丘"), QStringLiteral("桜台"), QStringLiteral("旭"),
    QStringLiteral("本郷"), QStringLiteral("若葉"), QStringLiteral("港"), QStringLiteral("青葉"),
    QStringLiteral("富士見"), QStringLiteral("川端"), QStringLiteral("新田"), QStringLiteral("栄"),
};
const QStringList Cities = {
    QStringLiteral("大和市"), QStringLiteral("高崎市"), QStringLiteral("松川町"), QStringLiteral("浜北市"),
    QStringLiteral("筑紫野市"), QStringLiteral("春日部市"), QStringLiteral("豊川市"), QStringLiteral("米沢市"),
};
const QStringList Facilities = {
    QStringLiteral("配水管布設替"), QStringLiteral("浄水場ポンプ設備更新"), QStringLiteral("下水道管渠築造"),
    QStringLiteral("道路改良"), QStringLiteral("橋梁補修"), QStringLiteral("排水路整備"),
    QStringLiteral("清掃工場焼却炉補修"), QStringLiteral("体育館耐震補強"), QStringLiteral("公園整備"),
    QStringLiteral("河川護岸"), QStringLiteral("雨水ポンプ場機械設備"), QStringLiteral("舗装補修"),
};
const QStringList Kinds = {
    QStringLiteral("土木工事"), QStringLiteral("管工事"), QStringLiteral("機械器具設置工事"),
    QStringLiteral("建築工事"), QStringLiteral("舗装工事"), QStringLiteral("清掃施設工事"),
};
const QStringList ClientKinds = {
    QStringLiteral("上下水道局"), QStringLiteral("建設部"), QStringLiteral("環境部"), QStringLiteral("都市整備課"),
};
const QStringList PrivateClients = {
    QStringLiteral("株式会社 丸山工業"), QStringLiteral("東邦化学株式会社"), QStringLiteral("株式会社 中部電機"),
    QStringLiteral("日進製紙株式会社"), QStringLiteral("株式会社 三和物産"),
};
const QString OwnCompany = QStringLiteral("株式会社 北斗建設");
const QStringList Vendors = {
    QStringLiteral("有限会社 山本工業"), QStringLiteral("田中建設"), QStringLiteral("高橋組"),
    QStringLiteral("株式会社 大成設備"), QStringLiteral("丸井鉄工所"), QStringLiteral("有限会社 青木塗装"),
    QStringLiteral("中村電設"), QStringLiteral("株式会社 東栄土木"), QStringLiteral("小島築炉"),
    QStringLiteral("森田保温"), QStringLiteral("有限会社 石井重機"), QStringLiteral("西部警備保障"),
};
const QStringList Trades = {
    QStringLiteral("建設業"), QStringLiteral("建設業"), QStringLiteral("建設業"), QStringLiteral("機械・製缶工事"),
    QStringLiteral("電気工事"), QStringLiteral("保温板金工事"), QStringLiteral("築炉(耐火物)工事"), QStringLiteral("その他"),
};
const QStringList OwnLaborTypes = {
    QStringLiteral("普通作業員"), QStringLiteral("特殊作業員"), QStringLiteral("世話役"),
    QStringLiteral("とび工"), QStringLiteral("運転手"), QStringLiteral("配管工"),
};
const QStringList SubLaborTypes = {
    QStringLiteral("普通作業員"), QStringLiteral("特殊作業員"), QStringLiteral("とび工"), QStringLiteral("溶接工"),
    QStringLiteral("電工"), QStringLiteral("塗装工"), QStringLiteral("交通誘導員"), QStringLiteral("オペレーター"),
};
// The editor's sixteen weather texts, the common ones several times so they come up more often.
const QStringList Weathers = {
    QStringLiteral("晴"), QStringLiteral("晴"), QStringLiteral("晴"), QStringLiteral("晴"), QStringLiteral("曇"),
    QStringLiteral("曇"), QStringLiteral("曇"), QStringLiteral("雨"), QStringLiteral("雨"), QStringLiteral("雪"),
    QStringLiteral("晴のち曇"), QStringLiteral("晴時々曇"), QStringLiteral("曇のち晴"), QStringLiteral("曇時々晴"),
    QStringLiteral("曇のち雨"), QStringLiteral("曇時々雨"), QStringLiteral("雨のち曇"), QStringLiteral("雨時々曇"),
    QStringLiteral("雪のち曇"), QStringLiteral("雪時々曇"), QStringLiteral("曇のち雪"), QStringLiteral("曇時々雪"),
};
const QStringList Qualifications = {
    QStringLiteral("玉掛け技能講習"), QStringLiteral("車両系建設機械運転技能講習"),
    QStringLiteral("足場の組立て等作業主任者"), QStringLiteral("職長・安全衛生責任者"),
    QStringLiteral("小型移動式クレーン運転技能講習"), QStringLiteral("酸素欠乏・硫化水素危険作業主任者"),
    QStringLiteral("1級土木施工管理技士"), QStringLiteral("ガス溶接技能講習"),
};
const QStringList Machines = {
    QStringLiteral("バックホウ 0.45m3"), QStringLiteral("バックホウ 0.25m3"), QStringLiteral("ラフタークレーン 25t"),
    QStringLiteral("ダンプトラック 10t"), QStringLiteral("振動ローラー"), QStringLiteral("高所作業車 12m"),
    QStringLiteral("発電機 25kVA"), QStringLiteral("ユニック車 4t"),
};
const QStringList MachineVendors = {
    QStringLiteral("株式会社 中央リース"), QStringLiteral("有限会社 石井重機"), QStringLiteral("日の出レンタル"),
};

struct WorkType {
    const char *kousyu, *syubetu, *saibetu, *tani;
    double low, high;  // quantity done on a day
};
const WorkType WorkTypes[] = {
    {"土工", "掘削工", "掘削", "m3", 10, 120},
    {"土工", "埋戻し工", "埋戻し", "m3", 10, 100},
    {"管布設工", "管布設", "ダクタイル鋳鉄管φ150", "m", 6, 40},
    {"管布設工", "管布設", "ポリエチレン管φ75", "m", 10, 60},
    {"舗装工", "アスファルト舗装工", "表層t=50", "m2", 40, 400},
    {"コンクリート工", "型枠工", "普通型枠", "m2", 10, 80},
    {"コンクリート工", "鉄筋工", "鉄筋加工組立", "t", 0.5, 4},
    {"コンクリート工", "打設工", "生コン打設18-8-40", "m3", 5, 60},
    {"仮設工", "足場工", "枠組足場組立", "掛m2", 30, 300},
    {"仮設工", "交通管理工", "交通誘導警備員", "人", 1, 4},
    {"機械設備工", "据付工", "ポンプ据付", "台", 1, 2},
    {"撤去工", "既設撤去工", "既設管撤去", "m", 10, 50},
};
const QStringList DailyLines = {
    QStringLiteral("朝礼・KY活動"), QStringLiteral("安全確認"), QStringLiteral("資材搬入"),
    QStringLiteral("後片付け・清掃"), QStringLiteral("出来形確認"), QStringLiteral("写真管理"),
};

// ---------------------------------------------------------------------------------------------
// Deterministic choices

class Dice {
public:
    explicit Dice(unsigned seed) : gen_(seed) {}
    int below(int n) { return n <= 1 ? 0 : int(gen_() % unsigned(n)); }
    bool chance(double p) { return double(gen_() % 1000000u) < p * 1000000.0; }
    double between(double lo, double hi) { return lo + (hi - lo) * double(gen_() % 10001u) / 10000.0; }
    const QString &pick(const QStringList &list) { return list[below(int(list.size()))]; }

private:
    std::mt19937 gen_;
};

QString personName(int n)
{
    // Numbers below 768 (32 family names × 24 given names) give different names, spread over
    // the lists by a step that has no factor in common with 768; a crew of one site is six
    // numbers, so up to 128 sites have no two own-company workers of the same name.
    const int combos = int(FamilyNames.size() * GivenNames.size());
    const int p = int((qint64(n) * 331) % combos);
    return FamilyNames[p % FamilyNames.size()] + QStringLiteral("　") + GivenNames[p / FamilyNames.size()];
}

// Working days: Monday to Friday and the first and third Saturday, without the New Year,
// Golden Week, Obon and year-end breaks.
bool isWorkingDay(const QDate &d)
{
    const int m = d.month(), day = d.day();
    if ((m == 1 && day <= 3) || (m == 12 && day >= 29) || (m == 5 && day >= 3 && day <= 5)
        || (m == 8 && day >= 13 && day <= 16))
        return false;
    if (d.dayOfWeek() == 7)
        return false;
    if (d.dayOfWeek() == 6)
        return (day - 1) / 7 == 0 || (day - 1) / 7 == 2;
    return true;
}

QDate nextWorkingDay(QDate d)
{
    do
        d = d.addDays(1);
    while (!isWorkingDay(d));
    return d;
}

QString quantityText(double v)
{
    return QString::number(v, 'f', v < 10 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// The plan: sites, their projects and crews

struct Project {
    QString number;
    int site = 0;
    QDate start, end;  // construction period; reports from start to min(end, lastDay)
    QString agent;
    std::vector<int> crew;     // own-company workers (numbers into the pool)
    std::vector<int> vendors;  // indexes into Vendors
    int workType = 0;          // first work type; the work moves on through the list
};

struct OwnRow {
    int worker;
    double normal, over, night;
    QTime start, end;
    int laborType;
};
struct SubRow {
    int vendor, worker;  // worker: number within the vendor
    int normal, over;
    QTime start, end;
    int laborType;
};

QString subWorkerName(int vendor, int worker)
{
    return personName(1000 + vendor * 37 + worker * 5);
}

class Writer {
public:
    explicit Writer(const QSqlDatabase &db) : db_(db)
    {
        prepare(project_, "INSERT INTO T_ConstructionInformation (ExecutionManagementNumber, TargetEquipmentName, "
                           "ClientName, ConstructionSubject, DeliveryDestination, Start, \"End\", CompanyName, Biko, "
                           "KojiEnd, FieldAgent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        prepare(own_, "INSERT INTO T_MrkLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, LaborType, "
                       "Laborer, RomuId, NormalTime, OverTime, ShinyaTime, StartTime, EndTime) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        prepare(sub_, "INSERT INTO T_OutsourcingLaborer (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                       "Outsourcing_Type, VendorName, LaborType, Laborer, RomuId, NormalTime, OverTime, ShinyaTime, "
                       "StartTime, EndTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        prepare(qual_, "INSERT INTO T_ExistsQualificationPerson (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                        "VendorName, RomuId, QualificationName, QualificationPersonName) VALUES (?, ?, ?, ?, ?, ?, ?)");
        prepare(machine_, "INSERT INTO T_UsingHeavyMachinery (NikkeiID, ExecutionManagementNumber, WorkingDate, "
                           "VendorName, HeavyMachineryType, Laborer, RomuId, NormalTime, OverTime, ShinyaTime, "
                           "StartTime, EndTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    }

    void run(QSqlQuery &q, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            throw DbError(q.lastError().databaseText());
    }

    // The report's id comes back from the engine, each in its own way.
    static QString reportInsert()
    {
        return QStringLiteral("INSERT INTO T_ConstructionSitelog (ExecutionManagementNumber, WorkingDate, InputMan, "
                              "Weather, WorkDetail, WorkingStart, WorkingEnd, OverWorkingStart, OverWorkingEnd, "
                              "NextWorkSchedule, WorkingPlanDate, OverWorkingFlg, Kousyu, Syubetu, Saibetu, Suryou, Tani) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    }

    QSqlQuery project_, own_, sub_, qual_, machine_;

private:
    void prepare(QSqlQuery &q, const char *sql)
    {
        q = QSqlQuery(db_);
        if (!q.prepare(QString::fromUtf8(sql)))
            throw DbError(q.lastError().databaseText());
    }
    QSqlDatabase db_;
};

class Generator {
public:
    Generator(const QSqlDatabase &db, const DemoOptions &o, const std::function<void(int)> &progress)
        : db_(db), options_(o), progress_(progress), dice_(20240901u + unsigned(o.sites) * 7919u + unsigned(o.years)),
          writer_(db)
    {
        first_ = o.lastDay.addYears(-std::max(1, o.years)).addDays(1);
    }

    DemoSummary run()
    {
        planProjects();
        writeProjects();
        const qint64 days = first_.daysTo(options_.lastDay) + 1;
        int lastPercent = -1;
        for (QDate d = first_; d <= options_.lastDay; d = d.addDays(1)) {
            if (isWorkingDay(d))
                writeDay(d);
            const int percent = int(100 * (first_.daysTo(d) + 1) / days);
            if (progress_ && percent != lastPercent)
                progress_(percent);
            lastPercent = percent;
        }
        return summary_;
    }

private:
    void planProjects()
    {
        const int sites = std::max(1, options_.sites);
        // Own-company workers: six per site, each with a home site, so no one is on two crews.
        ownWorkers_ = sites * 6;
        for (int s = 0; s < sites; ++s) {
            QDate start = first_.addDays(-dice_.below(60));
            int seq = 1;
            for (;;) {
                Project p;
                p.site = s;
                p.start = start;
                // The first site has one long project over the whole period (a report list of
                // thousands); the others run projects of three months to a year and a half.
                p.end = s == 0 ? options_.lastDay.addDays(90) : start.addDays(90 + dice_.below(450));
                p.number = QStringLiteral("K%1-%2%3")
                               .arg(start.year())
                               .arg(s + 1, 2, 10, QLatin1Char('0'))
                               .arg(seq, 2, 10, QLatin1Char('0'));
                p.agent = personName(500 + s * 3 + seq);
                const int crewSize = 3 + dice_.below(4);
                for (int i = 0; i < crewSize; ++i)
                    p.crew.push_back(s * 6 + (i + seq) % 6);
                const int vendorCount = 1 + dice_.below(3);
                for (int i = 0; i < vendorCount; ++i)
                    p.vendors.push_back((s * 3 + i * 5 + seq) % int(Vendors.size()));
                p.workType = dice_.below(int(std::size(WorkTypes)));
                projects_.push_back(p);
                if (p.end >= options_.lastDay)
                    break;
                start = p.end.addDays(1 + dice_.below(30));
                if (start > options_.lastDay)
                    break;
                ++seq;
            }
        }
        summary_.projects = int(projects_.size());
    }

    void writeProjects()
    {
        for (const Project &p : projects_) {
            const bool publicClient = dice_.chance(0.75);
            const QString city = Cities[(p.site + p.start.year()) % Cities.size()];
            const QString client = publicClient ? city + QStringLiteral("　") + dice_.pick(ClientKinds)
                                                : dice_.pick(PrivateClients);
            const QString town = Towns[(p.site * 5 + p.start.month()) % Towns.size()];
            const QString title = town + dice_.pick(Facilities) + QStringLiteral("工事");
            const QString destination = city + town + QStringLiteral("地内");
            const bool finished = p.end < options_.lastDay;
            writer_.run(writer_.project_,
                         {p.number, dice_.pick(Kinds), client, title, destination, p.start, p.end,
                          dice_.chance(0.8) ? OwnCompany : QString(),
                          dice_.chance(0.3) ? QStringLiteral("工期内に中間検査あり。\r\n近隣への事前周知済み。") : QString(),
                          finished ? 1 : 0, p.agent});
        }
    }

    // The projects at work on a day, one per site at most.
    std::vector<const Project *> activeOn(const QDate &d) const
    {
        std::vector<const Project *> out;
        for (const Project &p : projects_)
            if (p.start <= d && d <= p.end)
                out.push_back(&p);
        return out;
    }

    void writeDay(const QDate &d)
    {
        const std::vector<const Project *> active = activeOn(d);
        if (active.empty())
            return;
        // Own-company labour of the day, per project. A worker may go to a second site for part of
        // the day; now and then one is booked for more than eight hours.
        std::map<const Project *, std::vector<OwnRow>> own;
        std::map<const Project *, std::vector<SubRow>> sub;
        for (size_t i = 0; i < active.size(); ++i) {
            const Project *p = active[i];
            for (int w : p->crew) {
                if (!dice_.chance(0.85))
                    continue;
                const int type = (w + p->site) % int(OwnLaborTypes.size());
                if (active.size() > 1 && dice_.chance(0.03)) {
                    // Morning here, afternoon on another site.
                    static const double splits[][2] = {{4, 4}, {4, 5}, {5, 4}, {4, 4.5}, {3.5, 5}, {4, 3}};
                    const auto &sp = splits[dice_.below(6)];
                    const Project *other = active[(i + 1 + size_t(dice_.below(int(active.size()) - 1))) % active.size()];
                    own[p].push_back({w, sp[0], 0, 0, QTime(8, 0), QTime(8, 0).addSecs(int(sp[0] * 3600)), type});
                    own[other].push_back({w, sp[1], 0, 0, QTime(13, 0), QTime(13, 0).addSecs(int(sp[1] * 3600)), type});
                    continue;
                }
                double normal = 8, over = 0, night = 0;
                QTime end(17, 0);
                if (dice_.chance(0.05)) {
                    normal = 4;
                    end = QTime(12, 0);
                } else if (dice_.chance(0.004)) {
                    normal = 9 + dice_.below(2);  // entered without splitting off the overtime
                    end = QTime(18 + int(normal) - 9, 0);
                } else if (dice_.chance(0.15)) {
                    over = 1 + dice_.below(3) * 0.5;
                    end = QTime(17, 0).addSecs(int(over * 3600));
                    if (dice_.chance(0.05))
                        night = 2;
                }
                own[p].push_back({w, normal, over, night, QTime(8, 0), end, type});
            }
            for (int v : p->vendors) {
                const int workers = 1 + dice_.below(4);
                // Each vendor keeps a crew of its own on each site.
                const int base = d.dayOfYear() / 30 % 4;
                for (int k = 0; k < workers; ++k) {
                    const int worker = p->site * 8 + (base + k) % 8;
                    const int type = (v + k) % int(SubLaborTypes.size());
                    if (active.size() > 1 && dice_.chance(0.01)) {
                        const Project *other = active[(i + 1) % active.size()];
                        sub[p].push_back({v, worker, 4, 0, QTime(8, 0), QTime(12, 0), type});
                        sub[other].push_back({v, worker, 5, 0, QTime(13, 0), QTime(18, 0), type});
                        continue;
                    }
                    const int over = dice_.chance(0.1) ? 1 + dice_.below(2) : 0;
                    sub[p].push_back({v, worker, 8, over, QTime(8, 0), QTime(17 + over, 0), type});
                }
            }
        }
        for (const Project *p : active)
            writeReport(*p, d, own[p], sub[p]);
    }

    void writeReport(const Project &p, const QDate &d, const std::vector<OwnRow> &own, const std::vector<SubRow> &sub)
    {
        // The work moves on through the catalogue every few weeks.
        const int typeIndex = (p.workType + int(p.start.daysTo(d) / 25)) % int(std::size(WorkTypes));
        const WorkType &wt = WorkTypes[typeIndex];
        const QString saibetu = QString::fromUtf8(wt.saibetu);
        const QString tani = QString::fromUtf8(wt.tani);
        const double quantity = std::round(dice_.between(wt.low, wt.high) * 10) / 10;
        const bool overtime = dice_.chance(0.12);
        const QDate next = nextWorkingDay(d);
        // Memo lines without blanks or commas need no quoting in the stored comma text.
        const QStringList done = {dice_.pick(DailyLines), saibetu + QStringLiteral("　") + quantityText(quantity) + tani,
                                  dice_.pick(DailyLines)};
        const QStringList planned = {saibetu + QStringLiteral("　継続"), dice_.pick(DailyLines)};
        const QString author = dice_.chance(0.8) ? p.agent : personName(p.crew.front());
        const qint64 id = insertReturningId(db_, writer_.reportInsert(),
                     {p.number, d, author, dice_.pick(Weathers), done.join(QLatin1Char(',')), QTime(8, 0),
                      QTime(17, 0), overtime ? QVariant(QTime(17, 0)) : QVariant(QMetaType::fromType<QTime>()),
                      overtime ? QVariant(QTime(19, 0)) : QVariant(QMetaType::fromType<QTime>()), planned.join(QLatin1Char(',')), next,
                      overtime ? 1 : 0, QString::fromUtf8(wt.kousyu), QString::fromUtf8(wt.syubetu), saibetu,
                      quantity, tani},
                     QStringLiteral("NikkeiID"));
        ++summary_.reports;

        int romu = 1;
        for (const OwnRow &r : own) {
            writer_.run(writer_.own_, {id, p.number, d, OwnLaborTypes[r.laborType], personName(r.worker), romu++,
                                          r.normal, r.over, r.night, r.start, r.end});
            ++summary_.ownLabour;
        }
        romu = 1;
        for (const SubRow &r : sub) {
            writer_.run(writer_.sub_, {id, p.number, d, Trades[r.vendor % Trades.size()], Vendors[r.vendor],
                                          SubLaborTypes[r.laborType], subWorkerName(r.vendor, r.worker), romu++,
                                          r.normal, r.over, 0, r.start, r.end});
            ++summary_.subcontracted;
        }
        // The dice are rolled either way, so the rest of the data stays the same.
        const int qualified = dice_.below(3);
        for (int k = 0; k < qualified && options_.qualifiedAndMachinery; ++k) {
            const bool ours = k == 0 || sub.empty();
            const QString vendor = ours ? OwnCompany : Vendors[sub[size_t(k) % sub.size()].vendor];
            const QString name = ours ? p.agent : subWorkerName(sub[size_t(k) % sub.size()].vendor, sub[size_t(k) % sub.size()].worker);
            writer_.run(writer_.qual_, {id, p.number, d, vendor, k + 1,
                                           Qualifications[(p.site + k * 3) % Qualifications.size()], name});
            ++summary_.qualified;
        }
        const int machines = dice_.below(3);
        for (int k = 0; k < machines && options_.qualifiedAndMachinery; ++k) {
            writer_.run(writer_.machine_,
                         {id, p.number, d, MachineVendors[(p.site + k) % MachineVendors.size()],
                          Machines[(typeIndex + k) % Machines.size()], personName(700 + p.site * 2 + k), k + 1, 8.0,
                          0.0, 0.0, QTime(8, 0), QTime(17, 0)});
            ++summary_.machinery;
        }
    }

    QSqlDatabase db_;
    DemoOptions options_;
    std::function<void(int)> progress_;
    Dice dice_;
    Writer writer_;
    QDate first_;
    int ownWorkers_ = 0;
    std::vector<Project> projects_;
    DemoSummary summary_;
};

}  // namespace

DemoSummary createDemoDatabase(const DbSettings &settings, const DemoOptions &options,
                               const std::function<void(int percent)> &progress)
{
    if (!options.lastDay.isValid())
        throw DbError(QStringLiteral("サンプルデータの最終日が指定されていません。"));
    DataModule::createDatabase(settings);  // refuses an existing file

    const QString name = QStringLiteral("demo_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    DemoSummary summary;
    QString failure;
    {
        DataModule module(settings, name);
        try {
            module.open();
            QSqlDatabase db = module.db();
            Transaction tx(db);
            summary = Generator(db, options, progress).run();
            tx.commit();
            // A database that arrives full gets its statistics at once.
            updateStatistics(db);
        } catch (const DbError &e) {
            failure = e.text();
        }
    }
    if (!failure.isEmpty()) {
        // No half-filled database is left behind.
        QFile::remove(settings.path);
        throw DbError(failure);
    }
    return summary;
}
