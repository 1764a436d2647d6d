// The real program's command line: the photographs it lists at start-up, seen through the list
// probe plugin under the offscreen platform, and --help and --version answered without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace kzm::test {
namespace {

// Runs the window program in folder with the arguments (already quoted for the shell) and
// returns what it printed; the probe closes the window once it has been shown.
std::string StartWindow(const TempDir& folder, const std::string& arguments, int* status) {
    return RunShellOutput("cd '" + folder.Path().string() + "' && QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH='" +
                              KZM_PROBE_PLUGIN_PATH + "' QT_QPA_GENERIC_PLUGINS=kzmlistprobe timeout 60 '" +
                              KZM_WINDOW_PROGRAM + "' " + arguments + " 2>/dev/null",
                          status);
}

TEST(WindowCommandLine, NamedPhotographsAreListedBeforeTheWindowShows) {
    TempDir folder;
    std::filesystem::create_directories(folder.Path() / "album");
    std::filesystem::create_directories(folder.Path() / "--help");
    WriteTestJpeg(folder.File("b.jpg"), 8, 8);
    WriteTestJpeg(folder.File("a.JPEG"), 8, 8);
    WriteTestJpeg(folder.File("album/IMG_10.jpg"), 8, 8);
    WriteTestJpeg(folder.File("album/IMG_2.jpg"), 8, 8);
    WriteFileBytes(folder.File("notes.txt"), {'h', 'i'});
    WriteFileBytes(folder.File("album/notes.txt"), {'h', 'i'});

    int status = -1;
    const std::string out = StartWindow(
        folder, "b.jpg missing.jpg notes.txt album ./a.JPEG album/../b.jpg '" + folder.File("a.JPEG") + "' -- --help", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "listed: " + folder.File("b.jpg") + "\n" +            //
                       "listed: " + folder.File("album/IMG_2.jpg") + "\n" +   // a folder in natural order
                       "listed: " + folder.File("album/IMG_10.jpg") + "\n" +  //
                       "listed: " + folder.File("a.JPEG") + "\n" +            // relative, made absolute
                       "listed: " + folder.File("b.jpg") + "\n" +             //
                       "listed: " + folder.File("a.JPEG") + "\n" +            // absolute
                       "shown\n");                                            // the "--help" folder is empty

    // Without arguments the list starts empty.
    EXPECT_EQ(StartWindow(folder, "", &status), "shown\n");
    EXPECT_EQ(status, 0);
}

TEST(WindowCommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(option);
        int status = -1;
        // With the real window system asked for and no display, starting the window would fail.
        const std::string out = RunShellOutput(std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '") +
                                                   KZM_WINDOW_PROGRAM + "' " + option + " photo.jpg 2>&1",
                                               &status);
        EXPECT_EQ(status, 0) << out;
        if (std::string(option) == "--version")
            EXPECT_EQ(out, std::string("kzmresize ") + KZM_VERSION + "\n");
        else
            EXPECT_EQ(out.rfind("Usage: kzmresize [PHOTO|FOLDER]...\n", 0), 0u) << out;
    }
}

TEST(WindowCommandLine, AnUnknownOptionIsRefusedWithTheUsage) {
    TempDir folder;
    WriteTestJpeg(folder.File("a.jpg"), 8, 8);
    for (const char* arguments : {"--bogus", "-v a.jpg", "a.jpg --no-such-option"}) {
        SCOPED_TRACE(arguments);
        int status = -1;
        const std::string out = RunShellOutput("cd '" + folder.Path().string() + "' && QT_QPA_PLATFORM=offscreen timeout 60 '" +
                                                   KZM_WINDOW_PROGRAM + "' " + arguments + " 2>&1 >/dev/null",
                                               &status);
        EXPECT_EQ(status, 2);
        const std::string option = std::string(arguments).find("--no") != std::string::npos ? "--no-such-option"
                                   : arguments[1] == 'v'                                    ? "-v"
                                                                                            : "--bogus";
        // (Qt may warn first, about the runtime folder for instance.)
        EXPECT_NE(out.find("kzmresize: unknown option " + option + "\nUsage: kzmresize [PHOTO|FOLDER]...\n"), std::string::npos)
            << out;
    }
    // After "--" they are names; Qt's own options are Qt's.
    int status = -1;
    const std::string out =
        StartWindow(folder, "-platform offscreen -- --bogus -v a.jpg", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "listed: " + folder.File("a.jpg") + "\nshown\n");
}

}  // namespace
}  // namespace kzm::test
