#include "processing/HeifDecoder.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "processing/CicpProfile.h"
#include "processing/HeifLibrary.h"
#include "processing/PhotographLimits.h"
#include "processing/PixelRows.h"

namespace kzm {
namespace {

// The library, once DecodeHeif has found it loaded.
const THeifLibrary& Heif() { return *HeifLibrary(); }

struct ContextFreer {
    void operator()(heif_context* context) const { Heif().context_free(context); }
};
struct HandleReleaser {
    void operator()(const heif_image_handle* handle) const { Heif().image_handle_release(handle); }
};
struct ImageReleaser {
    void operator()(const heif_image* image) const { Heif().image_release(image); }
};
struct OptionsFreer {
    void operator()(heif_decoding_options* options) const { Heif().decoding_options_free(options); }
};
struct NclxFreer {
    void operator()(heif_color_profile_nclx* nclx) const { Heif().nclx_color_profile_free(nclx); }
};

void Check(const heif_error& error) {
    if (error.code == heif_error_Ok) return;
    const std::string message = error.message != nullptr ? error.message : "unknown";
    // libheif's own limits (the side of an image, the memory it may take) refuse a picture too large.
    if (error.code == heif_error_Memory_allocation_error ||
        (error.code == heif_error_Invalid_input && error.subcode == heif_suberror_Security_limit_exceeded))
        throw EHEIF(message, EInvalidGraphic::TFault::TooLarge);
    throw EHEIF(message);
}

// The file's bytes as libheif asks for them, where it asks: it reads the boxes it needs and the
// coded data of the picture, not the whole file. One lock keeps each seek and read whole, whichever
// thread libheif calls from.
class StreamReader {
public:
    StreamReader(TStream& stream, uint64_t size) : stream_(stream), start_(stream.Position()), size_(size) {
        reader_.reader_api_version = 1;
        reader_.get_position = &StreamReader::GetPosition;
        reader_.read = &StreamReader::ReadBytes;
        reader_.seek = &StreamReader::Seek;
        reader_.wait_for_file_size = &StreamReader::WaitForFileSize;
    }
    const heif_reader* Reader() const { return &reader_; }

private:
    static StreamReader& Of(void* userdata) { return *static_cast<StreamReader*>(userdata); }

    static int64_t GetPosition(void* userdata) {
        StreamReader& self = Of(userdata);
        const std::lock_guard<std::mutex> lock(self.mutex_);
        return static_cast<int64_t>(self.position_);
    }
    // Exceptions never cross into the library: a read that fails, or reaches past the data's end,
    // is an error it reports.
    static int ReadBytes(void* data, size_t size, void* userdata) {
        StreamReader& self = Of(userdata);
        const std::lock_guard<std::mutex> lock(self.mutex_);
        if (size > self.size_ - self.position_) return 1;
        try {
            self.stream_.SetPosition(self.start_ + self.position_);
            size_t done = 0;
            while (done < size) {
                const size_t got = self.stream_.Read(static_cast<uint8_t*>(data) + done, size - done);
                if (got == 0) return 1;
                done += got;
            }
        } catch (...) {
            return 1;
        }
        self.position_ += size;
        return 0;
    }
    static int Seek(int64_t position, void* userdata) {
        StreamReader& self = Of(userdata);
        const std::lock_guard<std::mutex> lock(self.mutex_);
        if (position < 0 || static_cast<uint64_t>(position) > self.size_) return 1;
        self.position_ = static_cast<uint64_t>(position);
        return 0;
    }
    static heif_reader_grow_status WaitForFileSize(int64_t target, void* userdata) {
        StreamReader& self = Of(userdata);
        return target >= 0 && static_cast<uint64_t>(target) <= self.size_ ? heif_reader_grow_status_size_reached
                                                                            : heif_reader_grow_status_size_beyond_eof;
    }

    TStream& stream_;
    const uint64_t start_;
    const uint64_t size_;
    uint64_t position_ = 0;
    std::mutex mutex_;
    heif_reader reader_{};
};

// The profile that describes the decoded pixels: the file's own ICC profile, or one made from
// its coded colour parameters when they leave sRGB's primaries (BT.709's, which sRGB shares) with
// an SDR transfer. None for sRGB's primaries, unstated ones, and HDR transfers (PQ, HLG), whose
// values libheif brings to 8 bits as they are.
std::vector<uint8_t> ColourProfileOf(const heif_image_handle* handle) {
    const heif_color_profile_type type = Heif().image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        std::vector<uint8_t> profile(Heif().image_handle_get_raw_color_profile_size(handle));
        if (profile.empty() || Heif().image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
            return {};
        return profile;
    }
    if (type != heif_color_profile_type_nclx) return {};
    heif_color_profile_nclx* read = nullptr;
    const heif_error error = Heif().image_handle_get_nclx_color_profile(handle, &read);
    // Owned whatever the answer: libheif may hand over the parameters it read and still report
    // some of them as unknown.
    const std::unique_ptr<heif_color_profile_nclx, NclxFreer> nclx(read);
    if (error.code != heif_error_Ok || !nclx) return {};
    if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
        nclx->color_primaries == heif_color_primaries_unspecified)
        return {};
    TTransferCurve curve = TTransferCurve::Srgb;
    switch (nclx->transfer_characteristics) {
        case heif_transfer_characteristic_ITU_R_BT_2100_0_PQ:
        case heif_transfer_characteristic_ITU_R_BT_2100_0_HLG:
            return {};
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
            curve = TTransferCurve::Bt709;
            break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M: curve = TTransferCurve::Gamma22; break;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G: curve = TTransferCurve::Gamma28; break;
        case heif_transfer_characteristic_linear: curve = TTransferCurve::Linear; break;
        default:
            // sRGB's own curve, also for an unstated transfer: what phones write for Display P3.
            break;
    }
    const TChromaticities chromaticities = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                            nclx->color_primary_green_x, nclx->color_primary_green_y,
                                            nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                                            nclx->color_primary_white_x, nclx->color_primary_white_y};
    return MakeRgbProfile(chromaticities, curve);
}

}  // namespace

void DecodeHeif(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink) {
    if (HeifLibrary() == nullptr) throw EDecoderMissing("HEIF", kHeifPackage);
    const std::unique_ptr<heif_context, ContextFreer> context(Heif().context_alloc());
    if (!context) throw EOutOfMemory();
    // libheif's own limit is on each side of each image it reads, tiles included: a side as long as
    // a square picture of the picture limit keeps every single image within it (a 200 MP phone
    // photograph is a grid of 16 320 x 12 240). The whole picture's pixels are checked below.
    Heif().context_set_maximum_image_size_limit(context.get(), kMaxPictureSide);
    // One thread (0: the calling one) or a few, never more than the caller allows: the window's
    // readers and the batch tool's jobs already use every processor.
    Heif().context_set_max_decoding_threads(context.get(), settings.threads <= 1 ? 0 : settings.threads);
    StreamReader reader(stream, size);
    Check(Heif().context_read_from_reader(context.get(), reader.Reader(), &reader, nullptr));

    heif_image_handle* primary = nullptr;
    Check(Heif().context_get_primary_image_handle(context.get(), &primary));
    const std::unique_ptr<const heif_image_handle, HandleReleaser> handle(primary);
    const int width = Heif().image_handle_get_width(handle.get());
    const int height = Heif().image_handle_get_height(handle.get());
    CheckPictureSize(static_cast<uint64_t>(std::max(width, 0)), static_cast<uint64_t>(std::max(height, 0)),
                     "HEIF error: the picture is larger than any photograph");
    const bool alpha = Heif().image_handle_has_alpha_channel(handle.get()) != 0;
    const bool premultiplied = alpha && Heif().image_handle_is_premultiplied_alpha(handle.get()) != 0;

    TPictureHeader header;
    header.colours = TStoredColours::Colour;
    // libheif applies the file's rotation and mirroring itself, so the rows come upright.
    header.orientation = 1;
    header.iccProfile = ColourProfileOf(handle.get());

    const std::unique_ptr<heif_decoding_options, OptionsFreer> options(Heif().decoding_options_alloc());
    if (!options) throw EOutOfMemory();
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* decodedImage = nullptr;
    Check(Heif().decode_image(handle.get(), &decodedImage, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
    const std::unique_ptr<const heif_image, ImageReleaser> image(decodedImage);
    header.width = Heif().image_get_primary_width(image.get());
    header.height = Heif().image_get_primary_height(image.get());
    int stride = 0;
    const uint8_t* pixels = Heif().image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || header.width <= 0 || header.height <= 0 ||
        Heif().image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
        stride < header.width * (alpha ? 4 : 3))
        throw EHEIF("the decoded picture is not 8-bit RGB");

    const TRowRequest request = sink.Begin(header);
    if (request.format != TRowFormat::Bgr) throw std::logic_error("a HEIF picture comes only as blue, green, red");
    for (int y = 0; y < header.height; ++y) {
        uint8_t* target = sink.RowTarget(y);
        if (RowRequested(request, y))
            RgbToBgr(pixels + static_cast<ptrdiff_t>(stride) * y, alpha, premultiplied, header.width, request.columns,
                     target);
        if (!sink.RowDone(y)) return;
    }
}

}  // namespace kzm
