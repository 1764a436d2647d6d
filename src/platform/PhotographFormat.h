#pragma once
// Which files are photographs: the kinds the programs read, each with the names Find's dialog and a
// folder listing know it by, and the first bytes that tell it whatever its name. The usage texts,
// Find's file types, the folder rule and the choice of decoder are all made from this one table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kzm {

enum class TPhotographFormat {
    Unknown,
    Jpeg,    // JPEG's start-of-image marker
    Heif,    // an ISO media file whose 'ftyp' box names a HEIF or AVIF still-image brand
    Tiff,    // "II*\0" or "MM\0*" (BigTIFF: "II+\0", "MM\0+")
    Png,     // PNG's eight-byte signature
    WebP,    // a RIFF file of form "WEBP"
    JpegXl,  // a JPEG XL code stream (FF 0A) or its ISO media container
};

// A group of photograph files as Find's dialog offers them: a file type of its own, in this order,
// before the one that lists them all.
struct TPhotographFiles {
    std::string_view description;                 // "JPEG files"
    std::span<const std::string_view> extensions;  // without the dot, lower case: "jpg", "jpe", "jpeg"
};
std::span<const TPhotographFiles> PhotographFileGroups();
// The description of Find's last file type, which lists every photograph.
inline constexpr std::string_view kAllPhotographsDescription = "All photographs";

// True when a file name ends in the extension of a photograph, in any case.
bool HasPhotographExtension(std::string_view name);
// Every photograph extension with its dot, in table order, joined by ", ": ".jpg, .jpe, .jpeg, ..."
std::string PhotographExtensionList();

// Bytes from a file's start that always suffice to tell its format.
inline constexpr size_t kPhotographFormatProbeBytes = 256;

// The format of a file that begins with these bytes (as many as it has, up to
// kPhotographFormatProbeBytes; fewer when the file is shorter).
TPhotographFormat PhotographFormatOf(const uint8_t* start, size_t size);

// The format of the file at path, by its first bytes; Unknown when it cannot be read.
TPhotographFormat PhotographFormatOfFile(const std::string& path);

}  // namespace kzm
