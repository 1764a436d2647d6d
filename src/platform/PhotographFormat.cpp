#include "platform/PhotographFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <initializer_list>

namespace kzm {
namespace {

constexpr std::array<std::string_view, 3> kJpegExtensions = {"jpg", "jpe", "jpeg"};
// HEIF and AVIF photographs, as phones and cameras name them.
constexpr std::array<std::string_view, 4> kHeifExtensions = {"heic", "heif", "hif", "avif"};
// Scanned prints, edited photographs, pictures saved from the web and from newer cameras.
constexpr std::array<std::string_view, 5> kOtherExtensions = {"tif", "tiff", "png", "webp", "jxl"};

// JPEG files come first, as they always have; phones' HEIC photographs and AVIF ones after them,
// then what scanners, editors and the web write.
constexpr std::array<TPhotographFiles, 3> kGroups = {
    TPhotographFiles{"JPEG files", kJpegExtensions},
    TPhotographFiles{"HEIF and AVIF photographs", kHeifExtensions},
    TPhotographFiles{"TIFF, PNG, WebP and JPEG XL pictures", kOtherExtensions},
};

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

bool IsJpeg(const uint8_t* start, size_t size) { return size >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF; }

bool IsHeif(const uint8_t* start, size_t size) {
    // The 'ftyp' box: its size, its type, the major brand, a minor version, then the compatible
    // brands up to the box's end.
    if (size < 16 || std::memcmp(start + 4, "ftyp", 4) != 0) return false;
    const size_t boxSize = std::min<size_t>(BigEndian32(start), size);
    if (boxSize < 16) return false;
    if (IsStillImageBrand(start + 8)) return true;
    for (size_t brand = 16; brand + 4 <= boxSize; brand += 4)
        if (IsStillImageBrand(start + brand)) return true;
    return false;
}

bool StartsWith(const uint8_t* start, size_t size, std::initializer_list<uint8_t> bytes) {
    return size >= bytes.size() && std::equal(bytes.begin(), bytes.end(), start);
}

bool IsTiff(const uint8_t* start, size_t size) {
    // The byte order ("II" little-endian, "MM" big-endian), then 42 (classic) or 43 (BigTIFF) in it.
    return StartsWith(start, size, {'I', 'I', 42, 0}) || StartsWith(start, size, {'M', 'M', 0, 42}) ||
           StartsWith(start, size, {'I', 'I', 43, 0}) || StartsWith(start, size, {'M', 'M', 0, 43});
}

bool IsPng(const uint8_t* start, size_t size) { return StartsWith(start, size, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}); }

bool IsWebP(const uint8_t* start, size_t size) {
    return size >= 12 && std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WEBP", 4) == 0;
}

bool IsJpegXl(const uint8_t* start, size_t size) {
    return StartsWith(start, size, {0xFF, 0x0A}) ||
           StartsWith(start, size, {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A});
}

struct TSniffer {
    TPhotographFormat format;
    bool (*matches)(const uint8_t* start, size_t size);
};
constexpr std::array<TSniffer, 6> kSniffers = {
    TSniffer{TPhotographFormat::Jpeg, IsJpeg},  TSniffer{TPhotographFormat::Heif, IsHeif},
    TSniffer{TPhotographFormat::Tiff, IsTiff},  TSniffer{TPhotographFormat::Png, IsPng},
    TSniffer{TPhotographFormat::WebP, IsWebP},  TSniffer{TPhotographFormat::JpegXl, IsJpegXl},
};

// The part of a file name after its last '.', in lower case; empty when it has none.
std::string LowerCaseExtension(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension;
}

}  // namespace

std::span<const TPhotographFiles> PhotographFileGroups() { return kGroups; }

bool HasPhotographExtension(std::string_view name) {
    const std::string extension = LowerCaseExtension(name);
    if (extension.empty()) return false;
    for (const TPhotographFiles& group : kGroups)
        if (std::find(group.extensions.begin(), group.extensions.end(), extension) != group.extensions.end()) return true;
    return false;
}

std::string PhotographExtensionList() {
    std::string list;
    for (const TPhotographFiles& group : kGroups)
        for (const std::string_view extension : group.extensions) {
            if (!list.empty()) list += ", ";
            list += ".";
            list += extension;
        }
    return list;
}

TPhotographFormat PhotographFormatOf(const uint8_t* start, size_t size) {
    for (const TSniffer& sniffer : kSniffers)
        if (sniffer.matches(start, size)) return sniffer.format;
    return TPhotographFormat::Unknown;
}

TPhotographFormat PhotographFormatOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    uint8_t start[kPhotographFormatProbeBytes] = {};
    file.read(reinterpret_cast<char*>(start), sizeof start);
    return PhotographFormatOf(start, static_cast<size_t>(file.gcount()));
}

}  // namespace kzm
