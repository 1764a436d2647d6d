/*
 * Gathers the benchmark pictures in memory, in list order; a file that cannot be opened ends the
 * loading with an exception, not a shorter list.
 */
#include "BenchPhotos.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "SyntheticPhoto.h"

namespace kzm::bench {

std::vector<BenchPhoto> LoadBenchPhotos() {
    std::vector<BenchPhoto> photos;
    const char* list = std::getenv("KZM_BENCH_PHOTOS");
    if (!list || !*list) {
        photos.push_back({"synthetic-4000x3000", EncodeSyntheticPhoto(4000, 3000, 92, "422", 1)});
        return photos;
    }
    std::istringstream paths(list);
    for (std::string path; std::getline(paths, path, ':');) {
        // Leading or doubled colons give empty pieces, so a list of colons alone returns no
        // photographs, not even the synthetic one.
        if (path.empty()) continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path);
        const auto slash = path.find_last_of('/');
        photos.push_back({slash == std::string::npos ? path : path.substr(slash + 1),
                          std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    return photos;
}

}  // namespace kzm::bench
