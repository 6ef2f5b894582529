// Entry of the window tests: one QApplication for the whole test program, made
// after the locale is fixed (the application takes the locale it finds).
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestLocale.h"
#include "uUserBase.h"

int main(int argc, char **argv)
{
    if (!PinTestLocale())
        return TestSkippedExitCode;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // A main window made by a test keeps its user database apart from the
    // program's and from other test programs running at the same time.
    QTemporaryDir data;
    SetUserDataDir(data.path().toStdString() + "/data/");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
