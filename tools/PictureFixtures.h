#pragma once
// What the fixtures of every format share: the test picture they encode and the named files they
// make for the tests, the benchmarks and the fuzz seeds.
#include <cstdint>
#include <string>
#include <vector>

namespace kzm::fixtures {

// A file made by a fixture, by name (with its extension).
struct TFixtureFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A smooth, colourful picture of that size as rows of red, green, blue (and alpha after them when
// `alpha`), top to bottom; its top-left quarter white and its top-right quarter black, so that a
// turned or mirrored copy shows. Alpha fades from opaque on the left to clear on the right.
std::vector<uint8_t> TestPixels(int width, int height, bool alpha);

// The same picture 16 bits a sample (in the machine's byte order), with levels between the 8-bit
// ones, so that bringing it to 8 bits has to round: the 8-bit picture's v becomes v * 257 plus an
// offset from -128 to 127 that varies from pixel to pixel.
std::vector<uint16_t> DeepTestPixels(int width, int height, bool alpha);

}  // namespace kzm::fixtures
