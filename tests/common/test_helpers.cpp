// The pure helpers: the comma-text form of the memos, reading and writing numbers, month ends,
// the mandatory-field test and era dates.
#include "common/comma_text.h"
#include "common/date_helpers.h"
#include "common/era_date.h"
#include "common/number_text.h"
#include "common/window_helpers.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

namespace {

// ---- comma text ---------------------------------------------------------------------------

TEST(CommaText, WritesLinesAsStored)
{
    // Each case pairs memo lines with the exact stored text. An empty list is stored as empty
    // text, while a single empty line must be written as two quotes so that it reads back as one
    // line. An empty item next to others is left bare, as in "a," and ",".
    struct Case { QStringList lines; QString text; };
    const Case cases[] = {
        {{}, QString()},
        {{QString()}, QStringLiteral("\"\"")},
        {{QStringLiteral("足場組立"), QStringLiteral("資材 搬入")}, QStringLiteral("足場組立,\"資材 搬入\"")},
        {{QStringLiteral("a,b")}, QStringLiteral("\"a,b\"")},
        {{QStringLiteral("say \"hi\"")}, QStringLiteral("\"say \"\"hi\"\"\"")},
        {{QStringLiteral("tab\there")}, QStringLiteral("\"tab\there\"")},
        {{QStringLiteral("a"), QString()}, QStringLiteral("a,")},
        {{QString(), QString()}, QStringLiteral(",")},
        {{QStringLiteral("全角　空白")}, QStringLiteral("全角　空白")},  // ideographic space is ordinary
        {{QStringLiteral("x\x7fy")}, QStringLiteral("x\x7fy")},         // only codes 0 to 32 quote
    };
    // The stored text is streamed into the failure message so that a failing case can be told
    // apart from the others.
    for (const Case &c : cases)
        EXPECT_EQ(linesToCommaText(c.lines), c.text) << c.text.toStdString();
}

// Reading is looser than writing: it accepts text the writer never produces, such as unquoted
// blanks, stray quotes and trailing whitespace.
TEST(CommaText, ReadsStoredText)
{
    struct Case { QString text; QStringList lines; };
    // In the last case, a quote inside an unquoted item stays an ordinary character and does not
    // open a quoted item.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("\"\""), {QString()}},
        {QStringLiteral("足場組立,\"資材 搬入\""), {QStringLiteral("足場組立"), QStringLiteral("資材 搬入")}},
        // Unquoted blanks separate items; blanks and control characters around items are skipped.
        {QStringLiteral("資材 搬入"), {QStringLiteral("資材"), QStringLiteral("搬入")}},
        {QStringLiteral("  a ,\t b\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("全角　空白"), {QStringLiteral("全角　空白")}},
        // A trailing comma adds one empty line; a comma followed by blanks does not.
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a, "), {QStringLiteral("a")}},
        {QStringLiteral(","), {QString(), QString()}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        // Doubled quotes, text glued to a closing quote, an unclosed quote.
        {QStringLiteral("\"say \"\"hi\"\"\""), {QStringLiteral("say \"hi\"")}},
        {QStringLiteral("\"ab\"cd"), {QStringLiteral("ab"), QStringLiteral("cd")}},
        {QStringLiteral("\"open, end"), {QStringLiteral("open, end")}},
        {QStringLiteral("a\"b"), {QStringLiteral("a\"b")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commaTextToLines(c.text), c.lines) << c.text.toStdString();
}

TEST(CommaText, KeptQuirkANulEndsTheStoredText)
{
    // The rest is lost (without the rule a NUL would stop every item in front of it).
    EXPECT_EQ(commaTextToLines(QStringLiteral("a,b") + QChar(0) + QStringLiteral("c")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A NUL in the first place gives an empty list, the same as for empty text, and not one empty
    // line.
    EXPECT_EQ(commaTextToLines(QChar(0) + QStringLiteral("x")), QStringList());
}

// Reading skips blanks and control characters around unquoted items, so writing must quote any
// item that starts or ends with them. These cases check that every such line survives a write
// followed by a read.
TEST(CommaText, RoundTripsMemoLines)
{
    // The empty list, one empty line and two empty lines each have a different stored form and
    // must stay distinct.
    const QList<QStringList> memos = {
        {},
        {QString()},
        {QString(), QString()},
        {QStringLiteral("足場組立"), QStringLiteral("資材 搬入")},
        {QStringLiteral(" leading"), QStringLiteral("trailing "), QStringLiteral("\"")},
        {QStringLiteral("1,234"), QString(), QStringLiteral("end")},
        {QString(), QStringLiteral("after blank")},
        {QStringLiteral("a\tb"), QStringLiteral("c\u0001d"), QStringLiteral("\"\"")},
        {QStringLiteral("全角　空白"), QStringLiteral("ｶﾀｶﾅ")},
    };
    for (const QStringList &lines : memos)
        EXPECT_EQ(commaTextToLines(linesToCommaText(lines)), lines) << lines.join(u'|').toStdString();
}

// ---- numbers ------------------------------------------------------------------------------

TEST(VarToExtended, ReadsTheLeadingNumber)
{
    // The leading number is read after skipping whitespace, and commas inside it are dropped. For
    // example, "1,234.5" gives 1234.5 and "1,,2" gives 12. Text that yields no readable number, or
    // a number beyond the range of double such as 1e999, gives 0 and does not fail.
    struct Case { const char *text; double value; };
    const Case cases[] = {
        {"8.00", 8}, {"1,234.5", 1234.5}, {"7.5h", 7.5}, {" 12", 12}, {"12-3", 12},
        {"1e3", 1000}, {"-", 0}, {".5", 0}, {"abc", 0}, {"1.2.3", 0},
        {"", 0}, {"   ", 0}, {"\t\r\n-2.5", -2.5}, {"+4", 4}, {"+", 0}, {"+-1", 0},
        {"1.5e3.2", 1500},     // a full stop after stop and exponent ends the number
        {"1e3e4", 1000},       // so does a second exponent letter
        {"2.5E-1", 0.25},      // a sign right after the exponent belongs to it
        {"1e", 0}, {"1e+", 0}, // unreadable exponents
        {"1,,2", 12}, {"8 hours", 8}, {"1.", 1}, {"-.5", -0.5},
        {"１２", 0},           // full-width digits are not numbers here
        {"1e999", 0},          // out of range
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(VarToExtended(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Only exact halves go to the even neighbour: 8.5 gives 8, 9.5 gives 10 and -2.5 gives -2. Any
// other fraction rounds to the nearest integer, so 7.25 gives 7 and -2.6 gives -3.
TEST(Numbers, RoundHalfEven)
{
    struct Case { double v; long long r; };
    const Case cases[] = {
        {8.5, 8}, {9.5, 10}, {8.6, 9}, {8.4, 8}, {0.5, 0}, {1.5, 2}, {7.25, 7}, {7, 7},
        {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {-2.6, -3}, {-2.4, -2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundHalfEven(c.v), c.r) << c.v;
}

// The result has two decimals and comma groups of three. Halves round up in the decimal reading:
// 0.125 gives "0.13", and 1.005 gives "1.01" even though the double nearest 1.005 lies just below
// it. A carry can open a new group, as 999.999 becomes "1,000.00". A value that rounds to zero
// loses its minus sign.
TEST(Numbers, FormatHours)
{
    struct Case { double v; const char *text; };
    const Case cases[] = {
        {1234.5, "1,234.50"}, {-3, "-3.00"}, {0, "0.00"}, {8, "8.00"}, {1.5, "1.50"},
        {999.999, "1,000.00"}, {1234567.891, "1,234,567.89"}, {0.005, "0.01"}, {0.004, "0.00"},
        {1.005, "1.01"}, {0.125, "0.13"}, {-0.001, "0.00"}, {-1234.5, "-1,234.50"}, {100, "100.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatHours(c.v), QString::fromUtf8(c.text)) << c.v;
}

// The shortest decimal is written, with no trailing zeros and no decimal point for whole values.
// Negative zero is written as "0".
TEST(Numbers, PlainNumber)
{
    EXPECT_EQ(plainNumber(8), u"8");
    EXPECT_EQ(plainNumber(7.5), u"7.5");
    EXPECT_EQ(plainNumber(0.25), u"0.25");
    EXPECT_EQ(plainNumber(-0.0), u"0");
    EXPECT_EQ(plainNumber(16.1 + 0.2), u"16.3");  // no binary noise
    EXPECT_EQ(plainNumber(-3), u"-3");
}

// ---- dates --------------------------------------------------------------------------------

TEST(LastDay, GivesTheMonthEndAtMidnight)
{
    // Only the year and month of the input count. The result is the last day of that month at
    // 00:00, whatever the time of day. 2100 is not a leap year, because it is divisible by 100 but
    // not by 400, so its February ends on the 28th.
    struct Case { QDateTime in; QDate out; };
    const Case cases[] = {
        {QDateTime(QDate(2024, 2, 10), QTime(0, 0)), QDate(2024, 2, 29)},
        {QDateTime(QDate(2023, 12, 31), QTime(0, 0)), QDate(2023, 12, 31)},
        {QDateTime(QDate(2023, 2, 28), QTime(15, 30)), QDate(2023, 2, 28)},
        {QDateTime(QDate(2100, 2, 1), QTime(23, 59)), QDate(2100, 2, 28)},
        {QDateTime(QDate(2024, 4, 30), QTime(0, 0)), QDate(2024, 4, 30)},
        {QDateTime(QDate(9999, 12, 1), QTime(0, 0)), QDate(9999, 12, 31)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Last_Day(c.in), QDateTime(c.out, QTime(0, 0))) << c.in.toString().toStdString();
}

TEST(LastDay, ReportsADateThatCannotBeBuilt)
{
    ScriptedPrompter prompter;
    // A default-constructed QDateTime is invalid.
    const QDateTime bad;
    EXPECT_FALSE(Last_Day(bad));
    // A window tells the user and keeps the day it had.
    EXPECT_EQ(lastDayOfMonthTold(bad, prompter), bad.date());
    // Exactly one message is expected, and this is its text.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("日付が変換できません")});
    // Clearing the prompter makes the next check see only what the valid call produces.
    prompter.clear();
    EXPECT_EQ(lastDayOfMonthTold(QDateTime(QDate(2024, 2, 10), QTime(9, 0)), prompter), QDate(2024, 2, 29));
    // A date that can be built leaves no text at all.
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// Nothing is trimmed: a half-width or an ideographic space counts as filled.
TEST(RegistrationCheckFlg, OnlyTheEmptyTextFails)
{
    EXPECT_FALSE(RegistrationCheckFlg(QString()));
    EXPECT_FALSE(RegistrationCheckFlg(QStringLiteral("")));
    EXPECT_TRUE(RegistrationCheckFlg(QStringLiteral(" ")));
    EXPECT_TRUE(RegistrationCheckFlg(QStringLiteral("　")));
    EXPECT_TRUE(RegistrationCheckFlg(QStringLiteral("A-01")));
}

// The era year is the Gregorian year minus the era's first year plus one, so 2024 is 令和6. The
// first year is written as 1. The month and day carry no zero padding, and the weekday follows in
// parentheses. The cases sit on both sides of the Heisei and Reiwa boundaries.
TEST(EraDate, WritesEraYearMonthDayAndWeekday)
{
    struct Case { QDate date; const char *text; };
    const Case cases[] = {
        {QDate(2024, 9, 5), "令和6年 9月 5日(木)"},
        {QDate(2019, 5, 1), "令和1年 5月 1日(水)"},
        {QDate(2019, 4, 30), "平成31年 4月 30日(火)"},
        {QDate(1989, 1, 8), "平成1年 1月 8日(日)"},
        {QDate(1989, 1, 7), "昭和64年 1月 7日(土)"},
        {QDate(2025, 12, 31), "令和7年 12月 31日(水)"},
        {QDate(1926, 12, 25), "昭和1年 12月 25日(土)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(japaneseEraDate(c.date), QString::fromUtf8(c.text)) << c.text;
    // An invalid date gives an empty string.
    EXPECT_EQ(japaneseEraDate(QDate()), QString());
}

} // namespace
