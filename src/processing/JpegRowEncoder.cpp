/*
 * Keeps one libjpeg compression open across calls: the constructor starts it, each WriteRow adds a
 * row and Finish ends it. Each step runs inside RunGuarded, and a false result becomes an
 * exception only once the library's frames are left.
 */
#include "processing/JpegRowEncoder.h"

#include "processing/JpegLibrary.h"

namespace kzm {

// The library's objects stay at one address: they point at each other.
struct TJpegRowEncoder::Library {
    JpegCompressor compressor;
    JpegStreamDestination destination;
};

TJpegRowEncoder::TJpegRowEncoder(TStream& out, int width, int height, int quality)
    : library_(std::make_unique<Library>()) {
    JpegCompressor& compressor = library_->compressor;
    JpegStreamDestination& destination = library_->destination;
    jpeg_compress_struct* const cinfo = &compressor.cinfo;
    const bool ok = RunGuarded(compressor.error, [&] {
        compressor.Create();
        cinfo->image_width = static_cast<JDIMENSION>(width);
        cinfo->image_height = static_cast<JDIMENSION>(height);
        cinfo->input_components = 3;
        // Set before jpeg_set_defaults, which picks the file's own colour space from it.
        cinfo->in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(cinfo);
        // TRUE caps the quantization values at 255, so low qualities still give baseline files.
        jpeg_set_quality(cinfo, quality, TRUE);
        AttachStreamDestination(cinfo, destination, out);
        jpeg_start_compress(cinfo, TRUE);
    });
    if (!ok) ThrowLibraryError(compressor.error);
}

// Defined here because unique_ptr needs the complete Library to delete it.
TJpegRowEncoder::~TJpegRowEncoder() = default;

void TJpegRowEncoder::WriteRow(const uint8_t* row) {
    JpegCompressor& compressor = library_->compressor;
    // libjpeg's row type is not const, but the encoder only reads from it.
    JSAMPROW pointer = const_cast<uint8_t*>(row);
    const bool ok = RunGuarded(compressor.error, [&] { jpeg_write_scanlines(&compressor.cinfo, &pointer, 1); });
    if (!ok) ThrowLibraryError(compressor.error);
}

// The library reports an error here when fewer rows than the height were written.
void TJpegRowEncoder::Finish() {
    JpegCompressor& compressor = library_->compressor;
    const bool ok = RunGuarded(compressor.error, [&] { jpeg_finish_compress(&compressor.cinfo); });
    if (!ok) ThrowLibraryError(compressor.error);
}

}  // namespace kzm
