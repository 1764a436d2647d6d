#pragma once
// The photographs the micro-benchmarks run on.
#include <cstdint>
#include <string>
#include <vector>

namespace kzm::bench {

struct BenchPhoto {
    std::string name;            // shown in the benchmark's name
    std::vector<uint8_t> bytes;  // the whole JPEG file
};

// The JPEG files named in the environment variable KZM_BENCH_PHOTOS (paths separated by ':'), or,
// when it is not set, a synthetic 12 MP photograph (4000 x 3000, 4:2:2, quality 92) made in memory.
std::vector<BenchPhoto> LoadBenchPhotos();

}  // namespace kzm::bench
