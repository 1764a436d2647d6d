#pragma once
// Glue between the codec and libjpeg's C interface: an error manager that never lets a C++
// exception or a process exit happen inside the library, and source and destination managers over
// in-memory bytes.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Throwing a C++
// exception from there would unwind through the library's C frames, which is undefined behaviour,
// so error_exit jumps back (longjmp) to RunGuarded, whose callers then throw EJPEG from C++ code.
// Code run inside a guarded body must therefore keep only plain data in its own frame.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace kzm {

class TMemoryStream;

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first member: libjpeg sees a plain jpeg_error_mgr
    std::jmp_buf jump;
    // Set by the memory destination when its byte buffer could not grow.
    bool bufferOutOfMemory = false;
};

// Fills in the manager and returns the pointer to hand to cinfo.err.
jpeg_error_mgr* InstallErrorManager(JpegErrorManager& manager);

// Runs body; returns true when it ran to its end, false when the library raised a fatal error
// (the message code is then in manager.pub.msg_code). C++ exceptions from body pass through.
template <class Body>
bool RunGuarded(JpegErrorManager& manager, Body&& body) {
    if (setjmp(manager.jump) != 0) return false;
    body();
    return true;
}

// A decompression object with our error manager, destroyed with this holder.
struct JpegDecompressor {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error{};
    bool created = false;
    JpegDecompressor();
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
    // Creates the library object; to be called inside RunGuarded.
    void Create();
};

// A compression object with our error manager, destroyed with this holder.
struct JpegCompressor {
    jpeg_compress_struct cinfo{};
    JpegErrorManager error{};
    bool created = false;
    JpegCompressor();
    ~JpegCompressor();
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;
    void Create();
};

// Hands `size` bytes at `data` to the decompressor, from the first byte. When the library asks for
// more after the data, it gets an end-of-image marker (after a dropped "premature end" warning), so
// data cut short ends as if it were complete; when there is no data at all, the library's
// empty-input error is raised. `blockSize` 0 gives the library the whole buffer at once.
struct JpegMemorySource {
    jpeg_source_mgr pub{};
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    size_t blockSize = 0;
};
void AttachMemorySource(j_decompress_ptr cinfo, JpegMemorySource& source, const uint8_t* data,
                        size_t size, size_t blockSize = 0);

// Appends the compressed bytes to `bytes` in blocks of 4096.
struct JpegMemoryDestination {
    static constexpr size_t kBlockSize = 4096;
    jpeg_destination_mgr pub{};
    TMemoryStream* bytes = nullptr;
    JOCTET block[kBlockSize];
};
void AttachMemoryDestination(j_compress_ptr cinfo, JpegMemoryDestination& destination,
                             TMemoryStream& bytes);

}  // namespace kzm
