// kzm-make-photo: writes a deterministic, photograph-like JPEG of any size, so the benchmarks can
// run on 12 and 24 megapixel pictures that are the same on every machine.
//
//   kzm-make-photo WIDTH HEIGHT OUTPUT.jpg [QUALITY [SAMPLING [ORIENTATION]]]
//
// SAMPLING is 420, 422 or 444 (default 422, as most cameras write); QUALITY defaults to 92;
// ORIENTATION (1 to 8, default 1) is stored in a small EXIF segment.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/ReplacingFileStream.h"
#include "platform/Streams.h"
#include "SyntheticPhoto.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kzm-make-photo WIDTH HEIGHT OUTPUT.jpg [QUALITY [420|422|444 [ORIENTATION]]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 7) return Usage();
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::string output = argv[3];
    const int quality = argc > 4 ? std::atoi(argv[4]) : 92;
    const std::string sampling = argc > 5 ? argv[5] : "422";
    const int orientation = argc > 6 ? std::atoi(argv[6]) : 1;
    if (width < 1 || height < 1 || quality < 1 || quality > 100 || orientation < 1 || orientation > 8 ||
        (sampling != "420" && sampling != "422" && sampling != "444"))
        return Usage();
    try {
        const auto bytes = kzm::bench::EncodeSyntheticPhoto(width, height, quality, sampling, orientation);
        kzm::TReplacingFileStream file(output);
        file.WriteBuffer(bytes.data(), bytes.size());
        file.Commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kzm-make-photo: %s\n", error.what());
        return 1;
    }
    return 0;
}
