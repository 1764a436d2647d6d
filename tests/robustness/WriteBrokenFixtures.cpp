// kzm-broken-fixtures DIR [--bombs]: writes every broken-file fixture into DIR as NAME.jpg (the
// seed corpus of the fuzz targets); with --bombs, the larger bomb files for timing by hand instead.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "robustness/BrokenFixtures.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--bombs") != 0)) {
        std::fprintf(stderr, "Usage: kzm-broken-fixtures DIR [--bombs]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const bool bombs = argc == 3;
    const auto fixtures = bombs ? kzm::test::MakeBombFixtures() : kzm::test::MakeBrokenFixtures();
    for (const auto& fixture : fixtures) {
        const std::string path = (dir / (fixture.name + ".jpg")).string();
        kzm::test::WriteFileBytes(path, fixture.bytes);
        if (bombs) std::printf("%s (%zu bytes)\n", path.c_str(), fixture.bytes.size());
    }
    if (!bombs) std::printf("%zu fixtures written to %s\n", fixtures.size(), dir.c_str());
    return 0;
}
