#pragma once
// Which kind of photograph a file holds, told by its first bytes: a file named on its own counts by
// its content, whatever its name, and the resize job chooses its decoder by the same rule.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kzm {

enum class TPhotographFormat {
    Unknown,
    Jpeg,  // JPEG's start-of-image marker
    Heif,  // an ISO media file whose 'ftyp' box names a HEIF or AVIF still-image brand
};

// Bytes from a file's start that always suffice to tell its format.
inline constexpr size_t kPhotographFormatProbeBytes = 256;

// The format of a file that begins with these bytes (as many as it has, up to
// kPhotographFormatProbeBytes; fewer when the file is shorter).
TPhotographFormat PhotographFormatOf(const uint8_t* start, size_t size);

// The format of the file at path, by its first bytes; Unknown when it cannot be read.
TPhotographFormat PhotographFormatOfFile(const std::string& path);

}  // namespace kzm
