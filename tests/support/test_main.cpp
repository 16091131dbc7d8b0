// Entry point of every test program: a QApplication on the offscreen platform with the Japanese
// font the program uses and the program's own files (print fonts) found, then GoogleTest.
#include "db/program_paths.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The test programs live apart from the program: its fonts and pictures are in the build's bin.
    ProgramPaths::addResourceRoot(QStringLiteral(SITELOG_TEST_PROGRAM_DIR));
    QApplication::setFont(QFont(QStringLiteral("IPAexGothic"), 10));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
