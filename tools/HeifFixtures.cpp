/*
 * Makes HEIF and AVIF files in memory, partly through libheif's encoders and partly by writing
 * boxes byte by byte. EncodeHeif turns RGB into YCbCr planes, attaches colour data, encodes, and
 * collects the file through a writer callback. EncodeHeifGrid runs it once per tile, cuts the
 * decoder configuration and coded data out of each result, and wraps them in a new container. The
 * sample list names such files; the damaged list truncates them or patches them at offsets found
 * by searching for four-character codes. libheif objects sit in unique_ptrs, so an exception from
 * Check still releases them.
 */
#include "HeifFixtures.h"

#include "IccFixtures.h"
#include "PictureFixtures.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <libheif/heif.h>

namespace kzm::fixtures {
namespace {

struct ContextFreer {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct ImageReleaser {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct EncoderReleaser {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct OptionsFreer {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};
struct NclxFreer {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// Turns a libheif error into an exception. The message is copied into the string, so it need not
// outlive the error.
void Check(const heif_error& error) {
    if (error.code != heif_error_Ok) throw std::runtime_error(std::string("libheif: ") + error.message);
}

// Output callback for heif_context_write: userdata is the vector given there, and each call adds
// its piece at the end, so the file may arrive in several parts.
heif_error Append(heif_context*, const void* data, size_t size, void* userdata) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(userdata);
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

std::vector<uint8_t> EncodeHeif(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                                const THeifOptions& options) {
    const int channels = alpha ? 4 : 3;
    // The loops below index the pixels without further checks, so the buffer must match the size
    // exactly: 64 x 48 without alpha is 9216 bytes.
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels))
        throw std::runtime_error("EncodeHeif: the pixels do not fill the picture");
    // The picture goes to the encoder as YCbCr with chroma at half resolution both ways (BT.601,
    // full range, as JPEG has it), as phones and cameras store photographs: libheif would keep an
    // RGB picture's chroma whole.
    const bool deep = options.bitDepth > 8;
    heif_image* made = nullptr;
    Check(heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &made));
    // Ownership is taken only after Check has passed, and from here on any throw releases the
    // image.
    const std::unique_ptr<heif_image, ImageReleaser> image(made);
    // Rounded up, so that an odd last column or row still has a chroma sample: a width of 65 gives
    // 33.
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const int depth = deep ? 10 : 8;
    Check(heif_image_add_plane(image.get(), heif_channel_Y, width, height, depth));
    Check(heif_image_add_plane(image.get(), heif_channel_Cb, chromaWidth, chromaHeight, depth));
    Check(heif_image_add_plane(image.get(), heif_channel_Cr, chromaWidth, chromaHeight, depth));
    if (alpha) Check(heif_image_add_plane(image.get(), heif_channel_Alpha, width, height, depth));
    struct Plane {
        uint8_t* data = nullptr;
        int stride = 0;
    };
    // Indexed by the heif_channel value itself. Alpha is 6 there, hence seven entries; the ones
    // for R, G and B stay empty.
    Plane planes[7];
    for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_Alpha})
        if (channel != heif_channel_Alpha || alpha)
            planes[channel].data = heif_image_get_plane(image.get(), channel, &planes[channel].stride);
    auto put = [&](heif_channel channel, int x, int y, double value) {
        uint8_t* plane = planes[channel].data;
        const int stride = planes[channel].stride;
        // The clamp matters for saturated colours: pure blue gives a Cb of 255.5, which would
        // round to 256 and wrap to 0 in the 8-bit cast. For 10 bits the range is stretched so that
        // 255 becomes 1023, and 128 becomes 513.5, rounded to 514.
        const double scaled = std::clamp(value, 0.0, 255.0) * (deep ? 1023.0 / 255.0 : 1.0);
        const unsigned coded = static_cast<unsigned>(scaled + 0.5);
        if (deep) {
            // The stride counts bytes, not samples, so only x is doubled. Each 10-bit sample takes
            // two bytes, the low one first.
            uint8_t* at = plane + static_cast<ptrdiff_t>(stride) * y + x * 2;
            at[0] = static_cast<uint8_t>(coded & 0xFF);
            at[1] = static_cast<uint8_t>(coded >> 8);
        } else {
            plane[static_cast<ptrdiff_t>(stride) * y + x] = static_cast<uint8_t>(coded);
        }
    };
    // Coordinates past the right or bottom edge fall back to the last column or row. The chroma
    // loop relies on this for odd sizes: at width 65 its last sample asks for columns 64 and 65
    // and gets column 64 twice.
    auto pixel = [&](int x, int y) {
        return pixels.data() + (static_cast<size_t>(std::min(y, height - 1)) * static_cast<size_t>(width) +
                                static_cast<size_t>(std::min(x, width - 1))) * static_cast<size_t>(channels);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixel(x, y);
            put(heif_channel_Y, x, y, 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
            if (alpha) put(heif_channel_Alpha, x, y, p[3]);
        }
    }
    for (int y = 0; y < chromaHeight; ++y) {
        for (int x = 0; x < chromaWidth; ++x) {
            // Sums over a 2 x 2 block, divided by four when stored. Rounding happens once, in put,
            // not for each pixel. The weights of each formula cancel for grey, which therefore
            // gives 128.
            double cb = 0, cr = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = pixel(2 * x + dx, 2 * y + dy);
                    cb += 128 - 0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2];
                    cr += 128 + 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2];
                }
            }
            put(heif_channel_Cb, x, y, cb / 4);
            put(heif_channel_Cr, x, y, cr / 4);
        }
    }
    if (!options.iccProfile.empty())
        Check(heif_image_set_raw_color_profile(image.get(), "prof", options.iccProfile.data(), options.iccProfile.size()));
    // Declared before the encoding options because they keep a plain pointer to it: it has to live
    // until the encoding is done.
    std::unique_ptr<heif_color_profile_nclx, NclxFreer> nclx;
    if (options.nclxPrimaries != 0) {
        nclx.reset(heif_nclx_color_profile_alloc());
        Check(heif_nclx_color_profile_set_color_primaries(nclx.get(), static_cast<uint16_t>(options.nclxPrimaries)));
        Check(heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), static_cast<uint16_t>(options.nclxTransfer)));
        // Matrix and range describe the conversion done above, not the primaries, so they stay the
        // same whatever primaries are chosen. A reader that used another matrix would get wrong
        // colours back.
        Check(heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_ITU_R_BT_601_6));
        nclx->full_range_flag = 1;
        Check(heif_image_set_nclx_color_profile(image.get(), nclx.get()));
    }

    const std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    heif_encoder* found = nullptr;
    Check(heif_context_get_encoder_for_format(context.get(), options.av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                              &found));
    const std::unique_ptr<heif_encoder, EncoderReleaser> encoder(found);
    Check(heif_encoder_set_lossy_quality(encoder.get(), options.quality));
    if (options.fast) {
        if (options.av1)
            heif_encoder_set_parameter(encoder.get(), "speed", "8");
        else
            heif_encoder_set_parameter(encoder.get(), "preset", "ultrafast");
    }
    const std::unique_ptr<heif_encoding_options, OptionsFreer> encoding(heif_encoding_options_alloc());
    // The values of heif_orientation are the EXIF numbers 1 to 8, so the cast needs no table. The
    // pixels are not turned here; the file only records the turn.
    encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    if (nclx) {
        encoding->output_nclx_profile = nclx.get();
        // libheif leaves the 'nclx' box out by default (older macOS could not read it).
        encoding->macOS_compatibility_workaround_no_nclx_profile = 0;
        // With both an ICC profile and coded parameters given, both are to be stored, instead of
        // one displacing the other.
        encoding->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    }
    Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), encoding.get(), nullptr));

    std::vector<uint8_t> bytes;
    // The 1 is the version of the writer structure; the address of bytes reaches Append as its
    // userdata.
    heif_writer writer{1, &Append};
    Check(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}

}  // namespace kzm::fixtures

namespace kzm::fixtures {
namespace {

// Offsets of a four-character code in the bytes, first to last.
std::vector<size_t> FindAll(const std::vector<uint8_t>& bytes, const char* fourcc) {
    std::vector<size_t> found;
    // A plain byte search, not a walk through the boxes, so it also reports a code that happens to
    // occur inside other content. Adding 4 on the left keeps inputs shorter than 4 bytes from
    // wrapping the unsigned size.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, fourcc, 4) == 0) found.push_back(at);
    return found;
}

// Overwrites four bytes in place, highest first, and never grows the vector: at + 4 must not
// exceed its size.
void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The first box of that type: where its 'type' begins (its size is the 4 bytes before).
size_t BoxType(const std::vector<uint8_t>& bytes, const char* type) {
    const auto found = FindAll(bytes, type);
    // A match in the first four bytes has no room for a size before it, and callers subtract 4
    // from the result.
    if (found.empty() || found.front() < 4) throw std::runtime_error(std::string("no box ") + type);
    return found.front();
}

std::vector<uint8_t> Small(int width, int height, const THeifOptions& options = {}, bool alpha = false) {
    return EncodeHeif(TestPixels(width, height, alpha), width, height, alpha, options);
}

}  // namespace

std::vector<TNamedFile> MakeHeifSamples() {
    // Each variant changes only what its name says. Orientation 6 is a quarter turn clockwise and
    // 2 a left-right mirror; 12 and 13 are the H.273 codes for the P3 primaries and the sRGB
    // transfer curve. The 130 x 70 picture in tiles of 64 makes 3 columns and 2 rows, so its last
    // tiles are only partly covered by the picture.
    THeifOptions turned, mirrored, deep, av1, p3, nclxP3;
    p3.iccProfile = DisplayP3Profile();
    turned.orientation = 6;
    mirrored.orientation = 2;
    deep.bitDepth = 10;
    av1.av1 = true;
    nclxP3.nclxPrimaries = 12;
    nclxP3.nclxTransfer = 13;
    return {
        {"plain.heic", Small(64, 48)},
        {"turned.heic", Small(64, 48, turned)},
        {"mirrored.heic", Small(64, 48, mirrored)},
        {"deep.heic", Small(64, 48, deep)},
        {"grid.heic", Small(65, 49)},
        {"plain.avif", Small(64, 48, av1)},
        {"alpha.avif", Small(64, 48, av1, true)},
        {"coded-p3.heic", Small(64, 48, nclxP3)},
        {"profiled-p3.heic", Small(64, 48, p3)},
        {"tiles.heic", EncodeHeifGrid(TestPixels(130, 70, false), 130, 70, 64, turned)},
    };
}

// Every case starts from a fresh copy of a valid file and damages one thing, so that a reader's
// failure can be traced to it. Replacements keep the length, which leaves the offsets stored
// elsewhere in the file valid.
std::vector<TNamedFile> MakeDamagedHeifFiles() {
    // Taller than the copies, so that a file read by mistake would be resized, not left alone.
    const std::vector<uint8_t> plain = Small(120, 440);
    const std::vector<uint8_t> grid = Small(121, 441);
    std::vector<TNamedFile> files;
    for (const size_t cut : {size_t{12}, size_t{40}, plain.size() / 4, plain.size() / 2, plain.size() - 16})
        files.push_back({"cut-at-" + std::to_string(cut) + ".heic", std::vector<uint8_t>(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(cut))});
    {
        std::vector<uint8_t> bytes = plain;
        // BoxType points at the type, so the size field is 4 bytes earlier. The new value claims
        // nearly 2 GiB.
        PutBigEndian32(bytes, BoxType(bytes, "meta") - 4, 0x7FFFFFF0);
        files.push_back({"meta-past-the-end.heic", bytes});
    }
    {
        // The 'dimg' reference of the grid: from the grid item to its tile. The tile's number is
        // made one that no item has.
        std::vector<uint8_t> bytes = grid;
        // From the type, the source item is at +4, the count at +6 and the first tile number at
        // +8. Both bytes of that number become 0x7F, which makes item 32639.
        const size_t dimg = BoxType(bytes, "dimg");
        // type, from (16 bits), count (16 bits), then the tile numbers (16 bits each).
        bytes[dimg + 8] = 0x7F;
        bytes[dimg + 9] = 0x7F;
        files.push_back({"grid-tile-missing.heic", bytes});
    }
    {
        std::vector<uint8_t> bytes = plain;
        // Changes every match, so that no item keeps a believable size beside the false one.
        for (const size_t ispe : FindAll(bytes, "ispe")) {
            // type, version and flags, width, height.
            PutBigEndian32(bytes, ispe + 8, 100000);
            PutBigEndian32(bytes, ispe + 12, 100000);
        }
        files.push_back({"ispe-100000x100000.heic", bytes});
    }
    {
        // The coded item's type changed to a format without a decoder here (VVC).
        std::vector<uint8_t> bytes = plain;
        // The list of matches is complete before the first change, and the new code is as long as
        // the old one.
        for (const size_t hvc1 : FindAll(bytes, "hvc1")) std::memcpy(bytes.data() + hvc1, "vvc1", 4);
        files.push_back({"no-decoder.heic", bytes});
    }
    {
        // A sequence file: brands that admit a still image, and a movie box but no 'meta'.
        std::vector<uint8_t> bytes = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 's', 'f', '1', 0, 0, 0, 0,
                                      'm', 's', 'f', '1', 'm', 'i', 'f', '1'};
        // The sizes add up: the movie box has 8 bytes of header and an 8-byte 'mvhd' without
        // content, 16 in all. The brand box before it is 24 bytes: header 8, major brand 4,
        // version 4, two brands 8.
        const std::vector<uint8_t> moov = {0, 0, 0, 16, 'm', 'o', 'o', 'v', 0, 0, 0, 8, 'm', 'v', 'h', 'd'};
        bytes.insert(bytes.end(), moov.begin(), moov.end());
        files.push_back({"sequence-only.heic", bytes});
    }
    return files;
}

}  // namespace kzm::fixtures

namespace kzm::fixtures {
namespace {

// Box writing: a box is its 32-bit size, its type, then its content.
class Bytes {
public:
    // Keeps the low 8 bits only, which lets U16 pass its value on unmasked. Returns the object so
    // that calls can be chained in file order.
    Bytes& U8(unsigned value) {
        data_.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    // Highest byte first, as HEIF stores its numbers: 0x1234 becomes 12 34. U32 builds on it in
    // the same order.
    Bytes& U16(unsigned value) { return U8(value >> 8).U8(value); }
    Bytes& U32(uint32_t value) { return U16(value >> 16).U16(value & 0xFFFF); }
    // The terminating zero is not written, as box types and brands have none. Where a field is a
    // zero-terminated string, the caller adds U8(0).
    Bytes& Text(const char* text) {
        while (*text) U8(static_cast<uint8_t>(*text++));
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return data_; }
    size_t Size() const { return data_.size(); }

private:
    std::vector<uint8_t> data_;
};

std::vector<uint8_t> Box(const char* type, const Bytes& content) {
    Bytes box;
    // The size counts its own 4 bytes and the type as well: 4 bytes of content make a box of 12.
    box.U32(static_cast<uint32_t>(8 + content.Size())).Text(type).Append(content.Data());
    return box.Data();
}

// A full box: version and flags before the content.
std::vector<uint8_t> FullBox(const char* type, unsigned version, uint32_t flags, const Bytes& content) {
    Bytes full;
    // One byte of version and three of flags, so a full box has 12 bytes before its content.
    full.U8(version).U8(flags >> 16).U16(flags & 0xFFFF).Append(content.Data());
    return Box(type, full);
}

// The whole box of that type, the first one found in the bytes.
std::vector<uint8_t> WholeBox(const std::vector<uint8_t>& bytes, const char* type) {
    const size_t at = BoxType(bytes, type) - 4;
    const uint32_t size = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    // Sizes 0 and 1, with which the format means "to the end of the file" and "64-bit size
    // follows", are refused along with damaged ones. The result includes the 8-byte header.
    if (size < 8 || at + size > bytes.size()) throw std::runtime_error(std::string("bad box ") + type);
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + size));
}

}  // namespace

std::vector<uint8_t> EncodeHeifGrid(const std::vector<uint8_t>& pixels, int width, int height, int tileSize,
                                    const THeifOptions& options) {
    // Rounded up: 130 pixels in tiles of 64 need (130 + 63) / 64 = 3 columns.
    const int columns = (width + tileSize - 1) / tileSize;
    const int rows = (height + tileSize - 1) / tileSize;
    const int tiles = columns * rows;
    // The grid item stores rows - 1 and columns - 1 in one byte each, so 256 is the most either
    // can express. Item numbers and the tile count are 16-bit fields.
    if (tiles > 65000 || columns > 256 || rows > 256) throw std::runtime_error("EncodeHeifGrid: too many tiles");
    // The turn and the ICC profile belong to the whole picture and are attached to the grid item
    // below. Left on the tiles, the turn would be recorded for each tile as well.
    THeifOptions tileOptions = options;
    tileOptions.orientation = 1;
    tileOptions.iccProfile.clear();
    // Each tile coded alone; its parameter sets ('hvcC') and its coded data (the single item's
    // 'mdat' content) are taken from the file libheif writes for it.
    std::vector<std::vector<uint8_t>> configs, data;
    std::vector<uint8_t> tile(static_cast<size_t>(tileSize) * static_cast<size_t>(tileSize) * 3);
    // Tiles are coded row by row from the top left. The same index is used later for their item
    // numbers, configurations and data, and a grid is filled in exactly this order.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            for (int y = 0; y < tileSize; ++y) {
                // Past the picture the last row and column are repeated. At width 130 the third
                // tile has two real columns, 128 and 129, and 62 copies of column 129; the grid's
                // output size crops them away.
                const int sourceY = std::min(row * tileSize + y, height - 1);
                for (int x = 0; x < tileSize; ++x) {
                    const int sourceX = std::min(column * tileSize + x, width - 1);
                    std::memcpy(&tile[(static_cast<size_t>(y) * tileSize + x) * 3],
                                &pixels[(static_cast<size_t>(sourceY) * width + sourceX) * 3], 3);
                }
            }
            const std::vector<uint8_t> file = EncodeHeif(tile, tileSize, tileSize, false, tileOptions);
            configs.push_back(WholeBox(file, "hvcC"));
            const std::vector<uint8_t> mdat = WholeBox(file, "mdat");
            // Drops the header of the tile's own 'mdat', since all tiles share a single one in the
            // new file.
            data.emplace_back(mdat.begin() + 8, mdat.end());
        }
    }
    // Items: 1 the grid, 2.. the tiles. Properties: 1 the grid's 'ispe', 2 the tiles' 'ispe',
    // then one 'hvcC' per tile, then the orientation's 'irot' and 'imir' and a profile if any.
    Bytes gridData;
    // Version 0 and flags 0, the latter meaning 16-bit output sizes. For 130 x 70 in tiles of 64
    // the eight bytes are 00 00 01 02 00 82 00 46.
    gridData.U8(0).U8(0).U8(rows - 1).U8(columns - 1).U16(width).U16(height);

    Bytes properties;
    // Items refer to properties by position, counted from 1, so the order of these Append calls
    // fixes the numbers used below.
    properties.Append(FullBox("ispe", 0, 0, Bytes().U32(width).U32(height)));
    properties.Append(FullBox("ispe", 0, 0, Bytes().U32(tileSize).U32(tileSize)));
    for (const auto& config : configs) properties.Append(config);
    std::vector<unsigned> gridProperties = {1};
    // The first number after the two 'ispe' and the configurations: with 6 tiles, which take 3 to
    // 8, it is 9.
    unsigned next = 3 + static_cast<unsigned>(tiles);
    // The EXIF orientation as a turn ('irot': anticlockwise quarter turns) followed by a mirror
    // ('imir'), exactly as libheif writes them for that orientation (its 'imir' axis 1 swaps left
    // and right, 0 top and bottom).
    static const struct {
        int turns;
        int mirrorAxis;  // -1: none
    } kTransforms[9] = {{0, -1}, {0, -1}, {0, 1}, {2, -1}, {0, 0}, {3, 1}, {3, -1}, {3, 0}, {1, -1}};
    // An orientation outside 1 to 8 is moved to the nearest end, so entry 0 of the table only
    // fills the place. For 6 the entry is three anticlockwise turns, which equals one clockwise.
    const auto transform = kTransforms[std::clamp(options.orientation, 1, 8)];
    // The turn has to come before the mirror: readers apply transformations in the order they are
    // associated, and the table assumes this one. The number advances only when a property is
    // really written.
    if (transform.turns != 0) {
        properties.Append(Box("irot", Bytes().U8(static_cast<unsigned>(transform.turns))));
        gridProperties.push_back(next++);
    }
    if (transform.mirrorAxis >= 0) {
        properties.Append(Box("imir", Bytes().U8(static_cast<unsigned>(transform.mirrorAxis))));
        gridProperties.push_back(next++);
    }
    if (!options.iccProfile.empty()) {
        properties.Append(Box("colr", Bytes().Text("prof").Append(options.iccProfile)));
        gridProperties.push_back(next++);
    }

    Bytes associations;
    associations.U32(static_cast<uint32_t>(1 + tiles));
    associations.U16(1).U8(static_cast<unsigned>(gridProperties.size()));
    // The top bit marks a property as essential, meaning that a reader which does not understand
    // it must not show the item. The size is only descriptive and goes without it; a turn at
    // position 9 is written as 0x89.
    for (const unsigned property : gridProperties) associations.U8(property == 1 ? property : (0x80 | property));
    for (int i = 0; i < tiles; ++i)
        associations.U16(2 + i).U8(2).U8(2).U8(0x80 | (3 + i));

    Bytes itemInfos;
    itemInfos.U16(static_cast<unsigned>(1 + tiles));
    itemInfos.Append(FullBox("infe", 2, 0, Bytes().U16(1).U16(0).Text("grid").U8(0)));
    // Flag 1 hides the tile items, so that a reader offers the grid and not each tile as a
    // picture. The closing zero is an empty item name.
    for (int i = 0; i < tiles; ++i) itemInfos.Append(FullBox("infe", 2, 1, Bytes().U16(2 + i).U16(0).Text("hvc1").U8(0)));

    Bytes references;
    {
        Bytes dimg;
        // One reference from item 1 to all tiles. The order of the numbers is the order in which
        // the tiles fill the grid.
        dimg.U16(1).U16(static_cast<unsigned>(tiles));
        for (int i = 0; i < tiles; ++i) dimg.U16(2 + i);
        references.Append(Box("dimg", dimg));
    }

    // 'iloc' version 0: offsets and lengths of 4 bytes, no base offset. The offsets are known
    // once the size of everything before 'mdat' is: the 'meta' box is built twice.
    auto build = [&](uint32_t mdatStart) {
        Bytes locations;
        locations.U8(0x44).U8(0x00).U16(static_cast<unsigned>(1 + tiles));
        // Skips the header of 'mdat'. The running offset assumes the grid's 8 bytes first and the
        // tiles after them in index order, the order in which the content is put together at the
        // end.
        uint32_t offset = mdatStart + 8;
        // Item 1, data in this same file, one extent, then its offset and length.
        locations.U16(1).U16(0).U16(1).U32(offset).U32(static_cast<uint32_t>(gridData.Size()));
        offset += static_cast<uint32_t>(gridData.Size());
        for (int i = 0; i < tiles; ++i) {
            locations.U16(2 + i).U16(0).U16(1).U32(offset).U32(static_cast<uint32_t>(data[static_cast<size_t>(i)].size()));
            offset += static_cast<uint32_t>(data[static_cast<size_t>(i)].size());
        }
        Bytes meta;
        meta.Append(FullBox("hdlr", 0, 0, Bytes().U32(0).Text("pict").U32(0).U32(0).U32(0).U8(0)));
        // Makes the grid the primary item, the one a reader shows.
        meta.Append(FullBox("pitm", 0, 0, Bytes().U16(1)));
        meta.Append(FullBox("iinf", 0, 0, itemInfos));
        meta.Append(FullBox("iref", 0, 0, references));
        Bytes itemProperties;
        itemProperties.Append(Box("ipco", properties));
        itemProperties.Append(FullBox("ipma", 0, 0, associations));
        meta.Append(Box("iprp", itemProperties));
        meta.Append(FullBox("iloc", 0, 0, locations));
        Bytes file;
        file.Append(Box("ftyp", Bytes().Text("heic").U32(0).Text("mif1").Text("heic")));
        file.Append(FullBox("meta", 0, 0, meta));
        return file;
    };
    // Works because offsets are 4 bytes wide whatever their value, so the trial with 0 is exactly
    // as long as the final version.
    const uint32_t mdatStart = static_cast<uint32_t>(build(0).Size());
    Bytes file = build(mdatStart);
    Bytes content;
    content.Append(gridData.Data());
    for (const auto& coded : data) content.Append(coded);
    file.Append(Box("mdat", content));
    return file.Data();
}

}  // namespace kzm::fixtures
