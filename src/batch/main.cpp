// kzmresize-batch: the resize job from the shell, for scripts and for checking the window's work.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "processing/JpegImage.h"
#include "processing/ResizeJob.h"

namespace {

constexpr int kTargetHeight = 400;

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: kzmresize-batch PHOTO...\n"
                 "Writes a copy of each JPEG photograph taller than %d pixels, exactly %d pixels\n"
                 "high, beside it as NAME_kzm.jpg (NAME: the file name up to its first '.').\n"
                 "Prints one line per photograph. Exit status: 0 when nothing failed, 1 when a\n"
                 "photograph could not be written, 2 for a usage error.\n",
                 kTargetHeight, kTargetHeight);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> photos;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            PrintUsage(stdout);
            return 0;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "kzmresize-batch: unknown option %s\n", arg.c_str());
            PrintUsage(stderr);
            return 2;
        }
        photos.push_back(arg);
    }
    if (photos.empty()) {
        PrintUsage(stderr);
        return 2;
    }

    kzm::InitializeJpegCodec(0);
    bool failed = false;
    for (const auto& photo : photos) {
        const std::string path = kzm::ExpandFileName(photo);
        try {
            const kzm::TResizeResult result = kzm::ResizePhotograph(path, kTargetHeight);
            switch (result.outcome) {
                case kzm::TResizeOutcome::Written:
                    std::printf("%s: written %s\n", path.c_str(), result.outputPath.c_str());
                    break;
                case kzm::TResizeOutcome::NotTaller:
                    std::printf("%s: passed over (not taller than %d pixels)\n", path.c_str(), kTargetHeight);
                    break;
                case kzm::TResizeOutcome::Unreadable:
                    std::printf("%s: passed over (cannot be read)\n", path.c_str());
                    break;
                case kzm::TResizeOutcome::NoDirectory:
                    std::printf("%s: passed over (its folder cannot be made)\n", path.c_str());
                    break;
            }
        } catch (const std::exception& error) {
            std::printf("%s: failed: %s\n", path.c_str(), error.what());
            failed = true;
        }
        std::fflush(stdout);
    }
    kzm::FinalizeJpegCodec();
    return failed ? 1 : 0;
}
