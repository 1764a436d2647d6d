// The window tests run in one process with one application object, made as the program makes
// it. Without a display they use the toolkit's offscreen platform.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "window/Application.h"
#include "window/ProgramIdentity.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    kzm::TApplication application(argc, argv);
    application.SetTitle(QString::fromLatin1(kzm::kProgramTitle));
    return RUN_ALL_TESTS();
}
