// The whole job with real photographs: Find them in the dialog, Resize, and compare the copies
// with what the batch tool writes for the same files.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>

#include "HeifFixtures.h"
#include "MainWindowFixture.h"
#include "PictureFixtures.h"
#include "WindowTestSupport.h"
#include "platform/CopyName.h"
#include "platform/FileSystem.h"
#include "processing/ResizeJob.h"
#include "robustness/BrokenFixtures.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

// Copies the shared photographs into two folders, resizes one set through the window's own dialog
// and buttons and the other with the batch tool, then compares the results name by name.
TEST_F(MainWindowTest, RealPhotographsFoundAndResizedMatchTheBatchToolByteForByte) {
    const std::string photos = SharedPhotosDir();
    if (photos.empty()) GTEST_SKIP() << "no shared photographs beside the project";
    // The working directory belongs to the whole process, so the change made below must not reach
    // later tests.
    WorkingDirectoryGuard keepDirectory;
    TempDir window, batch;
    QStringList typed;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(photos)) {
        // The comparison is case-sensitive: a file ending in ".JPG" is left out of both folders.
        if (entry.path().extension() != ".jpg") continue;
        const std::string name = entry.path().filename().string();
        names.push_back(name);
        // The file dialog takes several names in one line when each is in double quotes; the
        // quotes also keep a name with spaces whole.
        typed << QStringLiteral("\"%1\"").arg(QString::fromStdString(name));
        std::filesystem::copy_file(entry.path(), window.File(name));
        std::filesystem::copy_file(entry.path(), batch.File(name));
    }
    ASSERT_FALSE(names.empty());
    // The names typed in the dialog carry no folder, so they depend on the directory the program
    // is in.
    ASSERT_TRUE(SetCurrentDir(window.Path().string()));

    BoxSeen closing;
    {
        ModalScript script;
        script.Then([&](QWidget* dialog) { ChooseInFileDialog(dialog, typed.join(QLatin1Char(' '))); });
        Click(form->Image2);
        // The step for the closing box is added only after Find's dialog has been answered, so
        // each step meets the window meant for it.
        script.Then(ReadBoxAndPressOk(closing));
        Click(form->Image3);
    }
    // One line for each name shows that the dialog took the whole typed line, not just its first
    // photograph.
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
        // Compared inside EXPECT_TRUE, so a mismatch does not print two whole files.
        EXPECT_TRUE(ReadFileBytes(window.File(output)) == ReadFileBytes(batch.File(output)));
        // Checked against the shared folder, the source of the copy, since the window worked on
        // the copy itself.
        EXPECT_TRUE(ReadFileBytes(window.File(name)) == ReadFileBytes(photos + "/" + name));  // original untouched
    }
}

// The window and the batch tool take every photograph down the same road: the copies of an upright,
// a sideways (EXIF orientation 6), a mirrored and a gray JPEG photograph and of a HEIC one are the
// same files, byte for byte, with several readers making them ahead and with one.
TEST_F(MainWindowTest, EveryKindOfPhotographGivesTheBatchToolsCopy) {
    TempDir window, batch;
    // One encoding serves three of the photographs, so upright, sideways and mirrored differ only
    // in the EXIF segment added.
    const std::vector<uint8_t> colour = EncodeJpeg(MakeTestPicture(900, 700), 90);
    fixtures::THeifOptions turned;
    turned.orientation = 6;
    turned.fast = true;
    // All are higher than 400 pixels whichever way they are turned (the phone picture is 480 or
    // 640), so a copy 400 high has really been reduced.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } photographs[] = {
        {"upright.jpg", colour},
        {"sideways.jpg", WithSegment(colour, ExifSegment(6, false))},
        {"mirrored.jpg", WithSegment(colour, ExifSegment(2, true))},
        {"gray.jpg", EncodeWithLibjpeg({.width = 500, .height = 820, .colour = TJpegColour::Gray})},
        {"phone.HEIC", fixtures::EncodeHeif(fixtures::TestPixels(640, 480, false), 640, 480, false, turned)},
    };
    std::vector<std::string> paths, names;
    for (const auto& photograph : photographs) {
        WriteFileBytes(window.File(photograph.name), photograph.bytes);
        WriteFileBytes(batch.File(photograph.name), photograph.bytes);
        paths.push_back(window.File(photograph.name));
        names.push_back(photograph.name);
    }
    // Run once, before the loop: its copies are the reference for both reader counts. Full paths
    // are passed, so the working directory plays no part here.
    std::string command = "'" + std::string(KZM_BATCH_TOOL) + "' -j 1";
    for (const auto& name : names) command += " '" + batch.File(name) + "'";
    ASSERT_EQ(RunShell(command + " > /dev/null"), 0);

    for (const unsigned readers : {3u, 1u}) {
        SCOPED_TRACE(readers);
        // A new form each time starts with an empty list, and the reader count is set before its
        // batch begins.
        TForm1 fresh;
        fresh.ResizeThreads = readers;
        fresh.AddPhotographs(paths);
        ASSERT_EQ(fresh.Memo1->Lines().Count(), int(paths.size()));
        BoxSeen closing;
        {
            ModalScript script;
            script.Then(ReadBoxAndPressOk(closing));
            // This form is never shown, so the handler is called directly instead of through a
            // click on the picture.
            fresh.Button2Click(nullptr);
        }
        EXPECT_EQ(closing.text, QStringLiteral("Resizing complete"));
        for (const auto& name : names) {
            const std::string output = OutputFileName(name);
            SCOPED_TRACE(output);
            EXPECT_EQ(JpegHeight(window.File(output)), 400);
            EXPECT_TRUE(ReadFileBytes(window.File(output)) == ReadFileBytes(batch.File(output)));
        }
        // Without this the second round could pass on copies left by the first, even if it wrote
        // none.
        for (const auto& name : names) std::filesystem::remove(window.File(OutputFileName(name)));
    }
}

}  // namespace
}  // namespace kzm::test
