#include "processing/PngDecoder.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "processing/CicpProfile.h"
#include "processing/Orientation.h"
#include "processing/PhotographLimits.h"
#include "processing/PixelRows.h"
#include "processing/PngLibrary.h"

namespace kzm {
namespace {

// The library, once DecodePng has found it loaded.
const TPngLibrary& Png() { return *PngLibrary(); }

// Ancillary chunks libpng keeps at most, and the most bytes one of them may take once inflated:
// an ICC profile of a few megabytes fits, while a few bytes of zlib cannot claim gigabytes.
constexpr png_uint_32 kMaxCachedChunks = 128;
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
// Chunks the copy has no use for, skipped unread: text of any length and number, suggested palettes
// and the like. Some of them libpng would otherwise read whole into memory however long they claim
// to be.
constexpr png_byte kSkippedChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                       's', 'P', 'L', 'T', 0, 'h', 'I', 'S', 'T', 0, 't', 'I', 'M', 'E', 0,
                                       'p', 'C', 'A', 'L', 0, 's', 'C', 'A', 'L', 0, 'b', 'K', 'G', 'D', 0,
                                       'p', 'H', 'Y', 's', 0, 'o', 'F', 'F', 's', 0, 's', 'B', 'I', 'T', 0};
// The eXIf chunk, kept as libpng keeps a chunk it does not know: held to the chunk limit above,
// where libpng's own reading of it would allocate whatever length it claims and read it a byte at a
// time.
constexpr png_byte kExifChunk[] = {'e', 'X', 'I', 'f', 0};
// A stored row as libpng hands it over (at most 4 bytes a pixel): far beyond any photograph's, and
// a picture of 300 million pixels in one row is refused before so much is allocated.
constexpr size_t kMaxRowBytes = size_t{256} << 20;

// What libpng's callbacks share with the decoder: the file, where to jump back to when libpng
// fails, and the first message it failed with. libpng reports every failure through OnError, which
// jumps back to the guard (Guarded) around the library call, so the frames between hold only plain
// data.
struct TPngState {
    TPngState(TStream& source, uint64_t bytes) : stream(source), start(source.Position()), size(bytes) {}
    TStream& stream;
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t position = 0;
    bool readFailed = false;
    char error[240] = {};
    std::jmp_buf jump = {};
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    TPngState& state = *static_cast<TPngState*>(Png().get_error_ptr(png));
    if (state.error[0] == '\0') std::snprintf(state.error, sizeof state.error, "%s", message != nullptr ? message : "");
    std::longjmp(state.jump, 1);
}
// A benign fault libpng works around (a bad CRC of an ancillary chunk, a chunk beyond the limits,
// which it skips) says nothing a user can act on.
void OnWarning(png_structp, png_const_charp) {}

// Reads exactly count bytes; false at the file's end or when the stream fails (noted). No exception
// leaves it, so that libpng's error jump never crosses one.
bool ReadFromStream(TPngState& state, uint8_t* data, size_t count) noexcept {
    if (count > state.size - state.position) return false;
    try {
        state.stream.SetPosition(state.start + state.position);
        state.stream.ReadBuffer(data, count);
    } catch (...) {
        state.readFailed = true;
        return false;
    }
    state.position += count;
    return true;
}

void ReadBytes(png_structp png, png_bytep data, size_t count) {
    TPngState& state = *static_cast<TPngState*>(Png().get_io_ptr(png));
    if (!ReadFromStream(state, data, count)) Png().error(png, "the file ends before the picture does");
}

// Runs body, which calls libpng and keeps only plain data; false when libpng failed inside it.
template <class Body>
bool Guarded(TPngState& state, Body&& body) {
    if (setjmp(state.jump) != 0) return false;
    body();
    return true;
}

// Raises what libpng's failure means: the file could not be read, or the message libpng gave.
[[noreturn]] void Fail(const TPngState& state) {
    if (state.readFailed) throw EReadError();
    const std::string message = state.error[0] != '\0' ? state.error : "the picture cannot be read";
    if (message.find("memory") != std::string::npos) throw EPNG(message, EInvalidGraphic::TFault::OutOfMemory);
    throw EPNG(message);
}

class TPngReader {
public:
    ~TPngReader() {
        if (png != nullptr) Png().destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// The chunks before the picture data that decide its colours and orientation, as libpng read them
// (pointers into libpng's own copies).
struct TPngChunks {
    png_bytep icc = nullptr;
    png_uint_32 iccSize = 0;
    bool srgb = false;
    png_fixed_point gamma = 0;  // gAMA: the encoding exponent times 100000; 0 for none
    bool chromaticities = false;
    png_fixed_point white[2] = {}, red[2] = {}, green[2] = {}, blue[2] = {};
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
};

// sRGB's primaries and white point, as a cHRM chunk states them.
constexpr TChromaticities kSrgbChromaticities = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// The profile that describes a colour picture's samples: the file's own ICC profile; none where
// the file says sRGB; otherwise one made from gAMA and cHRM, which web browsers follow too, when
// they describe other colours than sRGB's. Writers that mean sRGB often store a gamma of 1/2.2
// alone, or with sRGB's primaries: those pictures are sRGB, and their pixels are kept as they are.
std::vector<uint8_t> ColourProfileOf(const TPngChunks& chunks) {
    if (chunks.icc != nullptr && chunks.iccSize > 0) return std::vector<uint8_t>(chunks.icc, chunks.icc + chunks.iccSize);
    if (chunks.srgb) return {};
    const auto value = [](png_fixed_point v) { return v / 100000.0; };
    const TChromaticities stated =
        chunks.chromaticities
            ? TChromaticities{value(chunks.red[0]),   value(chunks.red[1]),  value(chunks.green[0]), value(chunks.green[1]),
                              value(chunks.blue[0]),  value(chunks.blue[1]), value(chunks.white[0]), value(chunks.white[1])}
            : kSrgbChromaticities;
    const double tolerance = 0.001;
    const bool srgbPrimaries =
        Near(stated.redX, kSrgbChromaticities.redX, tolerance) && Near(stated.redY, kSrgbChromaticities.redY, tolerance) &&
        Near(stated.greenX, kSrgbChromaticities.greenX, tolerance) &&
        Near(stated.greenY, kSrgbChromaticities.greenY, tolerance) &&
        Near(stated.blueX, kSrgbChromaticities.blueX, tolerance) && Near(stated.blueY, kSrgbChromaticities.blueY, tolerance) &&
        Near(stated.whiteX, kSrgbChromaticities.whiteX, tolerance) &&
        Near(stated.whiteY, kSrgbChromaticities.whiteY, tolerance);
    // The decoding exponent; one beyond any display's (libpng refuses 0) is taken as unstated.
    const double gamma = chunks.gamma > 0 ? 100000.0 / chunks.gamma : 0;
    const bool stated_gamma = gamma >= 0.2 && gamma <= 5;
    if (srgbPrimaries && (!stated_gamma || Near(gamma, 2.2, 0.044))) return {};
    return stated_gamma ? MakeRgbProfile(stated, gamma) : MakeRgbProfile(stated, TTransferCurve::Srgb);
}

// The orientation the first eXIf chunk holds.
int OrientationOf(const TPngChunks& chunks) {
    return chunks.exif != nullptr ? ReadExifBlockOrientation(chunks.exif, chunks.exifSize) : 1;
}

// A row as libpng hands it over (8-bit gray, gray and alpha, RGB or RGB and alpha) into the row the
// sink asked for, transparency laid on white.
void ToBgr(const uint8_t* stored, int channels, int width, const TRowRequest& request, uint8_t* target) {
    if (channels <= 2)
        GrayToBgr(stored, channels == 2, false, width, request.columns, target);
    else
        RgbToBgr(stored, channels == 4, false, width, request.columns, target);
}

}  // namespace

void DecodePng(TStream& stream, uint64_t size, const TDecodeSettings&, TPictureSink& sink) {
    if (PngLibrary() == nullptr) throw EDecoderMissing("PNG", kPngPackage);
    TPngState state(stream, size);
    TPngReader reader;
    TPngReader* const owner = &reader;
    TPngState* const shared = &state;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    TPngChunks chunks;
    if (!Guarded(state, [&] {
            owner->png = Png().create_read_struct(PNG_LIBPNG_VER_STRING, shared, &OnError, &OnWarning);
            if (owner->png == nullptr) return;
            owner->info = Png().create_info_struct(owner->png);
            if (owner->info == nullptr) return;
            png_structp png = owner->png;
            png_infop info = owner->info;
            Png().set_read_fn(png, shared, &ReadBytes);
            // The picture's size is held to the program's own limit once known, below.
            Png().set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
            Png().set_chunk_cache_max(png, kMaxCachedChunks);
            Png().set_chunk_malloc_max(png, kMaxChunkBytes);
            Png().set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, sizeof kSkippedChunks / 5);
            Png().set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kExifChunk, 1);
            Png().read_info(png, info);
            Png().get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
            png_charp name = nullptr;
            int compression = 0, intent = 0;
            if (Png().get_iCCP(png, info, &name, &compression, &chunks.icc, &chunks.iccSize) == 0) chunks.icc = nullptr;
            chunks.srgb = Png().get_sRGB(png, info, &intent) != 0;
            if (Png().get_gAMA_fixed(png, info, &chunks.gamma) == 0) chunks.gamma = 0;
            chunks.chromaticities =
                Png().get_cHRM_fixed(png, info, &chunks.white[0], &chunks.white[1], &chunks.red[0], &chunks.red[1],
                                     &chunks.green[0], &chunks.green[1], &chunks.blue[0], &chunks.blue[1]) != 0;
            png_unknown_chunkp kept = nullptr;
            const int keptCount = Png().get_unknown_chunks(png, info, &kept);
            for (int i = 0; i < keptCount && chunks.exif == nullptr; ++i) {
                if (std::memcmp(kept[i].name, "eXIf", 4) != 0) continue;
                chunks.exif = kept[i].data;
                chunks.exifSize = static_cast<png_uint_32>(kept[i].size);
            }
        }))
        Fail(state);
    if (reader.png == nullptr || reader.info == nullptr) throw EOutOfMemory();
    CheckPictureSize(width, height, "PNG error: the picture is larger than any photograph");

    png_structp png = reader.png;
    png_infop info = reader.info;
    int passes = 1;
    size_t rowBytes = 0;
    int channels = 0;
    if (!Guarded(state, [&] {
            // 16 bits to 8 rounded to the nearest, as every format's deeper samples; palettes and
            // packed gray levels to 8-bit samples; a tRNS chunk to an alpha channel.
            if (depth == 16) Png().set_scale_16(png);
            if (colourType == PNG_COLOR_TYPE_PALETTE) Png().set_palette_to_rgb(png);
            if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) Png().set_expand_gray_1_2_4_to_8(png);
            if (Png().get_valid(png, info, PNG_INFO_tRNS) != 0) Png().set_tRNS_to_alpha(png);
            if (interlace != PNG_INTERLACE_NONE) passes = Png().set_interlace_handling(png);
            Png().read_update_info(png, info);
            rowBytes = Png().get_rowbytes(png, info);
            channels = Png().get_channels(png, info);
        }))
        Fail(state);
    if (channels < 1 || channels > 4 || rowBytes != size_t{width} * static_cast<size_t>(channels))
        throw EPNG("rows of an unexpected size");
    if (rowBytes > kMaxRowBytes) throw EPNG("rows longer than any photograph's", EInvalidGraphic::TFault::TooLarge);

    TPictureHeader header;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.colours = channels <= 2 ? TStoredColours::Gray : TStoredColours::Colour;
    header.orientation = OrientationOf(chunks);
    // A gray picture keeps its levels whatever its chunks say.
    if (channels > 2) header.iccProfile = ColourProfileOf(chunks);
    const TRowRequest request = sink.Begin(header);
    if (request.format != TRowFormat::Bgr) throw std::logic_error("a PNG picture comes only as blue, green, red");

    const int rows = header.height;
    std::vector<uint8_t> row(rowBytes);
    uint8_t* const rowData = row.data();
    if (passes == 1) {
        for (int y = 0; y < rows; ++y) {
            if (!Guarded(state, [&] { Png().read_row(png, rowData, nullptr); })) Fail(state);
            uint8_t* target = sink.RowTarget(y);
            if (RowRequested(request, y)) ToBgr(rowData, channels, header.width, request, target);
            if (!sink.RowDone(y)) return;
        }
        return;
    }

    // Interlaced: each pass fills in more of the pixels of rows spread over the whole picture, so
    // the rows the sink reads are kept until the last pass; the others go through one row.
    size_t keptCount = 0;
    for (int y = 0; y < rows; ++y) keptCount += RowRequested(request, y) ? 1 : 0;
    std::vector<uint8_t> kept(keptCount * rowBytes);
    uint8_t* const keptData = kept.data();
    const TRowRequest* const wanted = &request;
    for (int pass = 0; pass < passes; ++pass) {
        if (!Guarded(state, [&] {
                size_t k = 0;
                for (int y = 0; y < rows; ++y) {
                    uint8_t* const target = RowRequested(*wanted, y) ? keptData + rowBytes * k++ : rowData;
                    Png().read_row(png, target, nullptr);
                }
            }))
            Fail(state);
    }
    size_t k = 0;
    for (int y = 0; y < rows; ++y) {
        uint8_t* target = sink.RowTarget(y);
        if (RowRequested(request, y)) ToBgr(keptData + rowBytes * k++, channels, header.width, request, target);
        if (!sink.RowDone(y)) return;
    }
}

}  // namespace kzm
