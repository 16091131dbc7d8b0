// Pasting arbitrary clipboard text into a labour grid: the text goes through the clipboard and the
// grid's paste routine exactly as Ctrl+V sends it, on Qt's offscreen platform.
#include "common/grid_routines.h"
#include "common/str_col_grid.h"

#include <QApplication>
#include <QClipboard>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
QApplication *application()
{
    static int argc = 1;
    static char name[] = "fuzz_paste_text";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return app.get();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    if (size > 64 * 1024)
        return 0;  // a clipboard of rows typed by people, not megabytes
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TStrColGrid grid;
    grid.setColCount(6);
    grid.setRowCount(3);
    grid.setRow(1);
    QGuiApplication::clipboard()->setText(text);
    PasteFromClipboardToStringGrid(&grid, 1, 1, {5});
    return 0;
}
