// The whole job with real photographs: Find them in the dialog, Resize, and compare the copies
// with what the batch tool writes for the same files.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "platform/CopyName.h"
#include "platform/FileSystem.h"
#include "processing/ResizeJob.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

TEST_F(MainWindowTest, RealPhotographsFoundAndResizedMatchTheBatchToolByteForByte) {
    const std::string photos = SharedPhotosDir();
    if (photos.empty()) GTEST_SKIP() << "no shared photographs beside the project";
    WorkingDirectoryGuard keepDirectory;
    TempDir window, batch;
    QStringList typed;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(photos)) {
        if (entry.path().extension() != ".jpg") continue;
        const std::string name = entry.path().filename().string();
        names.push_back(name);
        typed << QStringLiteral("\"%1\"").arg(QString::fromStdString(name));
        std::filesystem::copy_file(entry.path(), window.File(name));
        std::filesystem::copy_file(entry.path(), batch.File(name));
    }
    ASSERT_FALSE(names.empty());
    ASSERT_TRUE(SetCurrentDir(window.Path().string()));

    BoxSeen closing;
    {
        ModalScript script;
        script.Then([&](QWidget* dialog) { ChooseInFileDialog(dialog, typed.join(QLatin1Char(' '))); });
        Click(form->Image2);
        script.Then(ReadBoxAndPressOk(closing));
        Click(form->Image3);
    }
    EXPECT_EQ(form->Memo1->Lines().Count(), int(names.size()));
    EXPECT_EQ(closing.text, QStringLiteral("Resizing complete"));

    std::string command = std::string("cd '") + batch.Path().string() + "' && '" + KZM_BATCH_TOOL + "'";
    for (const auto& name : names) command += " '" + name + "'";
    ASSERT_EQ(RunShell(command + " > /dev/null"), 0);

    for (const auto& name : names) {
        const std::string output = OutputFileName(name);
        SCOPED_TRACE(output);
        ASSERT_TRUE(std::filesystem::exists(window.File(output)));
        EXPECT_EQ(JpegHeight(window.File(output)), 400);
        EXPECT_TRUE(ReadFileBytes(window.File(output)) == ReadFileBytes(batch.File(output)));
        EXPECT_TRUE(ReadFileBytes(window.File(name)) == ReadFileBytes(photos + "/" + name));  // original untouched
    }
}

}  // namespace
}  // namespace kzm::test
