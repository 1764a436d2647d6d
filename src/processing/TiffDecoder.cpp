#include "processing/TiffDecoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "processing/PhotographLimits.h"
#include "processing/PixelRows.h"
#include "processing/TiffLibrary.h"

namespace kzm {
namespace {

// The library, once DecodeTiff has found it loaded.
const TTiffLibrary& Tiff() { return *TiffLibrary(); }

// The most libtiff may allocate in one piece: a strip or tile as stored is never larger than the
// file, and the decoder asks it for nothing larger than a decoded tile. Without it a few bytes that
// claim a strip of gigabytes would be believed.
constexpr tmsize_t kMaxSingleAllocation = static_cast<tmsize_t>(kMaxCompressedBytes);
// The most samples a pixel may have: colours, alpha and a few extra channels (spot colours, masks)
// that are not shown. More is no photograph, and would make a row of a long picture huge.
constexpr int kMaxSamplesPerPixel = 16;
// Tiles are multiples of 16 on each side and usually a few hundred; a tile larger than the picture
// it belongs to (rounded up to 16) is allowed up to this side, so that a small picture in a standard
// tile is read while a few bytes cannot claim tiles of gigabytes.
constexpr uint32_t kSmallPictureTileSide = 1024;
// A buffer the decoder holds (a stored row, a tile, a row of tiles): far beyond any photograph's, so
// that a picture of 300 million pixels in one row is refused before so much is allocated.
constexpr uint64_t kMaxBufferBytes = uint64_t{256} << 20;

void CheckBufferBytes(uint64_t bytes) {
    if (bytes > kMaxBufferBytes) throw ETIFF("rows longer than any photograph's", EInvalidGraphic::TFault::TooLarge);
}

// The file's bytes as libtiff reads them, through the job's stream, and the first error libtiff
// reports about them. Several handles may read one file (one per plane), each with its own source,
// since each keeps its own position.
class TTiffSource {
public:
    TTiffSource(TStream& stream, uint64_t start, uint64_t size) : stream_(stream), start_(start), size_(size) {}
    TTiffSource(const TTiffSource&) = delete;
    TTiffSource& operator=(const TTiffSource&) = delete;

    // Raises what a failure of libtiff's means: the file could not be read (EReadError), or the
    // first error libtiff reported about it, or `otherwise`.
    [[noreturn]] void Fail(const char* otherwise) const {
        if (readFailed_) throw EReadError();
        throw ETIFF(error_[0] != '\0' ? error_ : otherwise);
    }

    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t count) {
        TTiffSource& self = *static_cast<TTiffSource*>(handle);
        if (count <= 0 || self.position_ >= self.size_) return 0;
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), self.size_ - self.position_));
        // Exceptions never cross into the library: a failed read is a read of nothing, and is
        // told apart from damage once libtiff returns.
        try {
            self.stream_.SetPosition(self.start_ + self.position_);
            size_t done = 0;
            while (done < wanted) {
                const size_t got = self.stream_.Read(static_cast<uint8_t*>(buffer) + done, wanted - done);
                if (got == 0) break;
                done += got;
            }
            self.position_ += done;
            return static_cast<tmsize_t>(done);
        } catch (...) {
            self.readFailed_ = true;
            return -1;
        }
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
        TTiffSource& self = *static_cast<TTiffSource*>(handle);
        const uint64_t base = whence == SEEK_CUR ? self.position_ : whence == SEEK_END ? self.size_ : 0;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return static_cast<toff_t>(-1);
        // An offset past the end is kept: reading there reads nothing, which libtiff reports.
        if (offset > UINT64_MAX / 2 - base) return static_cast<toff_t>(-1);
        self.position_ = base + offset;
        return self.position_;
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return static_cast<TTiffSource*>(handle)->size_; }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}

    static int OnError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
        TTiffSource& self = *static_cast<TTiffSource*>(userData);
        if (self.error_[0] != '\0') return 1;
        // "module: message", cut to the room there is.
        int used = 0;
        if (module != nullptr && module[0] != '\0')
            used = std::max(0, std::snprintf(self.error_, sizeof self.error_, "%.100s: ", module));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::vsnprintf(self.error_ + used, sizeof self.error_ - static_cast<size_t>(used), format, arguments);
#pragma GCC diagnostic pop
        return 1;
    }
    // Warnings (unknown tags, a tag of the wrong type that libtiff mends) say nothing a user can
    // act on; the picture is read as libtiff understands it.
    static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

private:
    TStream& stream_;
    const uint64_t start_;
    const uint64_t size_;
    uint64_t position_ = 0;
    bool readFailed_ = false;
    char error_[240] = {};
};

struct TiffCloser {
    void operator()(TIFF* tiff) const { Tiff().Close(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { Tiff().OpenOptionsFree(options); }
};
using TTiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// The file's first page, opened through the source, with the library's limit and handlers set.
TTiffHandle OpenTiff(TTiffSource& source) {
    const std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(Tiff().OpenOptionsAlloc());
    if (!options) throw EOutOfMemory();
    Tiff().OpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    Tiff().OpenOptionsSetErrorHandlerExtR(options.get(), &TTiffSource::OnError, &source);
    Tiff().OpenOptionsSetWarningHandlerExtR(options.get(), &TTiffSource::OnWarning, &source);
    // "m": never map the file; it is read through the stream.
    TTiffHandle tiff(Tiff().ClientOpenExt("TIFF", "rm", &source, &TTiffSource::Read, &TTiffSource::Write,
                                          &TTiffSource::Seek, &TTiffSource::Close, &TTiffSource::Size,
                                          &TTiffSource::Map, &TTiffSource::Unmap, options.get()));
    if (!tiff) source.Fail("not a TIFF file");
    return tiff;
}

[[noreturn]] void NotSupported(const std::string& what) { throw ETIFF(what + " are not supported"); }

uint16_t Defaulted16(TIFF* tiff, uint32_t tag) {
    uint16_t value = 0;
    Tiff().GetFieldDefaulted(tiff, tag, &value);
    return value;
}

// What the samples of the first page stand for and how they are laid out, checked to be a picture
// this decoder reads.
struct TTiffLayout {
    enum class TKind { Gray, Rgb, Palette, Inks };
    TKind kind = TKind::Rgb;
    int width = 0;
    int height = 0;
    int bits = 8;              // per sample: 1, 2, 4 (one sample a pixel only), 8 or 16
    int samples = 1;           // per pixel, as stored
    int colourSamples = 1;     // the first samples: 1 gray or palette index, 3 RGB, 4 inks
    int alphaSample = -1;      // the sample that is alpha; -1 for none
    bool premultiplied = false;
    bool minIsWhite = false;   // gray with 0 as white
    bool planar = false;       // each sample in a plane of its own
    bool tiled = false;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    int orientation = 1;
    std::vector<TPaletteEntry> palette;  // palette pictures: the colour of each index
    std::vector<uint8_t> iccProfile;

    // Bytes of a row of `pixels` pixels of `samplesInRow` samples each.
    size_t RowBytes(uint64_t pixels, int samplesInRow) const {
        return static_cast<size_t>((pixels * static_cast<uint64_t>(samplesInRow) * static_cast<uint64_t>(bits) + 7) / 8);
    }
};

// The colour map of a palette picture as blue, green, red. Entries are 16-bit, each brought to 8
// bits by the rule every format follows; a map whose entries all lie below 256 was written with
// 8-bit values by an old writer, and is taken as it stands, as libtiff's own reader takes it.
std::vector<TPaletteEntry> ReadPalette(TIFF* tiff, int bits) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (Tiff().GetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || !red || !green || !blue)
        throw ETIFF("a palette picture without its colour map");
    const size_t count = size_t{1} << bits;
    bool eightBit = true;
    for (size_t i = 0; i < count; ++i) eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    std::vector<TPaletteEntry> palette(count);
    for (size_t i = 0; i < count; ++i) {
        const auto level = [eightBit](uint16_t v) { return eightBit ? static_cast<uint8_t>(v) : EightBitSample(v); };
        palette[i] = {.red = level(red[i]), .green = level(green[i]), .blue = level(blue[i])};
    }
    return palette;
}

TTiffLayout ReadLayout(TIFF* tiff) {
    TTiffLayout layout;
    uint32_t width = 0, height = 0;
    if (Tiff().GetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || Tiff().GetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
        throw ETIFF("the picture has no size");
    CheckPictureSize(width, height, "TIFF error: the picture is larger than any photograph");
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);

    const uint16_t sampleFormat = Defaulted16(tiff, TIFFTAG_SAMPLEFORMAT);
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) NotSupported("floating-point samples");
    if (sampleFormat != SAMPLEFORMAT_UINT) NotSupported("signed or complex samples");
    layout.bits = Defaulted16(tiff, TIFFTAG_BITSPERSAMPLE);
    layout.samples = Defaulted16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    if (layout.samples < 1) throw ETIFF("no samples per pixel");
    if (layout.samples > kMaxSamplesPerPixel) NotSupported("more than 16 samples per pixel");

    uint16_t photometric = 0;
    if (Tiff().GetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1) throw ETIFF("no photometric interpretation");
    const uint16_t compression = Defaulted16(tiff, TIFFTAG_COMPRESSION);
    // YCbCr is what JPEG stores; libtiff's JPEG codec turns it into RGB as it decodes.
    if (photometric == PHOTOMETRIC_YCBCR) {
        if (compression != COMPRESSION_JPEG || Tiff().SetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1)
            NotSupported("YCbCr samples not stored as JPEG");
        photometric = PHOTOMETRIC_RGB;
    }
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            layout.kind = TTiffLayout::TKind::Gray;
            layout.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
            layout.colourSamples = 1;
            break;
        case PHOTOMETRIC_RGB:
            layout.kind = TTiffLayout::TKind::Rgb;
            layout.colourSamples = 3;
            break;
        case PHOTOMETRIC_PALETTE:
            layout.kind = TTiffLayout::TKind::Palette;
            layout.colourSamples = 1;
            break;
        case PHOTOMETRIC_SEPARATED:
            if (Defaulted16(tiff, TIFFTAG_INKSET) != INKSET_CMYK) NotSupported("inks other than CMYK");
            layout.kind = TTiffLayout::TKind::Inks;
            layout.colourSamples = 4;
            break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
            NotSupported("Lab colours");
        default:
            NotSupported("colours of photometric interpretation " + std::to_string(photometric));
    }
    if (layout.samples < layout.colourSamples) throw ETIFF("fewer samples per pixel than its colours need");

    const bool deep = layout.bits == 8 || layout.bits == 16;
    const bool packed = layout.bits == 1 || layout.bits == 2 || layout.bits == 4;
    if (!deep && !(packed && layout.samples == 1 && layout.kind != TTiffLayout::TKind::Rgb))
        NotSupported(std::to_string(layout.bits) + "-bit samples");
    if (layout.kind == TTiffLayout::TKind::Palette) {
        if (layout.bits == 16) NotSupported("16-bit palette indices");
        layout.palette = ReadPalette(tiff, layout.bits);
    }

    // The first extra sample that is alpha makes the picture transparent; other extra samples (spot
    // colours, masks, unspecified ones) are not shown. Inks are shown without theirs.
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    if (Tiff().GetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraTypes != nullptr &&
        layout.kind != TTiffLayout::TKind::Inks && layout.kind != TTiffLayout::TKind::Palette) {
        for (int i = 0; i < extraCount && layout.colourSamples + i < layout.samples; ++i) {
            if (extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA) {
                layout.alphaSample = layout.colourSamples + i;
                layout.premultiplied = extraTypes[i] == EXTRASAMPLE_ASSOCALPHA;
                break;
            }
        }
    }

    layout.planar = layout.samples > 1 && Defaulted16(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE;
    layout.tiled = Tiff().IsTiled(tiff) != 0;
    if (layout.tiled) {
        if (Tiff().GetField(tiff, TIFFTAG_TILEWIDTH, &layout.tileWidth) != 1 ||
            Tiff().GetField(tiff, TIFFTAG_TILELENGTH, &layout.tileLength) != 1 || layout.tileWidth == 0 ||
            layout.tileLength == 0)
            throw ETIFF("tiles without a size");
        const auto roomy = [](uint32_t tile, uint32_t side) {
            return tile <= std::max(kSmallPictureTileSide, (side + 15) / 16 * 16);
        };
        if (!roomy(layout.tileWidth, width) || !roomy(layout.tileLength, height))
            throw ETIFF("tiles larger than the picture");
        // Packed samples are copied from the tiles a byte at a time: each tile's row ends on a byte.
        if ((layout.tileWidth * static_cast<uint32_t>(layout.bits)) % 8 != 0) throw ETIFF("tiles of an unexpected width");
    }

    const uint16_t orientation = Defaulted16(tiff, TIFFTAG_ORIENTATION);
    layout.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (Tiff().GetField(tiff, TIFFTAG_ICCPROFILE, &profileSize, &profile) == 1 && profile != nullptr && profileSize > 0)
        layout.iccProfile.assign(static_cast<const uint8_t*>(profile), static_cast<const uint8_t*>(profile) + profileSize);
    return layout;
}

// The stored rows of the first page, each as the samples of its pixels side by side (every sample of
// a pixel before the next pixel's), in the stored depth. Asked for every row in order.
class TSampleRows {
public:
    virtual ~TSampleRows() = default;
    virtual const uint8_t* Read(int y) = 0;
};

// Strips whose pixels keep their samples together: libtiff decodes a row at a time, so only the
// stored strip and a row are held.
class TChunkyStripRows : public TSampleRows {
public:
    TChunkyStripRows(TIFF* tiff, TTiffSource& source, const TTiffLayout& layout) : tiff_(tiff), source_(source) {
        const uint64_t rowBytes = layout.RowBytes(static_cast<uint64_t>(layout.width), layout.samples);
        if (Tiff().ScanlineSize64(tiff) != rowBytes) throw ETIFF("rows of an unexpected size");
        CheckBufferBytes(rowBytes);
        row_.resize(rowBytes);
    }
    const uint8_t* Read(int y) override {
        if (Tiff().ReadScanline(tiff_, row_.data(), static_cast<uint32_t>(y), 0) < 0) source_.Fail("a row cannot be read");
        return row_.data();
    }

private:
    TIFF* tiff_;
    TTiffSource& source_;
    std::vector<uint8_t> row_;
};

// Strips with a plane per sample. libtiff decodes a strip's rows only in order, and going from one
// plane's strip to another's starts the strip over, so reading the planes row by row through one
// handle would decode every strip again for each of its rows. Each plane is read through a handle
// of its own instead, each going down its plane once: still only the stored strips and a row each.
class TPlanarStripRows : public TSampleRows {
public:
    TPlanarStripRows(TStream& stream, uint64_t start, uint64_t size, TIFF* first, TTiffSource& firstSource,
                     const TTiffLayout& layout)
        : bytesPerSample_(layout.bits / 8), samples_(layout.samples), width_(layout.width) {
        const size_t planeBytes = layout.RowBytes(static_cast<uint64_t>(layout.width), 1);
        if (Tiff().ScanlineSize64(first) != planeBytes) throw ETIFF("rows of an unexpected size");
        CheckBufferBytes(uint64_t{planeBytes} * 2 * static_cast<uint64_t>(samples_));
        planes_.resize(static_cast<size_t>(samples_));
        planes_[0].tiff = first;
        planes_[0].source = &firstSource;
        for (size_t s = 1; s < planes_.size(); ++s) {
            planes_[s].ownSource = std::make_unique<TTiffSource>(stream, start, size);
            planes_[s].source = planes_[s].ownSource.get();
            planes_[s].handle = OpenTiff(*planes_[s].ownSource);
            planes_[s].tiff = planes_[s].handle.get();
        }
        for (Plane& plane : planes_) plane.row.resize(planeBytes);
        row_.resize(planeBytes * planes_.size());
    }
    const uint8_t* Read(int y) override {
        for (size_t s = 0; s < planes_.size(); ++s) {
            Plane& plane = planes_[s];
            if (Tiff().ReadScanline(plane.tiff, plane.row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(s)) < 0)
                plane.source->Fail("a row cannot be read");
            const size_t step = static_cast<size_t>(samples_) * bytesPerSample_;
            uint8_t* out = row_.data() + s * bytesPerSample_;
            const uint8_t* in = plane.row.data();
            for (int x = 0; x < width_; ++x, out += step, in += bytesPerSample_) std::memcpy(out, in, bytesPerSample_);
        }
        return row_.data();
    }

private:
    struct Plane {
        std::unique_ptr<TTiffSource> ownSource;
        TTiffHandle handle;
        TTiffSource* source = nullptr;
        TIFF* tiff = nullptr;
        std::vector<uint8_t> row;
    };
    const size_t bytesPerSample_;
    const int samples_;
    const int width_;
    std::vector<Plane> planes_;  // the first plane's handle belongs to the caller
    std::vector<uint8_t> row_;
};

// Tiles, a row of them decoded whenever a row needs it: a row of tiles is held, never the picture.
class TTileRows : public TSampleRows {
public:
    TTileRows(TIFF* tiff, TTiffSource& source, const TTiffLayout& layout)
        : tiff_(tiff), source_(source), layout_(layout) {
        across_ = (static_cast<uint32_t>(layout.width) + layout.tileWidth - 1) / layout.tileWidth;
        const int tileSamples = layout.planar ? 1 : layout.samples;
        tileRowBytes_ = layout.RowBytes(layout.tileWidth, tileSamples);
        if (Tiff().TileSize64(tiff) != tileRowBytes_ * layout.tileLength) throw ETIFF("tiles of an unexpected size");
        bandStep_ = layout.RowBytes(static_cast<uint64_t>(across_) * layout.tileWidth, layout.samples);
        CheckBufferBytes(uint64_t{bandStep_} * layout.tileLength);
        tile_.resize(tileRowBytes_ * layout.tileLength);
        band_.resize(bandStep_ * layout.tileLength);
    }
    const uint8_t* Read(int y) override {
        const uint32_t row = static_cast<uint32_t>(y);
        if (row % layout_.tileLength == 0) ReadBand(row);
        return band_.data() + bandStep_ * (row % layout_.tileLength);
    }

private:
    void ReadBand(uint32_t top) {
        const int planes = layout_.planar ? layout_.samples : 1;
        const size_t bytesPerSample = static_cast<size_t>(std::max(layout_.bits / 8, 1));
        for (uint32_t column = 0; column < across_; ++column) {
            for (int plane = 0; plane < planes; ++plane) {
                const uint32_t tile =
                    Tiff().ComputeTile(tiff_, column * layout_.tileWidth, top, 0, static_cast<uint16_t>(plane));
                if (Tiff().ReadEncodedTile(tiff_, tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) < 0)
                    source_.Fail("a tile cannot be read");
                for (uint32_t r = 0; r < layout_.tileLength; ++r) {
                    const uint8_t* in = tile_.data() + tileRowBytes_ * r;
                    uint8_t* out = band_.data() + bandStep_ * r + tileRowBytes_ * column * planes;
                    if (!layout_.planar) {
                        std::memcpy(out, in, tileRowBytes_);
                        continue;
                    }
                    // A plane's samples go to their place among each pixel's samples.
                    const size_t step = static_cast<size_t>(layout_.samples) * bytesPerSample;
                    out += plane * bytesPerSample;
                    for (uint32_t x = 0; x < layout_.tileWidth; ++x, out += step, in += bytesPerSample)
                        std::memcpy(out, in, bytesPerSample);
                }
            }
        }
    }

    TIFF* tiff_;
    TTiffSource& source_;
    const TTiffLayout& layout_;
    uint32_t across_ = 0;
    size_t tileRowBytes_ = 0;  // a row of one tile (of one plane)
    size_t bandStep_ = 0;      // a row of the tiles across the picture
    std::vector<uint8_t> tile_;
    std::vector<uint8_t> band_;
};

// A stored row, as its samples come, into the row the sink asked for. Deeper samples are brought
// to 8 bits, packed ones unpacked, and the samples not shown left out before the rules every format
// shares (PixelRows.h) lay them out.
class TRowConverter {
public:
    TRowConverter(const TTiffLayout& layout, const TRowRequest& request) : layout_(layout), request_(request) {
        shown_ = layout.colourSamples + (layout.alphaSample >= 0 ? 1 : 0);
        const size_t width = static_cast<size_t>(layout.width);
        if (layout.bits == 16) eightBit_.resize(width * static_cast<size_t>(layout.samples));
        if (layout.bits < 8 || layout.samples != shown_ || layout.minIsWhite) unit_.resize(width * static_cast<size_t>(shown_));
    }

    void Convert(const uint8_t* stored, uint8_t* target) {
        const uint8_t* samples = stored;
        const size_t pixels = static_cast<size_t>(layout_.width);
        if (layout_.bits == 16) {
            EightBitSamples(reinterpret_cast<const uint16_t*>(stored), eightBit_.size(), eightBit_.data());
            samples = eightBit_.data();
        }
        if (layout_.bits < 8) {
            Unpack(stored);
            samples = unit_.data();
        } else if (!unit_.empty()) {
            // The shown samples of each pixel, colours then alpha; gray with 0 as white turned over.
            const size_t step = static_cast<size_t>(layout_.samples);
            for (size_t x = 0; x < pixels; ++x) {
                const uint8_t* in = samples + x * step;
                uint8_t* out = unit_.data() + x * static_cast<size_t>(shown_);
                for (int c = 0; c < layout_.colourSamples; ++c) out[c] = in[c];
                if (layout_.minIsWhite) out[0] = static_cast<uint8_t>(255 - out[0]);
                if (layout_.alphaSample >= 0) out[layout_.colourSamples] = in[layout_.alphaSample];
            }
            samples = unit_.data();
        }
        const bool alpha = layout_.alphaSample >= 0;
        switch (layout_.kind) {
            case TTiffLayout::TKind::Gray:
                GrayToBgr(samples, alpha, layout_.premultiplied, layout_.width, request_.columns, target);
                break;
            case TTiffLayout::TKind::Rgb:
                RgbToBgr(samples, alpha, layout_.premultiplied, layout_.width, request_.columns, target);
                break;
            case TTiffLayout::TKind::Palette:
                PaletteToBgr(samples, layout_.palette, layout_.width, request_.columns, target);
                break;
            case TTiffLayout::TKind::Inks:
                if (request_.format == TRowFormat::Inks)
                    std::memcpy(target, samples, pixels * 4);
                else
                    InksToBgr(samples, false, layout_.width, request_.columns, target);
                break;
        }
    }

private:
    // Packed samples (1, 2 or 4 bits, the first pixel in the highest bits) to a byte each: a gray
    // level spread over 0 to 255, or a palette index.
    void Unpack(const uint8_t* stored) {
        const int bits = layout_.bits;
        const unsigned mask = (1u << bits) - 1;
        const bool gray = layout_.kind == TTiffLayout::TKind::Gray;
        for (size_t x = 0; x < static_cast<size_t>(layout_.width); ++x) {
            const size_t bit = x * static_cast<size_t>(bits);
            const unsigned value = (stored[bit / 8] >> (8 - bits - bit % 8)) & mask;
            unsigned level = gray ? value * 255 / mask : value;
            if (gray && layout_.minIsWhite) level = 255 - level;
            unit_[x] = static_cast<uint8_t>(level);
        }
    }

    const TTiffLayout& layout_;
    const TRowRequest& request_;
    int shown_ = 0;
    std::vector<uint8_t> eightBit_;
    std::vector<uint8_t> unit_;
};

bool Offered(TRowFormat format, const TTiffLayout& layout) {
    return format == TRowFormat::Bgr || (format == TRowFormat::Inks && layout.kind == TTiffLayout::TKind::Inks);
}

}  // namespace

void DecodeTiff(TStream& stream, uint64_t size, const TDecodeSettings&, TPictureSink& sink) {
    if (TiffLibrary() == nullptr) throw EDecoderMissing("TIFF", kTiffPackage);
    const uint64_t start = stream.Position();
    TTiffSource source(stream, start, size);
    const TTiffHandle tiff = OpenTiff(source);
    const TTiffLayout layout = ReadLayout(tiff.get());

    std::unique_ptr<TSampleRows> rows;
    if (layout.tiled)
        rows = std::make_unique<TTileRows>(tiff.get(), source, layout);
    else if (layout.planar)
        rows = std::make_unique<TPlanarStripRows>(stream, start, size, tiff.get(), source, layout);
    else
        rows = std::make_unique<TChunkyStripRows>(tiff.get(), source, layout);

    TPictureHeader header;
    header.width = layout.width;
    header.height = layout.height;
    header.colours = layout.kind == TTiffLayout::TKind::Gray   ? TStoredColours::Gray
                     : layout.kind == TTiffLayout::TKind::Inks ? TStoredColours::Inks
                                                               : TStoredColours::Colour;
    // TIFF keeps the Orientation tag with EXIF's values; the sink turns the rows.
    header.orientation = layout.orientation;
    header.iccProfile = layout.iccProfile;
    const TRowRequest request = sink.Begin(header);
    if (!Offered(request.format, layout)) throw std::logic_error("a sink asked for a pixel format the picture lacks");

    TRowConverter converter(layout, request);
    for (int y = 0; y < layout.height; ++y) {
        const uint8_t* stored = rows->Read(y);
        uint8_t* target = sink.RowTarget(y);
        if (RowRequested(request, y)) converter.Convert(stored, target);
        if (!sink.RowDone(y)) return;
    }
}

}  // namespace kzm
