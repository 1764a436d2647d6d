#include "processing/JpegDecoder.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/Exceptions.h"
#include "processing/IccProfile.h"
#include "processing/JpegLibrary.h"
#include "processing/JpegSettings.h"
#include "processing/Orientation.h"
#include "processing/RawYccRows.h"

namespace kzm {
namespace {

// The pixels a sink reads, as it names them.
struct TSampledPixels {
    const std::vector<bool>* rows = nullptr;
    const std::vector<int>* columns = nullptr;
};

// The share of a picture's rows that a sink reads, and of the columns in them.
double RowShare(const TSampledPixels& sampled, int height) {
    size_t rows = 0;
    for (const bool row : *sampled.rows) rows += row ? 1 : 0;
    return height > 0 ? static_cast<double>(rows) / height : 0;
}
double ColumnShare(const TSampledPixels& sampled, int width) {
    return width > 0 ? static_cast<double>(sampled.columns->size()) / width : 0;
}

constexpr int kPaletteColours = 236;

// Four-component rows (CMYK, or YCCK converted to CMYK by the library) to blue, green, red.
// Files written by Adobe applications store the inks inverted (0 = full ink); others store them
// plainly (255 = full ink).
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool adobeInverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!adobeInverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
    }
}

// The rows of a started decompression, read in order, each into the place the sink gives. How they
// are made is chosen once per picture: the library's own finished rows (four-component ones turned
// into blue, green, red on the way, unless the sink takes the inks), or, for a sink that reads part
// of a YCbCr picture where that costs less, the library's raw component rows, of which only the
// rows the sink reads are converted (every pixel of them, or only the pixels it reads).
class TRowReader {
public:
    // Made after jpeg_start_decompress and the sink's Start; allocates what it needs here, outside
    // the library's guard. `sampled` names the pixels to convert on the raw path.
    TRowReader(jpeg_decompress_struct& cinfo, const TSampledPixels* sampled, TYccConversion conversion, bool inks)
        : cinfo_(cinfo) {
        width_ = static_cast<int>(cinfo.output_width);
        if (sampled != nullptr) {
            raw_.emplace(cinfo);
            raw_->SetColumns(*sampled->columns, width_, conversion);
            sampledRows_ = sampled->rows;
        } else if (cinfo.out_color_space == JCS_CMYK && !inks) {
            cmykRow_.resize(static_cast<size_t>(width_) * 4);
            adobeInverted_ = cinfo.saw_Adobe_marker;
        }
    }

    // Row y into target; runs inside the library's guard, so it keeps nothing but plain data.
    void Read(int y, uint8_t* target) {
        if (raw_) {
            ReadRaw(y, target);
            return;
        }
        JSAMPROW row = cmykRow_.empty() ? target : cmykRow_.data();
        jpeg_read_scanlines(&cinfo_, &row, 1);
        if (!cmykRow_.empty()) CmykRowToBgr(cmykRow_.data(), target, width_, adobeInverted_);
    }

private:
    void ReadRaw(int y, uint8_t* target) {
        // An iMCU row at a time, with the one after it read ahead: the chroma filter looks one
        // row beyond.
        const int rowsPerRead = raw_->RowsPerRead();
        const int needed = std::min(y / rowsPerRead + 1, static_cast<int>(cinfo_.total_iMCU_rows) - 1);
        for (; readsDone_ <= needed; ++readsDone_)
            jpeg_read_raw_data(&cinfo_, raw_->Planes(readsDone_), static_cast<JDIMENSION>(rowsPerRead));
        if (static_cast<size_t>(y) < sampledRows_->size() && (*sampledRows_)[static_cast<size_t>(y)])
            raw_->Convert(y, target);
    }

    jpeg_decompress_struct& cinfo_;
    int width_ = 0;
    std::vector<uint8_t> cmykRow_;
    bool adobeInverted_ = false;
    std::optional<TRawYccRows> raw_;
    const std::vector<bool>* sampledRows_ = nullptr;
    int readsDone_ = 0;
};

}  // namespace

void DecodeJpeg(TStream& stream, uint64_t size, const TJPEGSettings& settings, TRowSink& sink) {
    // A file this large is no photograph: refused before a byte is read.
    if (size > SIZE_MAX || size > kMaxCompressedBytes) throw EStreamError::OutOfMemory();
    JpegDecompressor decompressor;
    JpegStreamSource source;
    jpeg_decompress_struct* cinfo = &decompressor.cinfo;
    const bool eightBit = settings.OutputDepth == TJPEGPixelFormat::Depth8;
    const bool smoothing = settings.BlockSmoothing;
    const bool fewPixels = sink.SamplesFewPixels();

    bool ok = RunGuarded(decompressor.error, [&] {
        decompressor.Create();
        AttachStreamSource(cinfo, source, stream, size);
        source.keepLeading = true;
        ReadJpegHeader(cinfo);
        source.keepLeading = false;
        cinfo->scale_num = 1;
        cinfo->scale_denom = 1;
        cinfo->do_block_smoothing = smoothing ? TRUE : FALSE;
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
    const bool gray = cinfo->out_color_space == JCS_GRAYSCALE;
    const bool fourComponents = cinfo->out_color_space == JCS_CMYK;
    const TStoredColours colours = gray             ? TStoredColours::Gray
                                   : !fourComponents ? TStoredColours::Colour
                                   : cinfo->saw_Adobe_marker ? TStoredColours::InvertedInks
                                                             : TStoredColours::Inks;
    TPictureHeader header;
    header.colours = colours;
    const std::span<const uint8_t> leading = LeadingBytes(source);
    header.orientation = ReadExifOrientation(leading.data(), leading.size());
    header.iccProfile = ReadIccProfile(leading.data(), leading.size());
    sink.Header(header);
    const bool inks = fourComponents && sink.TakesInks();

    // For a sink that reads few pixels of a YCbCr picture, the library may stop before upsampling
    // and colour conversion, so that only the rows or pixels read are converted (the same bytes).
    // Whether that pays depends on how many the sink reads, which it names once started; so it is
    // started first, as the library must know before it starts.
    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    const bool rawPossible = fewPixels && RawYccRowsHandle(*cinfo);
    TSampledPixels sampled;
    TYccConversion conversion = TYccConversion::LibraryRows;
    if (rawPossible) {
        sink.Start(width, height, TPixelFormat::pf24bit, {});
        if (sink.Sampled(sampled.rows, sampled.columns))
            conversion = ChooseYccConversion(*cinfo, RowShare(sampled, height), ColumnShare(sampled, width));
    }
    const bool raw = conversion != TYccConversion::LibraryRows;

    ok = RunGuarded(decompressor.error, [&] {
        if (raw) cinfo->raw_data_out = TRUE;
        jpeg_start_decompress(cinfo);
    });
    if (!ok) ThrowLibraryError(decompressor.error);

    if (!rawPossible) {
        std::vector<TPaletteEntry> palette;
        if (cinfo->colormap != nullptr) {
            palette.resize(static_cast<size_t>(cinfo->actual_number_of_colors));
            for (size_t i = 0; i < palette.size(); ++i) {
                if (gray) {
                    const uint8_t level = cinfo->colormap[0][i];
                    palette[i] = {level, level, level};
                } else {
                    palette[i] = {cinfo->colormap[2][i], cinfo->colormap[1][i], cinfo->colormap[0][i]};
                }
            }
        }
        sink.Start(width, height, cinfo->quantize_colors ? TPixelFormat::pf8bit : TPixelFormat::pf24bit,
                   std::move(palette));
    }

    TRowReader reader(*cinfo, raw ? &sampled : nullptr, conversion, inks);
    TRowReader* const rows = &reader;
    TRowSink* const target = &sink;
    // The sink is called between library calls, never from inside one, so a library error never
    // jumps over its frames.
    ok = RunGuarded(decompressor.error, [&] {
        for (int y = 0; y < height; ++y) {
            rows->Read(y, target->RowTarget(y));
            target->RowDone(y);
        }
        jpeg_finish_decompress(cinfo);
    });
    if (!ok) ThrowLibraryError(decompressor.error);
}

}  // namespace kzm
