#include "platform/PhotographFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace kzm {
namespace {

// Brands that promise a still image a HEIF reader can show: the general image brand, its second
// version, HEVC ones (plain, 10-bit and 4:2:2/4:4:4, multi-layer) and AVIF. A file with only
// sequence brands (a video in HEIF form) is no photograph.
constexpr std::array<const char*, 7> kStillImageBrands = {"mif1", "mif2", "heic", "heix", "heim", "heis", "avif"};

bool IsStillImageBrand(const uint8_t* brand) {
    return std::any_of(kStillImageBrands.begin(), kStillImageBrands.end(),
                       [brand](const char* known) { return std::memcmp(brand, known, 4) == 0; });
}

uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

TPhotographFormat PhotographFormatOf(const uint8_t* start, size_t size) {
    if (size >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) return TPhotographFormat::Jpeg;
    // The 'ftyp' box: its size, its type, the major brand, a minor version, then the compatible
    // brands up to the box's end.
    if (size < 16 || std::memcmp(start + 4, "ftyp", 4) != 0) return TPhotographFormat::Unknown;
    const size_t boxSize = std::min<size_t>(BigEndian32(start), size);
    if (boxSize < 16) return TPhotographFormat::Unknown;
    if (IsStillImageBrand(start + 8)) return TPhotographFormat::Heif;
    for (size_t brand = 16; brand + 4 <= boxSize; brand += 4)
        if (IsStillImageBrand(start + brand)) return TPhotographFormat::Heif;
    return TPhotographFormat::Unknown;
}

TPhotographFormat PhotographFormatOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    uint8_t start[kPhotographFormatProbeBytes] = {};
    file.read(reinterpret_cast<char*>(start), sizeof start);
    return PhotographFormatOf(start, static_cast<size_t>(file.gcount()));
}

}  // namespace kzm
