/*
 * Reads the command line in three separate passes over argv, which share no state and each start
 * after the program's name. The first answers the information options, the second refuses leftover
 * options, and the third collects names. A returned status means the program should exit with it;
 * an empty optional means carry on. The passes agree that "--" ends the options.
 */
#include "window/CommandLine.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/PhotographFormat.h"
#include "platform/ProgramVersion.h"
#include "processing/ResizeJob.h"

namespace kzm {
namespace {

void PrintUsage(std::FILE* stream) {
    const std::string height = std::to_string(kTargetHeight);
    // The arguments follow the order of the three %s: the height twice, then the extension list.
    std::fprintf(stream,
                 "Usage: kzmresize [PHOTO|FOLDER]...\n"
                 "Opens the Kelzamor Photograph Resizer window. Its Resize writes a copy of each\n"
                 "listed photograph taller than %s pixels, exactly %s pixels high, beside it as\n"
                 "the JPEG file NAME_kzm.jpg (NAME: the file name up to its first '.').\n"
                 "\n"
                 "The window starts with the photographs named here listed, in the order given, with\n"
                 "their full paths: each PHOTO (a photograph by its name or its first bytes), and\n"
                 "each FOLDER's photographs (%s, any case;\n"
                 "not those in its subfolders, nor copies named *_kzm.jpg) in name order with\n"
                 "numbers by value (IMG_2 before IMG_10). Other files and names of nothing are\n"
                 "passed over.\n"
                 "\n"
                 "  -h, --help     show this text and exit\n"
                 "      --version  show the version and exit\n"
                 "  --             the arguments after it are names, even those beginning with '-'\n"
                 "\n"
                 "Qt's own options, such as -platform NAME, are understood too.\n",
                 height.c_str(), height.c_str(), PhotographExtensionList().c_str());
}

}  // namespace

// The first match wins, so "--version --help" prints only the version. Other options are passed
// over without complaint, because the toolkit's own may still be in argv at this point.
std::optional<int> AnswerInformationOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("kzmresize %s\n", kProgramVersion);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RefuseUnknownOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Stopping here lets "-- -v" through as a name, while "-v" before the "--" is refused.
        if (argument == "--") break;
        // "-" alone is a name, as for kzmresize-batch.
        if (argument.size() < 2 || argument.front() != '-') continue;
        std::fprintf(stderr, "kzmresize: unknown option %s\n", argv[i]);
        PrintUsage(stderr);
        return 2;
    }
    return std::nullopt;
}

// Does not check for options itself, so RefuseUnknownOptions has to run first or "-v" would be
// listed as a name.
std::vector<std::string> PhotographArguments(int argc, char** argv) {
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Only the first "--" is dropped: "-- --help -- a" gives the names "--help", "--" and "a".
        if (argument == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        names.emplace_back(argument);
    }
    return names;
}

}  // namespace kzm
