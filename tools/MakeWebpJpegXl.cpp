// Writes the small WebP and JPEG XL files the tests make, whole and damaged, into a folder: seeds
// for the fuzzers.
//
//   kzm-make-webp-jxl FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "JpegXlFixtures.h"
#include "WebpFixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kzm-make-webp-jxl FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<kzm::fixtures::TFixtureFile> files;
    for (auto&& made : {kzm::fixtures::MakeWebpSamples(), kzm::fixtures::MakeDamagedWebpFiles(),
                        kzm::fixtures::MakeJpegXlSamples(), kzm::fixtures::MakeDamagedJpegXlFiles()})
        files.insert(files.end(), made.begin(), made.end());
    for (const auto& file : files) {
        const std::string path = folder + "/" + file.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
