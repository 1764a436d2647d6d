#pragma once
// The JPEG encoder of every copy, fed a row at a time: 24-bit blue, green, red rows go in top to
// bottom and the encoded bytes go out to a stream as they are made, so a copy can be written while
// its rows are still being resampled, without its whole picture or its whole file held in memory.
// The bytes are the same however the rows arrive.
#include <cstdint>
#include <memory>

namespace kzm {

class TStream;

class TJpegRowEncoder {
public:
    // Starts a picture of width x height (each at least 1) at quality (1 to 100) with the library's
    // defaults. Raises EJPEG, or what the stream raises.
    TJpegRowEncoder(TStream& out, int width, int height, int quality);
    ~TJpegRowEncoder();
    TJpegRowEncoder(const TJpegRowEncoder&) = delete;
    TJpegRowEncoder& operator=(const TJpegRowEncoder&) = delete;

    // The next row, width * 3 bytes, only read. Raises EJPEG, or what the stream raises.
    void WriteRow(const uint8_t* row);
    // After the last row: writes the rest of the bytes. Raises as WriteRow does.
    void Finish();

private:
    struct Library;
    std::unique_ptr<Library> library_;
};

}  // namespace kzm
