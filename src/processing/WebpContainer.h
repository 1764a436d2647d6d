#pragma once
// The RIFF container of a WebP file, read chunk by chunk through the stream without holding the
// file: where the coded picture is, its colour profile (ICCP), the orientation its EXIF chunk
// tells, and, for an animation, where its first frame lies on the canvas. libwebp decodes the coded
// picture; what lies around it is read here, since an EXIF chunk comes after the picture's data and
// the rows must not wait for the end of the file.
#include <cstdint>
#include <vector>

#include "platform/Streams.h"

namespace kzm {

struct TWebpLayout {
    // The picture as shown: the canvas of an extended file, the coded picture's size otherwise
    // (0 until the coded picture's own header is read).
    int canvasWidth = 0;
    int canvasHeight = 0;
    bool extended = false;  // a VP8X chunk leads the file
    bool animated = false;
    bool alphaFlag = false;  // the VP8X header announces transparency
    std::vector<uint8_t> iccProfile;
    int orientation = 1;
    // The bytes libwebp decodes, from the data's start: the whole file for a still picture, the
    // first frame's chunks (ALPH, VP8 or VP8L) for an animation.
    uint64_t codedStart = 0;
    uint64_t codedSize = 0;
    // Where the coded picture's VP8 or VP8L chunk begins (its header tells the coded size).
    uint64_t imageChunk = 0;
    bool alphaChunk = false;  // a separate ALPH chunk comes with a lossy picture
    // Where the coded picture lies on the canvas (the whole canvas for a still picture).
    int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
};

// Reads the layout of the `size` bytes of WebP data that `stream` holds from its position (offsets
// in the layout count from there). Raises EInvalidGraphic (damaged) for a container that holds no
// picture or whose chunks contradict each other; profile and orientation that cannot be read are
// left out. Leaves the stream's position anywhere.
TWebpLayout ReadWebpLayout(TStream& stream, uint64_t size);

}  // namespace kzm
