#include "processing/JpegImage.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ReplacingFileStream.h"
#include "processing/JpegLibrary.h"
#include "processing/RawYccRows.h"

namespace kzm {

TJPEGSettings DefaultJPEGSettings;

namespace {

constexpr int kPaletteColours = 236;

[[noreturn]] void ThrowLibraryError(const JpegErrorManager& error) {
    if (error.bufferOutOfMemory) throw EStreamError::OutOfMemory();
    throw EJPEG(error.pub.msg_code);
}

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

}  // namespace

TJPEGImage::TJPEGImage() : compressed_(std::make_shared<TJPEGData>()), settings_(DefaultJPEGSettings) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::ReadFromFile(const std::string& path) {
    TFileStream file(path, TFileMode::OpenReadShareDenyWrite);
    ReadFromStream(file);
}

void TJPEGImage::ReadFromStream(TStream& stream) {
    const uint64_t size = stream.Size();
    const uint64_t position = stream.Position();
    TakeCompressed(stream, size > position ? size - position : 0);
}

void TJPEGImage::ReadBlock(TStream& stream) {
    uint8_t length[4];
    stream.ReadBuffer(length, 4);
    const uint32_t count = static_cast<uint32_t>(length[0]) | (static_cast<uint32_t>(length[1]) << 8) |
                           (static_cast<uint32_t>(length[2]) << 16) | (static_cast<uint32_t>(length[3]) << 24);
    TakeCompressed(stream, count);
}

void TJPEGImage::TakeCompressed(TStream& stream, uint64_t count) {
    compressed_ = std::make_shared<TJPEGData>();
    decoded_.reset();
    // Refused before a byte is read: a huge file given as a photograph would otherwise be taken
    // into memory whole.
    if (count > SIZE_MAX || count > kMaxCompressedBytes) throw EStreamError::OutOfMemory();
    TJPEGData& data = *compressed_;
    data.Bytes.emplace();
    data.Bytes->SetSize(static_cast<size_t>(count));
    stream.ReadBuffer(data.Bytes->Memory(), static_cast<size_t>(count));

    if (count > 0) {
        JpegDecompressor decompressor;
        JpegMemorySource source;
        jpeg_decompress_struct* cinfo = &decompressor.cinfo;
        const uint8_t* bytes = data.Bytes->Memory();
        const bool ok = RunGuarded(decompressor.error, [&] {
            decompressor.Create();
            AttachMemorySource(cinfo, source, bytes, static_cast<size_t>(count));
            ReadJpegHeader(cinfo);
        });
        if (!ok) ThrowLibraryError(decompressor.error);
        data.DataWidth = static_cast<int32_t>(cinfo->image_width);
        data.DataHeight = static_cast<int32_t>(cinfo->image_height);
        data.IsGray = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    }
    Changed();
}

namespace {

// Decoded rows straight into a picture's own rows.
class BitmapRowSink : public TJPEGRowSink {
public:
    explicit BitmapRowSink(TBitmap& picture) : picture_(picture) {}
    void Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) override {
        picture_.SetPixelFormat(format);
        picture_.SetWidth(width);
        picture_.SetHeight(height);
        if (format == TPixelFormat::pf8bit) {
            picture_.SetPalette(std::move(palette));
            paletteSet_ = true;
        }
        firstRow_ = picture_.ScanLine(0);
        rowStep_ = picture_.RowStep();
    }
    uint8_t* RowTarget(int y) override { return firstRow_ + rowStep_ * static_cast<ptrdiff_t>(y); }
    void RowDone(int) override {}
    bool PaletteSet() const { return paletteSet_; }

private:
    TBitmap& picture_;
    uint8_t* firstRow_ = nullptr;
    ptrdiff_t rowStep_ = 0;
    bool paletteSet_ = false;
};

}  // namespace

TBitmap& TJPEGImage::DecodedBitmap() {
    if (decoded_) return *decoded_;
    decoded_ = std::make_unique<TBitmap>();
    TBitmap& picture = *decoded_;
    BitmapRowSink sink(picture);
    DecodeRows(sink);
    if (sink.PaletteSet()) Changed();
    return picture;
}

namespace {

// The rest of a decoding started with raw_data_out: an iMCU row at a time, with the one after it
// read ahead (the chroma filter looks one row beyond), and only the pixels the sink reads converted.
void DecodeSampledPixels(JpegDecompressor& decompressor, TJPEGRowSink& sink) {
    jpeg_decompress_struct* cinfo = &decompressor.cinfo;
    TRawYccRows pixels(*cinfo);
    const std::vector<bool>* sampledRows = nullptr;
    const std::vector<int>* sampledColumns = nullptr;
    std::vector<int> everyColumn;
    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    if (!sink.Sampled(sampledRows, sampledColumns)) {
        everyColumn.resize(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) everyColumn[static_cast<size_t>(x)] = x;
        sampledColumns = &everyColumn;
    }
    const int reads = static_cast<int>(cinfo->total_iMCU_rows);
    const int rowsPerRead = pixels.RowsPerRead();
    TRawYccRows* const rows = &pixels;
    TJPEGRowSink* const target = &sink;

    const bool ok = RunGuarded(decompressor.error, [&] {
        jpeg_read_raw_data(cinfo, rows->Planes(0), static_cast<JDIMENSION>(rowsPerRead));
        for (int k = 0; k < reads; ++k) {
            if (k + 1 < reads) jpeg_read_raw_data(cinfo, rows->Planes(k + 1), static_cast<JDIMENSION>(rowsPerRead));
            const int end = std::min(height, (k + 1) * rowsPerRead);
            for (int y = k * rowsPerRead; y < end; ++y) {
                uint8_t* const row = target->RowTarget(y);
                const bool read = sampledRows == nullptr ||
                                  (static_cast<size_t>(y) < sampledRows->size() && (*sampledRows)[static_cast<size_t>(y)]);
                if (read) rows->Convert(y, *sampledColumns, width, row);
                target->RowDone(y);
            }
        }
        jpeg_finish_decompress(cinfo);
    });
    if (!ok) ThrowLibraryError(decompressor.error);
}

// Decodes with these settings into the sink from the source `attach` gives the library (called
// inside the library's guard). `headerRead` runs, also inside it, as soon as the header is read;
// `leading` then gives the bytes for the sink's Header.
template <class Attach, class HeaderRead, class Leading>
void DecodeIntoSink(const TJPEGSettings& settings, TJPEGRowSink& sink, Attach&& attach, HeaderRead&& headerRead,
                    Leading&& leading) {
    JpegDecompressor decompressor;
    jpeg_decompress_struct* cinfo = &decompressor.cinfo;
    const bool eightBit = settings.OutputDepth == TJPEGPixelFormat::Depth8;
    const bool smoothing = settings.BlockSmoothing;
    const bool fewPixels = sink.SamplesFewPixels();
    bool raw = false;

    bool ok = RunGuarded(decompressor.error, [&] {
        decompressor.Create();
        attach(cinfo);
        ReadJpegHeader(cinfo);
        headerRead();
        cinfo->scale_num = 1;
        cinfo->scale_denom = 1;
        cinfo->do_block_smoothing = smoothing ? TRUE : FALSE;
        switch (cinfo->out_color_space) {
            case JCS_GRAYSCALE:
                break;
            case JCS_RGB:
                // Rows come out exactly as a 24-bit picture stores them: blue first.
                cinfo->out_color_space = JCS_EXT_BGR;
                break;
            case JCS_CMYK:
                break;
            default:
                ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
        }
        const bool fourComponents = cinfo->out_color_space == JCS_CMYK;
        if (!fourComponents && (eightBit || cinfo->out_color_space == JCS_GRAYSCALE)) {
            cinfo->quantize_colors = TRUE;
            cinfo->desired_number_of_colors = kPaletteColours;
        }
        // For a sink that reads few pixels, the library stops before upsampling and colour
        // conversion, and only the pixels read are converted (the same bytes).
        raw = fewPixels && RawYccRowsHandle(*cinfo);
        if (raw) cinfo->raw_data_out = TRUE;
    });
    if (!ok) ThrowLibraryError(decompressor.error);
    const auto [leadingBytes, leadingSize] = leading();
    sink.Header(leadingBytes, leadingSize);
    const bool gray = cinfo->out_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo->out_color_space == JCS_CMYK;

    ok = RunGuarded(decompressor.error, [&] { jpeg_start_decompress(cinfo); });
    if (!ok) ThrowLibraryError(decompressor.error);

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
    const int width = static_cast<int>(cinfo->output_width);
    sink.Start(width, static_cast<int>(cinfo->output_height),
               cinfo->quantize_colors ? TPixelFormat::pf8bit : TPixelFormat::pf24bit, std::move(palette));

    if (raw) {
        DecodeSampledPixels(decompressor, sink);
        return;
    }

    // Four-component rows need a row of their own before they are turned into blue, green, red.
    std::vector<uint8_t> cmykRow(cmyk ? static_cast<size_t>(cinfo->output_width) * 4 : 0);
    uint8_t* const cmykRowData = cmykRow.data();
    const bool adobeInverted = cmyk && cinfo->saw_Adobe_marker;
    TJPEGRowSink* const rows = &sink;

    // The sink is called between library calls, never from inside one, so a library error never
    // jumps over its frames.
    ok = RunGuarded(decompressor.error, [&] {
        while (cinfo->output_scanline < cinfo->output_height) {
            const int y = static_cast<int>(cinfo->output_scanline);
            uint8_t* const row = rows->RowTarget(y);
            JSAMPROW target = cmyk ? cmykRowData : row;
            if (jpeg_read_scanlines(cinfo, &target, 1) == 0) continue;
            if (cmyk) CmykRowToBgr(cmykRowData, row, width, adobeInverted);
            rows->RowDone(y);
        }
        jpeg_finish_decompress(cinfo);
    });
    if (!ok) ThrowLibraryError(decompressor.error);
}

}  // namespace

void TJPEGImage::DecodeRows(TJPEGRowSink& sink) {
    // An object that never held bytes has nothing to decode.
    if (!compressed_->Bytes) return;
    const TMemoryStream& bytes = *compressed_->Bytes;
    const uint8_t* const data = bytes.Memory();
    const auto size = static_cast<size_t>(bytes.Size());
    JpegMemorySource source;
    DecodeIntoSink(
        settings_, sink, [&](j_decompress_ptr cinfo) { AttachMemorySource(cinfo, source, data, size); }, [] {},
        [&] { return std::pair{data, size}; });
}

void DecodeJpegFile(TFileStream& file, const TJPEGSettings& settings, TJPEGRowSink& sink) {
    const uint64_t size = file.Size();
    // The same refusal as for a whole-file read, though the file is never held whole here: a
    // file this large is no photograph.
    if (size > SIZE_MAX || size > kMaxCompressedBytes) throw EStreamError::OutOfMemory();
    JpegStreamSource source;
    DecodeIntoSink(
        settings, sink,
        [&](j_decompress_ptr cinfo) {
            AttachStreamSource(cinfo, source, file, size);
            source.keepLeading = true;
        },
        [&] { source.keepLeading = false; },
        [&] { return std::pair<const uint8_t*, size_t>{source.leading.data(), source.leading.size()}; });
}

void TJPEGImage::CopyToBitmap(TBitmap& target) { target.Assign(DecodedBitmap()); }

void TJPEGImage::CopyFromBitmap(const TBitmap& source) {
    auto copy = std::make_unique<TBitmap>(source);
    compressed_ = std::make_shared<TJPEGData>();
    decoded_ = std::move(copy);
    Changed();
}

void TJPEGImage::Encode() {
    JpegCompressor compressor;
    jpeg_compress_struct* cinfo = &compressor.cinfo;
    bool ok = RunGuarded(compressor.error, [&] { compressor.Create(); });
    if (!ok) ThrowLibraryError(compressor.error);

    if (compressed_->Bytes) compressed_ = std::make_shared<TJPEGData>();
    TJPEGData& data = *compressed_;
    data.Bytes.emplace();
    if (!decoded_ || decoded_->Empty()) return;

    data.DataWidth = decoded_->Width();
    data.DataHeight = decoded_->Height();
    data.IsGray = false;
    cinfo->image_width = static_cast<JDIMENSION>(decoded_->Width());
    cinfo->image_height = static_cast<JDIMENSION>(decoded_->Height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_EXT_BGR;

    // A 24-bit picture is shared, not copied; only another format costs a converted copy.
    TBitmap working(*decoded_);
    working.SetPixelFormat(TPixelFormat::pf24bit);
    const TBitmap& rows = working;
    const uint8_t* const firstRow = rows.ScanLine(0);
    const ptrdiff_t rowStep = rows.RowStep();
    const int quality = settings_.Quality;
    JpegMemoryDestination destination;
    TMemoryStream* const out = &*data.Bytes;

    ok = RunGuarded(compressor.error, [&] {
        jpeg_set_defaults(cinfo);
        jpeg_set_quality(cinfo, quality, TRUE);
        AttachMemoryDestination(cinfo, destination, *out);
        jpeg_start_compress(cinfo, TRUE);
        const uint8_t* row = firstRow;
        while (cinfo->next_scanline < cinfo->image_height) {
            // libjpeg's row type is not const, but the encoder only reads from it.
            JSAMPROW pointer = const_cast<uint8_t*>(row);
            const JDIMENSION done = jpeg_write_scanlines(cinfo, &pointer, 1);
            row += rowStep * static_cast<ptrdiff_t>(done);
        }
        jpeg_finish_compress(cinfo);
    });
    if (!ok) {
        data.Bytes.reset();
        ThrowLibraryError(compressor.error);
    }
}

void TJPEGImage::WriteToStream(TStream& stream) {
    if (!compressed_->Bytes) Encode();
    const TMemoryStream& bytes = *compressed_->Bytes;
    stream.WriteBuffer(bytes.Memory(), static_cast<size_t>(bytes.Size()));
}

void TJPEGImage::WriteToFile(const std::string& path, unsigned permissions) {
    // What holds the name is checked, and the new file made beside it, before any encoding work.
    TReplacingFileStream file(path, permissions);
    WriteToStream(file);
    file.Commit();
}

int TJPEGImage::PixelWidth() const { return decoded_ ? decoded_->Width() : compressed_->DataWidth; }
int TJPEGImage::PixelHeight() const { return decoded_ ? decoded_->Height() : compressed_->DataHeight; }

bool TJPEGImage::IsEmpty() const { return !compressed_->Bytes && (!decoded_ || decoded_->Empty()); }

void TJPEGImage::DrawScaled(TCanvas& canvas, const TRect& rect) { canvas.StretchDraw(rect, DecodedBitmap()); }

void InitializeJpegCodec(int screenBitsPerPixel) {
    DefaultJPEGSettings.OutputDepth = (screenBitsPerPixel > 0 && screenBitsPerPixel <= 8)
                                          ? TJPEGPixelFormat::Depth8
                                          : TJPEGPixelFormat::Depth24;
    const TGraphicClass jpegClass{TJPEGImage::ClassName, [] { return std::make_unique<TJPEGImage>(); }};
    TPicture::UnregisterGraphicClass(TJPEGImage::ClassName);
    TPicture::RegisterFileFormat("jpeg", "JPEG Image File", jpegClass);
    TPicture::RegisterFileFormat("jpg", "JPEG Image File", jpegClass);
}

void FinalizeJpegCodec() { TPicture::UnregisterGraphicClass(TJPEGImage::ClassName); }

}  // namespace kzm
