/*
 * Turns the engine's result codes into failure kinds and each kind into words for the user.
 * failureFromEngineCode picks the kind, failureExplanation gives its Japanese sentences, and
 * explainedText puts that explanation above the engine's own text.
 */
#include "db/db_failure.h"

namespace {
// Primary result codes of the engine (sqlite3.h); the low byte of an extended code.
enum : int {
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    // The file was deleted or moved while open (SQLITE_READONLY_DBMOVED): the engine then
    // refuses to write, and a reader would otherwise be told the file is read-only.
    ReadOnlyDbMoved = 8 | (4 << 8),
    IoError = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADb = 26,
};
}  // namespace

DbFailure failureFromEngineCode(int code)
{
    // The moved-file code is compared whole before masking: its low byte alone is ReadOnly, so it
    // would otherwise be reported as a read-only file.
    if (code == ReadOnlyDbMoved)
        return DbFailure::FileGone;
    // An extended code keeps its primary code in the low byte, so 261 & 0xff = 5 (Busy) gives
    // Locked, just as a plain 5 does.
    switch (code & 0xff) {
    case Busy:
    case Locked:
        return DbFailure::Locked;
    case ReadOnly:
        return DbFailure::ReadOnly;
    case Full:
        return DbFailure::DiskFull;
    case Corrupt:
        return DbFailure::Damaged;
    case NotADb:
        return DbFailure::WrongKeyOrNotDb;
    default:
        return DbFailure::Other;
    }
}

QString failureExplanation(DbFailure kind)
{
    switch (kind) {
    case DbFailure::Other:
        // Other has no explanation of its own; it leaves the switch and gets the empty text at the
        // end.
        break;
    case DbFailure::Locked:
        return QStringLiteral("別のパソコン、または別に起動した工事日報管理がデータベースに書き込み中です。"
                              "しばらく待ってから、もう一度お試しください。");
    case DbFailure::ReadOnly:
        return QStringLiteral("データベースファイル、またはそのフォルダが読み取り専用のため、書き込めません。"
                              "ファイルとフォルダに書き込みの権限があるか確認してください。");
    case DbFailure::DiskFull:
        return QStringLiteral("ディスクの空き容量が足りないため、データベースに書き込めません。"
                              "空き容量を増やしてから、もう一度お試しください。");
    case DbFailure::Damaged:
        return QStringLiteral("データベースファイルが壊れています（途中で切れているか、内容が正しくありません）。"
                              "バックアップから復元してください。");
    case DbFailure::WrongKeyOrNotDb:
        return QStringLiteral("データベースを開けません。パスワードが違うか、データベースファイルではありません。");
    case DbFailure::NotProgramDatabase:
        return QStringLiteral("このファイルは工事日報管理のデータベースではありません（必要な表がありません）。");
    case DbFailure::EmptyFile:
        return QStringLiteral("データベースファイルが空です（0 バイト）。バックアップから復元してください。");
    case DbFailure::FileGone:
        return QStringLiteral(
            "データベースファイルが、工事日報管理の動作中に削除、移動、または別のファイルに置き換えられたため、"
            "書き込めません。何も書き込んでいません。");
    case DbFailure::ConnectionLost:
        return QStringLiteral("データベースサーバーとの接続が切れました（サーバーの再起動、ネットワークの切断、"
                              "長い時間操作がなかったことなどによります）。");
    }
    return QString();
}

QString explainedText(DbFailure kind, const QString &engineText)
{
    const QString explanation = failureExplanation(kind);
    // For Other the engine's text is shown alone, with no detail line.
    if (explanation.isEmpty())
        return engineText;
    // Without engine text the explanation stands alone, so no empty detail line is added.
    if (engineText.isEmpty())
        return explanation;
    return explanation + QStringLiteral("\n詳細: ") + engineText;
}
