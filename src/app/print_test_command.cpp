#include "app/print_test_command.h"

#include "common/clock.h"
#include "common/era_date.h"
#include "printing/layout.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
void say(std::FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}
}  // namespace

int printTestOption(const QStringList &arguments)
{
    using namespace printing;
    if (arguments.size() != 1) {
        say(stderr, QStringLiteral("使い方: sitelog --print-test ファイル.pdf\n"));
        return 2;
    }
    const QString path = arguments.at(0);
    if (QFileInfo::exists(path)) {
        say(stderr, QStringLiteral("ファイルはすでにあります。上書きしません: %1\n").arg(QDir::toNativeSeparators(path)));
        return 1;
    }

    ReportLayout layout;
    const double width = layout.bandWidth();
    const CellFont title{Face::Title, 18, true};
    const CellFont gothic{Face::Gothic, 11, false};
    const CellFont mincho{Face::Mincho, 11, false};
    layout.title.height = 16;
    layout.title.cells.append(Cell{QRectF(0, 0, width, 12), QStringLiteral("印刷テスト　工事日報"), title,
                                   HAlign::Center, true, false, false});
    ListSection lines;
    const QString date = japaneseEraDate(Clock::today());
    const QList<std::pair<QString, CellFont>> samples = {
        {QStringLiteral("ゴシック: 工事日報　日報 月 木 山田 太郎　～　0123456789 ABC"), gothic},
        {QStringLiteral("明朝: 工事日報　日報 月 木 山田 太郎　～　0123456789 ABC"), mincho},
        {QStringLiteral("和暦の日付: ") + date, gothic},
    };
    for (const auto &[text, font] : samples) {
        Band row;
        row.height = 10;
        row.cells.append(Cell{QRectF(0, 0, width, 10), text, font, HAlign::Left, true, true, false});
        lines.rows.append(row);
    }
    layout.lists.append(lines);
    layout.pageFooter.height = 8;
    layout.pageFooter.cells.append(Cell{QRectF(0, 0, width, 8), PageNumberField + QStringLiteral("/") + PageCountField,
                                        gothic, HAlign::Center, true, false, false});

    QString error;
    if (!writePdf(paginate(layout), path, QStringLiteral("印刷テスト"), &error)) {
        say(stderr, QStringLiteral("PDF を書き出せませんでした: %1\n%2\n").arg(QDir::toNativeSeparators(path), error));
        return 1;
    }
    say(stdout, QStringLiteral("PDF を書き出しました: %1\n印刷の書体: %2 / %3\n")
                    .arg(QDir::toNativeSeparators(path), fontFamily(Face::Gothic), fontFamily(Face::Mincho)));
    return 0;
}
