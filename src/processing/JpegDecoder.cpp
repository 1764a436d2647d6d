#include "processing/JpegDecoder.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "processing/IccProfile.h"
#include "processing/JpegLibrary.h"
#include "processing/Orientation.h"
#include "processing/PixelRows.h"
#include "processing/RawYccRows.h"

namespace kzm {
namespace {

// The colours of an 8-bit picture: 236 of a palette's 256 entries. The desktop this rule comes from
// kept 20 entries of every 8-bit screen's palette for its own system colours, leaving 236 for a
// picture, and its codec asked libjpeg for that many; the gray levels of a gray photograph's copy
// still come from it.
constexpr int kPaletteColours = 236;

// The share of a picture's rows that a sink reads, and of the columns in them.
double RowShare(const TRowRequest& request, int height) {
    size_t rows = 0;
    for (const bool row : *request.rows) rows += row ? 1 : 0;
    return height > 0 ? static_cast<double>(rows) / height : 0;
}
double ColumnShare(const TRowRequest& request, int width) {
    return width > 0 ? static_cast<double>(request.columns->size()) / width : 0;
}

// The palette the library chose (gray levels or colours), as the bitmap keeps it; blue is the
// library's row 0, as the rows come out blue first.
std::vector<TPaletteEntry> LibraryPalette(const jpeg_decompress_struct& cinfo) {
    std::vector<TPaletteEntry> palette;
    if (cinfo.colormap == nullptr) return palette;
    palette.resize(static_cast<size_t>(cinfo.actual_number_of_colors));
    const bool gray = cinfo.out_color_space == JCS_GRAYSCALE;
    for (size_t i = 0; i < palette.size(); ++i) {
        if (gray) {
            const uint8_t level = cinfo.colormap[0][i];
            palette[i] = {level, level, level};
        } else {
            palette[i] = {cinfo.colormap[2][i], cinfo.colormap[1][i], cinfo.colormap[0][i]};
        }
    }
    return palette;
}

// The rows of a started decompression, read in order, each into the place the sink gives, in the
// format it asked for. How they are made is chosen once per picture: the library's own finished
// rows (palette indices or inks turned into blue, green, red on the way where the sink asked for
// colour), or, for a YCbCr picture of which the sink reads part where that costs less, the
// library's raw component rows, of which only the rows the sink reads are converted (every pixel of
// them, or only the pixels it reads).
class TRowReader {
public:
    // Made after jpeg_start_decompress; allocates what it needs here, outside the library's guard.
    TRowReader(jpeg_decompress_struct& cinfo, const TRowRequest& request, TYccConversion conversion,
               const std::vector<TPaletteEntry>& palette)
        : cinfo_(cinfo), request_(request), palette_(palette) {
        width_ = static_cast<int>(cinfo.output_width);
        if (conversion != TYccConversion::LibraryRows) {
            raw_.emplace(cinfo);
            raw_->SetColumns(*request.columns, width_, conversion);
        } else if (request.format == TRowFormat::Bgr && (cinfo.out_color_space == JCS_CMYK || cinfo.quantize_colors)) {
            const int samples = cinfo.out_color_space == JCS_CMYK ? 4 : 1;
            libraryRow_.resize(static_cast<size_t>(width_) * samples);
            invertedInks_ = cinfo.saw_Adobe_marker;
        }
    }

    // Row y into target; runs inside the library's guard, so it keeps nothing but plain data.
    void Read(int y, uint8_t* target) {
        if (raw_) {
            ReadRaw(y, target);
            return;
        }
        JSAMPROW row = libraryRow_.empty() ? target : libraryRow_.data();
        jpeg_read_scanlines(&cinfo_, &row, 1);
        if (libraryRow_.empty() || !RowRequested(request_, y)) return;
        if (cinfo_.quantize_colors)
            PaletteToBgr(libraryRow_.data(), palette_, width_, request_.columns, target);
        else
            InksToBgr(libraryRow_.data(), invertedInks_, width_, request_.columns, target);
    }

private:
    void ReadRaw(int y, uint8_t* target) {
        // An iMCU row at a time, with the one after it read ahead: the chroma filter looks one
        // row beyond.
        const int rowsPerRead = raw_->RowsPerRead();
        const int needed = std::min(y / rowsPerRead + 1, static_cast<int>(cinfo_.total_iMCU_rows) - 1);
        for (; readsDone_ <= needed; ++readsDone_)
            jpeg_read_raw_data(&cinfo_, raw_->Planes(readsDone_), static_cast<JDIMENSION>(rowsPerRead));
        if (RowRequested(request_, y)) raw_->Convert(y, target);
    }

    jpeg_decompress_struct& cinfo_;
    const TRowRequest& request_;
    const std::vector<TPaletteEntry>& palette_;
    int width_ = 0;
    std::vector<uint8_t> libraryRow_;  // indices or inks, for a sink that asked for colour
    bool invertedInks_ = false;
    std::optional<TRawYccRows> raw_;
    int readsDone_ = 0;
};

// Whether the sink asked for a format this picture has.
bool Offered(TRowFormat format, const TPictureHeader& header) {
    switch (format) {
        case TRowFormat::Bgr: return true;
        case TRowFormat::Inks: return header.colours == TStoredColours::Inks || header.colours == TStoredColours::InvertedInks;
        case TRowFormat::Indexed: return !header.palette.empty();
    }
    return false;
}

}  // namespace

void DecodeJpeg(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink) {
    JpegDecompressor decompressor;
    JpegStreamSource source;
    jpeg_decompress_struct* cinfo = &decompressor.cinfo;
    const bool eightBit = settings.outputDepth == TJPEGPixelFormat::Depth8;

    bool ok = RunGuarded(decompressor.error, [&] {
        decompressor.Create();
        AttachStreamSource(cinfo, source, stream, size);
        source.keepLeading = true;
        ReadJpegHeader(cinfo);
        source.keepLeading = false;
        cinfo->scale_num = 1;
        cinfo->scale_denom = 1;
        cinfo->do_block_smoothing = settings.blockSmoothing ? TRUE : FALSE;
        switch (cinfo->out_color_space) {
            case JCS_GRAYSCALE:
            case JCS_CMYK:
                break;
            case JCS_RGB:
                // Rows come out exactly as a 24-bit picture stores them: blue first.
                cinfo->out_color_space = JCS_EXT_BGR;
                break;
            default:
                ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
        }
        const bool fourComponents = cinfo->out_color_space == JCS_CMYK;
        if (!fourComponents && (eightBit || cinfo->out_color_space == JCS_GRAYSCALE)) {
            cinfo->quantize_colors = TRUE;
            cinfo->desired_number_of_colors = kPaletteColours;
        }
        jpeg_calc_output_dimensions(cinfo);
    });
    if (!ok) ThrowLibraryError(decompressor.error);

    TPictureHeader header;
    header.width = static_cast<int>(cinfo->output_width);
    header.height = static_cast<int>(cinfo->output_height);
    header.colours = cinfo->out_color_space == JCS_GRAYSCALE ? TStoredColours::Gray
                     : cinfo->out_color_space != JCS_CMYK    ? TStoredColours::Colour
                     : cinfo->saw_Adobe_marker                ? TStoredColours::InvertedInks
                                                              : TStoredColours::Inks;
    const std::span<const uint8_t> leading = LeadingBytes(source);
    header.orientation = ReadExifOrientation(leading.data(), leading.size());
    header.iccProfile = ReadIccProfile(leading.data(), leading.size());

    // A palette is the library's choice, known once it has started (for an 8-bit colour picture,
    // after a first pass over it); otherwise the sink is asked first, since reading only part of a
    // YCbCr picture through the raw component rows must be decided before the library starts.
    const bool quantized = cinfo->quantize_colors;
    if (quantized) {
        ok = RunGuarded(decompressor.error, [&] { jpeg_start_decompress(cinfo); });
        if (!ok) ThrowLibraryError(decompressor.error);
        header.palette = LibraryPalette(*cinfo);
    }
    const TRowRequest request = sink.Begin(header);
    if (!Offered(request.format, header)) throw std::logic_error("a sink asked for a pixel format the picture lacks");

    TYccConversion conversion = TYccConversion::LibraryRows;
    if (!quantized) {
        if (request.format == TRowFormat::Bgr && request.rows != nullptr && request.columns != nullptr &&
            RawYccRowsHandle(*cinfo))
            conversion = ChooseYccConversion(*cinfo, RowShare(request, header.height), ColumnShare(request, header.width));
        ok = RunGuarded(decompressor.error, [&] {
            if (conversion != TYccConversion::LibraryRows) cinfo->raw_data_out = TRUE;
            jpeg_start_decompress(cinfo);
        });
        if (!ok) ThrowLibraryError(decompressor.error);
    }

    TRowReader reader(*cinfo, request, conversion, header.palette);
    TRowReader* const rows = &reader;
    TPictureSink* const target = &sink;
    const int height = header.height;
    // The sink is called between library calls, never from inside one, and never raises, so a
    // library error never jumps over its frames.
    ok = RunGuarded(decompressor.error, [&] {
        for (int y = 0; y < height; ++y) {
            rows->Read(y, target->RowTarget(y));
            if (!target->RowDone(y)) return;
        }
        jpeg_finish_decompress(cinfo);
    });
    if (!ok) ThrowLibraryError(decompressor.error);
}

}  // namespace kzm
