// Writes the small sample and damaged TIFF and PNG files of tools/TiffPngFixtures into a folder:
// seeds for the fuzzers (the tests make their own).
//   kzm-make-tiff-png samples DIR
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TiffPngFixtures.h"

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 2 || args[0] != "samples") {
        std::fprintf(stderr, "Usage: kzm-make-tiff-png samples DIR\n");
        return 2;
    }
    try {
        using namespace kzm::fixtures;
        for (const auto& set : {MakeTiffSamples(), MakeDamagedTiffFiles(), MakePngSamples(), MakeDamagedPngFiles()})
            for (const auto& file : set) Write(args[1] + "/" + file.name, file.bytes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kzm-make-tiff-png: %s\n", error.what());
        return 1;
    }
    return 0;
}
