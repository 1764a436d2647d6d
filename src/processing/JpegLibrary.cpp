#include "processing/JpegLibrary.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace kzm {
namespace {

// libjpeg calls these through C function pointers.
extern "C" {

static void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

// Warnings and trace messages are dropped, so damage the library can work around never stops an
// operation; the library never builds or prints a message text itself (the text of a fatal error is
// made afterwards, in ThrowLibraryError).
static void EmitMessage(j_common_ptr, int) {}
static void OutputMessage(j_common_ptr) {}
static void FormatMessage(j_common_ptr, char* buffer) {
    if (buffer) buffer[0] = '\0';
}
static void ResetErrorManager(j_common_ptr cinfo) {
    cinfo->err->msg_code = 0;
    cinfo->err->num_warnings = 0;
}

// Called by the library between units of work (every few rows and every scan). Beyond the scan
// limit the file is refused through error_exit, like any error the library finds itself.
static void RefuseScanBomb(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        ERREXIT(cinfo, kTooManyScansCode);
}

static void InitSource(j_decompress_ptr) {}

static const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

static boolean FillFromStream(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    if (source->handedOver < source->size) {
        const uint64_t left = source->size - source->handedOver;
        const size_t wanted = left < JpegStreamSource::kBlockSize ? static_cast<size_t>(left) : JpegStreamSource::kBlockSize;
        // The block about to be replaced is kept first, while the header is read.
        if (source->keepLeading && source->blockBytes > 0) {
            bool kept = true;
            try {
                source->leading.insert(source->leading.end(), source->block.get(), source->block.get() + source->blockBytes);
            } catch (...) {
                kept = false;
            }
            if (!kept) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        }
        // Read never raises; it gives fewer bytes only at the file's end or on a read error.
        const size_t got = source->stream->Read(source->block.get(), wanted);
        source->blockBytes = got;
        if (got == 0) ERREXIT(cinfo, JERR_FILE_READ);
        source->handedOver += got;
        source->pub.next_input_byte = source->block.get();
        source->pub.bytes_in_buffer = got;
        return TRUE;
    }
    // Asked for more than there is: with no data at all, the library's empty-input error; otherwise
    // an end-of-image marker after a (dropped) warning, so that data cut short ends as if complete.
    if (source->size == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->pub.next_input_byte = kFakeEndOfImage;
    source->pub.bytes_in_buffer = 2;
    return TRUE;
}

// Skipping goes through the blocks: a stream kept for its leading bytes must see them all.
static void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto& pub = cinfo->src;
    auto remaining = static_cast<size_t>(count);
    while (remaining > pub->bytes_in_buffer) {
        remaining -= pub->bytes_in_buffer;
        (*pub->fill_input_buffer)(cinfo);
    }
    pub->next_input_byte += remaining;
    pub->bytes_in_buffer -= remaining;
}

static void TermSource(j_decompress_ptr) {}

static void InitDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->block;
    destination->pub.free_in_buffer = JpegStreamDestination::kBlockSize;
}

// Writes to the stream; what the stream raises is kept, and becomes the library's output-write
// error only after the C++ exception has been fully handled (never jump out of a catch block).
static void AppendOrFail(j_compress_ptr cinfo, size_t count) {
    auto* destination = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    std::exception_ptr failure;
    try {
        destination->stream->WriteBuffer(destination->block, count);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reinterpret_cast<JpegErrorManager*>(cinfo->err)->streamError = std::move(failure);
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

static boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    AppendOrFail(cinfo, JpegStreamDestination::kBlockSize);
    InitDestination(cinfo);
    return TRUE;
}

static void TermDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
    const size_t used = JpegStreamDestination::kBlockSize - destination->pub.free_in_buffer;
    if (used > 0) AppendOrFail(cinfo, used);
}

}  // extern "C"

}  // namespace

void ThrowLibraryError(const JpegErrorManager& manager) {
    if (manager.streamError) std::rethrow_exception(manager.streamError);
    const int code = manager.pub.msg_code;
    switch (code) {
        case kPictureTooLargeCode:
            throw EJPEG(code, kPictureTooLargeText, EInvalidGraphic::TFault::TooLarge);
        case kTooManyScansCode:
            throw EJPEG(code, "more than " + std::to_string(kMaxScans) + " scans");
        case JERR_OUT_OF_MEMORY:
            throw EJPEG(code, "out of memory", EInvalidGraphic::TFault::OutOfMemory);
        default:
            break;
    }
    // The library's own words for the failure, from its message table; formatted here, in C++
    // code, with the standard formatter the manager keeps.
    char text[JMSG_LENGTH_MAX] = {};
    jpeg_error_mgr library = manager.pub;
    jpeg_std_error(&library);
    library.msg_code = code;
    library.msg_parm = manager.pub.msg_parm;
    jpeg_common_struct holder{};
    holder.err = &library;
    library.format_message(&holder, text);
    throw EJPEG(code, text);
}

jpeg_error_mgr* InstallErrorManager(JpegErrorManager& manager) {
    jpeg_error_mgr* pub = jpeg_std_error(&manager.pub);
    pub->error_exit = ErrorExit;
    pub->emit_message = EmitMessage;
    pub->output_message = OutputMessage;
    pub->format_message = FormatMessage;
    pub->reset_error_mgr = ResetErrorManager;
    manager.streamError = nullptr;
    return pub;
}

JpegDecompressor::JpegDecompressor() { cinfo.err = InstallErrorManager(error); }
JpegDecompressor::~JpegDecompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
}
void JpegDecompressor::Create() {
    jpeg_create_decompress(&cinfo);
    created = true;
    cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    progress.progress_monitor = RefuseScanBomb;
    cinfo.progress = &progress;
}

void ReadJpegHeader(j_decompress_ptr cinfo) {
    jpeg_read_header(cinfo, TRUE);
    if (static_cast<uint64_t>(cinfo->image_width) * cinfo->image_height > kMaxPicturePixels)
        ERREXIT1(cinfo, kPictureTooLargeCode, JPEG_MAX_DIMENSION);
}

JpegCompressor::JpegCompressor() { cinfo.err = InstallErrorManager(error); }
JpegCompressor::~JpegCompressor() {
    if (created) jpeg_destroy_compress(&cinfo);
}
void JpegCompressor::Create() {
    jpeg_create_compress(&cinfo);
    created = true;
    cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
}

void AttachStreamSource(j_decompress_ptr cinfo, JpegStreamSource& source, TStream& stream, uint64_t size) {
    if (!source.block) source.block = std::make_unique_for_overwrite<JOCTET[]>(JpegStreamSource::kBlockSize);
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillFromStream;
    source.pub.skip_input_data = SkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
    source.leading.clear();
    source.blockBytes = 0;
    source.stream = &stream;
    source.size = size;
    source.handedOver = 0;
    cinfo->src = &source.pub;
}

std::span<const uint8_t> LeadingBytes(JpegStreamSource& source) {
    if (source.leading.empty()) return {source.block.get(), source.blockBytes};
    source.leading.insert(source.leading.end(), source.block.get(), source.block.get() + source.blockBytes);
    source.blockBytes = 0;
    return source.leading;
}

void AttachStreamDestination(j_compress_ptr cinfo, JpegStreamDestination& destination, TStream& stream) {
    destination.pub.init_destination = InitDestination;
    destination.pub.empty_output_buffer = EmptyOutputBuffer;
    destination.pub.term_destination = TermDestination;
    destination.stream = &stream;
    cinfo->dest = &destination.pub;
}

}  // namespace kzm
