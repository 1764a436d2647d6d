#include "HeifFixtures.h"
#include "IccFixtures.h"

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

void Check(const heif_error& error) {
    if (error.code != heif_error_Ok) throw std::runtime_error(std::string("libheif: ") + error.message);
}

heif_error Append(heif_context*, const void* data, size_t size, void* userdata) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(userdata);
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

std::vector<uint8_t> EncodeHeif(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                                const THeifOptions& options) {
    const int channels = alpha ? 4 : 3;
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels))
        throw std::runtime_error("EncodeHeif: the pixels do not fill the picture");
    const bool deep = options.bitDepth > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* made = nullptr;
    Check(heif_image_create(width, height, heif_colorspace_RGB, chroma, &made));
    const std::unique_ptr<heif_image, ImageReleaser> image(made);
    Check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, deep ? 10 : 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const size_t rowValues = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels.data() + rowValues * static_cast<size_t>(y);
        uint8_t* out = plane + static_cast<ptrdiff_t>(stride) * y;
        if (!deep) {
            std::memcpy(out, in, rowValues);
            continue;
        }
        for (size_t i = 0; i < rowValues; ++i) {
            const unsigned value = in[i] * 4u + in[i] / 64u;
            out[2 * i] = static_cast<uint8_t>(value & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
        }
    }
    if (!options.iccProfile.empty())
        Check(heif_image_set_raw_color_profile(image.get(), "prof", options.iccProfile.data(), options.iccProfile.size()));
    std::unique_ptr<heif_color_profile_nclx, NclxFreer> nclx;
    if (options.nclxPrimaries != 0) {
        nclx.reset(heif_nclx_color_profile_alloc());
        Check(heif_nclx_color_profile_set_color_primaries(nclx.get(), static_cast<uint16_t>(options.nclxPrimaries)));
        Check(heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), static_cast<uint16_t>(options.nclxTransfer)));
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
    encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    if (nclx) {
        encoding->output_nclx_profile = nclx.get();
        // libheif leaves the 'nclx' box out by default (older macOS could not read it).
        encoding->macOS_compatibility_workaround_no_nclx_profile = 0;
        encoding->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    }
    Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), encoding.get(), nullptr));

    std::vector<uint8_t> bytes;
    heif_writer writer{1, &Append};
    Check(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}

std::vector<uint8_t> HeifTestPixels(int width, int height, bool alpha) {
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                                             static_cast<size_t>(channels);
            const bool top = y < height / 2;
            if (top && x < width / 2) {
                p[0] = p[1] = p[2] = 255;
            } else if (top) {
                p[0] = p[1] = p[2] = 0;
            } else {
                p[0] = static_cast<uint8_t>(40 + 180 * x / width);
                p[1] = static_cast<uint8_t>(30 + 200 * y / height);
                p[2] = static_cast<uint8_t>(200 - 150 * (x + y) / (width + height));
            }
            if (alpha) p[3] = static_cast<uint8_t>(255 - 255 * x / (width > 1 ? width - 1 : 1));
        }
    }
    return pixels;
}

}  // namespace kzm::fixtures

namespace kzm::fixtures {
namespace {

// Offsets of a four-character code in the bytes, first to last.
std::vector<size_t> FindAll(const std::vector<uint8_t>& bytes, const char* fourcc) {
    std::vector<size_t> found;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, fourcc, 4) == 0) found.push_back(at);
    return found;
}

void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The first box of that type: where its 'type' begins (its size is the 4 bytes before).
size_t BoxType(const std::vector<uint8_t>& bytes, const char* type) {
    const auto found = FindAll(bytes, type);
    if (found.empty() || found.front() < 4) throw std::runtime_error(std::string("no box ") + type);
    return found.front();
}

std::vector<uint8_t> Small(int width, int height, const THeifOptions& options = {}, bool alpha = false) {
    return EncodeHeif(HeifTestPixels(width, height, alpha), width, height, alpha, options);
}

}  // namespace

std::vector<TNamedFile> MakeHeifSamples() {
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
    };
}

std::vector<TNamedFile> MakeDamagedHeifFiles() {
    // Taller than the copies, so that a file read by mistake would be resized, not left alone.
    const std::vector<uint8_t> plain = Small(120, 440);
    const std::vector<uint8_t> grid = Small(121, 441);
    std::vector<TNamedFile> files;
    for (const size_t cut : {size_t{12}, size_t{40}, plain.size() / 4, plain.size() / 2, plain.size() - 16})
        files.push_back({"cut-at-" + std::to_string(cut) + ".heic", std::vector<uint8_t>(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(cut))});
    {
        std::vector<uint8_t> bytes = plain;
        PutBigEndian32(bytes, BoxType(bytes, "meta") - 4, 0x7FFFFFF0);
        files.push_back({"meta-past-the-end.heic", bytes});
    }
    {
        // The 'dimg' reference of the grid: from the grid item to its tile. The tile's number is
        // made one that no item has.
        std::vector<uint8_t> bytes = grid;
        const size_t dimg = BoxType(bytes, "dimg");
        // type, from (16 bits), count (16 bits), then the tile numbers (16 bits each).
        bytes[dimg + 8] = 0x7F;
        bytes[dimg + 9] = 0x7F;
        files.push_back({"grid-tile-missing.heic", bytes});
    }
    {
        std::vector<uint8_t> bytes = plain;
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
        for (const size_t hvc1 : FindAll(bytes, "hvc1")) std::memcpy(bytes.data() + hvc1, "vvc1", 4);
        files.push_back({"no-decoder.heic", bytes});
    }
    {
        // A sequence file: brands that admit a still image, and a movie box but no 'meta'.
        std::vector<uint8_t> bytes = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 's', 'f', '1', 0, 0, 0, 0,
                                      'm', 's', 'f', '1', 'm', 'i', 'f', '1'};
        const std::vector<uint8_t> moov = {0, 0, 0, 16, 'm', 'o', 'o', 'v', 0, 0, 0, 8, 'm', 'v', 'h', 'd'};
        bytes.insert(bytes.end(), moov.begin(), moov.end());
        files.push_back({"sequence-only.heic", bytes});
    }
    return files;
}

}  // namespace kzm::fixtures
