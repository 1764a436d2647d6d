#pragma once
// Glue between the codec and libjpeg's C interface: an error manager that never lets a C++
// exception or a process exit happen inside the library, the limits every decoding keeps, the
// source manager that hands the library compressed bytes from a stream (a file or the bytes held
// in memory), and the destination manager that writes the encoded bytes to a stream (bytes held in
// memory, or the copy's file).
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Throwing a C++
// exception from there would unwind through the library's C frames, which is undefined behaviour,
// so error_exit jumps back (longjmp) to RunGuarded, whose callers then throw EJPEG from C++ code.
// Code run inside a guarded body must therefore keep only plain data in its own frame.
#include <csetjmp>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "processing/PhotographLimits.h"

namespace kzm {

class TMemoryStream;
class TStream;

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first member: libjpeg sees a plain jpeg_error_mgr
    std::jmp_buf jump;
    // What the stream destination's stream raised (out of memory, a failed write), kept to be raised
    // again once the library has given up.
    std::exception_ptr streamError;
};

// Fills in the manager and returns the pointer to hand to cinfo.err.
jpeg_error_mgr* InstallErrorManager(JpegErrorManager& manager);

// The failure the library reported, as the exception the codec raises: EJPEG with the library's
// message code, or what the destination's stream raised when it could not take the encoded bytes.
[[noreturn]] void ThrowLibraryError(const JpegErrorManager& manager);

// Runs body; returns true when it ran to its end, false when the library raised a fatal error
// (the message code is then in manager.pub.msg_code). C++ exceptions from body pass through.
template <class Body>
bool RunGuarded(JpegErrorManager& manager, Body&& body) {
    if (setjmp(manager.jump) != 0) return false;
    body();
    return true;
}

// Limits that keep a damaged or hostile file from costing far more than a real photograph. A
// file beyond them is refused with EJPEG and passed over like any unreadable photograph.
//
// Picture size (kMaxPicturePixels, PhotographLimits.h), checked as soon as the header is read: a
// file of a few hundred bytes may claim 49157 x 27397 pixels, which plain libjpeg would fill in at
// the cost of seconds and gigabytes.
// Scans per file, counted while decoding: real progressive files have about ten and never more
// than 64, but a "scan bomb" of thousands of empty scans, a few bytes each, makes the library
// walk the whole picture thousands of times (minutes for one file).
inline constexpr int kMaxScans = 100;
// libjpeg's own working memory: enough for the whole-picture coefficient buffer of a progressive
// file of the largest accepted size with four components at full resolution (2 bytes per
// coefficient), plus row buffers and tables. The decoded picture itself is not counted here.
inline constexpr long kMaxLibraryMemory = static_cast<long>(kMaxPicturePixels) * 4 * 2 + (64L << 20);
// Message codes of the refusals ("JPEG error #%d"): the library's own codes closest in meaning.
inline constexpr int kPictureTooLargeCode = JERR_IMAGE_TOO_BIG;
inline constexpr int kTooManyScansCode = JERR_BAD_PROGRESSION;

// A decompression object with our error manager, destroyed with this holder.
struct JpegDecompressor {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error{};
    jpeg_progress_mgr progress{};
    bool created = false;
    JpegDecompressor();
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
    // Creates the library object with the memory and scan limits; to be called inside RunGuarded.
    void Create();
};

// jpeg_read_header (an image required), then the picture-size limit; inside RunGuarded.
void ReadJpegHeader(j_decompress_ptr cinfo);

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

// Reads the compressed bytes from a stream as the library asks for them, a block of 64 KB at a
// time (blocks this large keep libjpeg on its fast Huffman path): exactly `size` bytes from the
// stream's position (a file's size when it was opened). When the library asks for more after them,
// it gets an end-of-image marker (after a dropped "premature end" warning), so data cut short ends
// as if it were complete; with no bytes at all, the library's empty-input error; when the stream
// ends or fails before `size` bytes, the library's file-read error. Set `keepLeading` while the
// header is read: LeadingBytes then gives the file's start through its first scan header, where
// the EXIF segment is. Usually that is all in the first block, which is then not copied; a block is
// kept in `leading` only before another one takes its place.
struct JpegStreamSource {
    static constexpr size_t kBlockSize = size_t{64} << 10;
    jpeg_source_mgr pub{};
    TStream* stream = nullptr;
    uint64_t size = 0;
    uint64_t handedOver = 0;
    bool keepLeading = false;
    std::vector<uint8_t> leading;  // the blocks before the present one, while keepLeading was set
    size_t blockBytes = 0;         // the bytes in the present block
    std::unique_ptr<JOCTET[]> block;
};
// Raises std::bad_alloc when the block cannot be had (call it outside the library's frames).
void AttachStreamSource(j_decompress_ptr cinfo, JpegStreamSource& source, TStream& stream, uint64_t size);
// Every byte handed over since keepLeading was set at the stream's start, through the present block;
// valid until the library asks for the next block. Raises std::bad_alloc (call it outside the
// library's frames).
std::span<const uint8_t> LeadingBytes(JpegStreamSource& source);

// Writes the compressed bytes to a stream (bytes kept in memory, or a file) in blocks of 16 KB: few
// enough calls for a file, small enough to stay in the cache.
struct JpegStreamDestination {
    static constexpr size_t kBlockSize = size_t{16} << 10;
    jpeg_destination_mgr pub{};
    TStream* stream = nullptr;
    JOCTET block[kBlockSize];
};
void AttachStreamDestination(j_compress_ptr cinfo, JpegStreamDestination& destination, TStream& stream);

}  // namespace kzm
