/*
 * Encodes pixels, two-frame animations and existing JPEG files as JPEG XL with libjxl, and derives
 * sets of sample and damaged files from the results. The pixel encoders go through SetUp, which
 * settles the header and colours before a frame is added; all encoding ends in Output, which
 * closes the input and drains the encoder. Each encoder lives for one call, and a failing libjxl
 * step becomes a std::runtime_error. WithSize works below libjxl, on single bits: it reads past
 * the size header of a finished stream and writes another in its place.
 */
#include "JpegXlFixtures.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <jxl/encode.h>

#include "IccFixtures.h"

namespace kzm::fixtures {
namespace {

struct EncoderDestroyer {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
using TEncoder = std::unique_ptr<JxlEncoder, EncoderDestroyer>;

void Check(JxlEncoderStatus status, const char* what) {
    if (status != JXL_ENC_SUCCESS) throw std::runtime_error(std::string("libjxl's encoder: ") + what);
}

// Closing the input tells libjxl that the last frame has been added, so it can finish the stream;
// nothing can be added to this encoder afterwards.
std::vector<uint8_t> Output(JxlEncoder* encoder) {
    JxlEncoderCloseInput(encoder);
    std::vector<uint8_t> out(4096);
    size_t used = 0;
    for (;;) {
        // libjxl advances next and lowers room as it writes. The position is kept as an offset in
        // used, because the resize below may move the buffer and leave pointers into it dangling.
        uint8_t* next = out.data() + used;
        size_t room = out.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &room);
        used = static_cast<size_t>(next - out.data());
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) throw std::runtime_error("libjxl's encoder: output");
        // Doubling keeps the bytes already written and gives the next call fresh room: 4096, 8192,
        // 16384 and so on.
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return out;
}

// The order matters to libjxl: the basic info comes before the extra channel and the colours that
// depend on it, and all of them before the first frame. The returned settings belong to the
// encoder, so the caller must not free them or use them after it is destroyed.
JxlEncoderFrameSettings* SetUp(JxlEncoder* encoder, int width, int height, int channels, bool alpha, int bits,
                               const TJpegXlOptions& options, bool animation = false) {
    Check(JxlEncoderUseContainer(encoder, options.container ? JXL_TRUE : JXL_FALSE), "container");
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(width);
    info.ysize = static_cast<uint32_t>(height);
    info.bits_per_sample = static_cast<uint32_t>(bits);
    info.num_color_channels = static_cast<uint32_t>(channels);
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? static_cast<uint32_t>(bits) : 0;
    // Lossless coding has to keep the samples in their original colour space; a false value lets
    // libjxl convert to XYB.
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = static_cast<JxlOrientation>(options.orientation);
    if (animation) {
        info.have_animation = JXL_TRUE;
        // Ten ticks a second, so a frame duration of 1 lasts a tenth of a second.
        info.animation.tps_numerator = 10;
        info.animation.tps_denominator = 1;
    }
    Check(JxlEncoderSetBasicInfo(encoder, &info), "basic info");
    // The basic info has just announced one extra channel; this describes it, at index 0, with the
    // same depth as the colours.
    if (alpha) {
        JxlExtraChannelInfo extra;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &extra);
        extra.bits_per_sample = static_cast<uint32_t>(bits);
        Check(JxlEncoderSetExtraChannelInfo(encoder, 0, &extra), "alpha");
    }
    // An ICC profile takes precedence: displayP3 has no effect when one is given.
    if (!options.iccProfile.empty()) {
        Check(JxlEncoderSetICCProfile(encoder, options.iccProfile.data(), options.iccProfile.size()), "ICC profile");
    } else {
        JxlColorEncoding colour;
        JxlColorEncodingSetToSRGB(&colour, channels == 1 ? JXL_TRUE : JXL_FALSE);
        // Replaces the primaries alone; the white point and curve set for sRGB stay.
        if (options.displayP3) colour.primaries = JXL_PRIMARIES_P3;
        Check(JxlEncoderSetColorEncoding(encoder, &colour), "colour encoding");
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    Check(JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, options.effort), "effort");
    if (options.lossless)
        Check(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless");
    else
        Check(JxlEncoderSetFrameDistance(settings, 1.0f), "distance");
    return settings;
}

// The sample type decides the depth: uint8_t gives 8 bits and uint16_t gives 16, both in the
// stream's header and in the pixel format.
template <class Sample>
std::vector<uint8_t> Encode(const std::vector<Sample>& pixels, int width, int height, int channels, bool alpha,
                            const TJpegXlOptions& options) {
    const TEncoder encoder(JxlEncoderCreate(nullptr));
    JxlEncoderFrameSettings* settings = SetUp(encoder.get(), width, height, channels, alpha, 8 * sizeof(Sample), options);
    // Alpha counts as one more interleaved sample, and the final 0 means rows without padding. A
    // 64 x 48 picture with red, green, blue and alpha in 16 bits thus takes 64 * 48 * 4 * 2 =
    // 24576 bytes.
    const JxlPixelFormat format = {static_cast<uint32_t>(channels + (alpha ? 1 : 0)),
                                   sizeof(Sample) == 1 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    Check(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size() * sizeof(Sample)), "frame");
    return Output(encoder.get());
}

// Bits in a JPEG XL code stream: least significant first.
class BitWriter {
public:
    void Put(uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            // A new zero byte is opened whenever the previous one is full, so bits need only be
            // set, not cleared.
            if (bit_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bit_ % 8));
            ++bit_;
        }
    }
    // A U32 field: a selector of 2 bits, then that many bits of the value less one for the
    // distributions Bits(9)+1, Bits(13)+1, Bits(18)+1, Bits(30)+1.
    void Size(uint32_t value) {
        // The first width that fits is taken: 17000 is stored as 16999, too large for 13 bits, so
        // selector 2 and 18 bits follow, 20 in all. The range is 1 to 2^30.
        static const int kBits[4] = {9, 13, 18, 30};
        for (int selector = 0; selector < 4; ++selector)
            if (value - 1 < (uint64_t{1} << kBits[selector])) {
                Put(static_cast<uint64_t>(selector), 2);
                Put(value - 1, kBits[selector]);
                return;
            }
    }
    std::vector<uint8_t> bytes_;
    size_t bit_ = 0;
};

// Holds a reference to the bytes, which must outlive the reader. Past the end, bits read as 0
// while the position still advances.
class BitReader {
public:
    explicit BitReader(const std::vector<uint8_t>& bytes, size_t bit) : bytes_(bytes), bit_(bit) {}
    uint64_t Get(int count) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i, ++bit_)
            if (bit_ / 8 < bytes_.size() && (bytes_[bit_ / 8] >> (bit_ % 8)) & 1) value |= uint64_t{1} << i;
        return value;
    }
    void SkipSize() {
        static const int kBits[4] = {9, 13, 18, 30};
        // The inner call reads the selector, and the outer one drops as many bits as it names.
        Get(kBits[Get(2)]);
    }
    size_t Bit() const { return bit_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t bit_;
};

// A bare code stream with its size header replaced by one stating width x height; the rest of its
// bits follow as they were.
std::vector<uint8_t> WithSize(const std::vector<uint8_t>& codestream, uint32_t width, uint32_t height) {
    // Starts after the two signature bytes, so the input must be a bare code stream, not a
    // container.
    BitReader reader(codestream, 16);
    // A leading 1 marks the short form, with sizes in 5 bits; otherwise they are U32 fields. In
    // both, a ratio of 0 in the 3 bits after the height means that a width follows; another ratio
    // implies the width.
    if (reader.Get(1) == 1) {
        reader.Get(5);
        if (reader.Get(3) == 0) reader.Get(5);
    } else {
        reader.SkipSize();
        if (reader.Get(3) == 0) reader.SkipSize();
    }
    BitWriter writer;
    writer.Put(0xFF, 8);
    writer.Put(0x0A, 8);
    // Writes the long form with ratio 0, so that any width and height in range can be stated
    // independently. For 17000 x 17000 this takes 1 + 20 + 3 + 20 = 44 bits.
    writer.Put(0, 1);
    writer.Size(height);
    writer.Put(0, 3);
    writer.Size(width);
    // Copies bit by bit because the old and new headers may differ by a number of bits that is not
    // a whole number of bytes.
    for (size_t bit = reader.Bit(); bit < codestream.size() * 8; ++bit) writer.Put(reader.Get(1), 1);
    return writer.bytes_;
}

}  // namespace

std::vector<uint8_t> EncodeJpegXl(const std::vector<uint8_t>& pixels, int width, int height, int channels, bool alpha,
                                  const TJpegXlOptions& options) {
    return Encode(pixels, width, height, channels, alpha, options);
}

std::vector<uint8_t> EncodeJpegXl16(const std::vector<uint16_t>& pixels, int width, int height, int channels, bool alpha,
                                    const TJpegXlOptions& options) {
    return Encode(pixels, width, height, channels, alpha, options);
}

std::vector<uint8_t> EncodeJpegXlAnimation(const std::vector<uint8_t>& first, int width, int height) {
    const TEncoder encoder(JxlEncoderCreate(nullptr));
    JxlEncoderFrameSettings* settings = SetUp(encoder.get(), width, height, 3, true, 8, TJpegXlOptions{}, true);
    const JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const std::vector<uint8_t> second(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 200);
    for (const auto* frame : {&first, &second}) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        // The header applies to the frame added next, so it is set again for each one.
        header.duration = 1;
        Check(JxlEncoderSetFrameHeader(settings, &header), "frame header");
        Check(JxlEncoderAddImageFrame(settings, &format, frame->data(), frame->size()), "frame");
    }
    return Output(encoder.get());
}

std::vector<uint8_t> RecompressJpeg(const std::vector<uint8_t>& jpeg) {
    const TEncoder encoder(JxlEncoderCreate(nullptr));
    Check(JxlEncoderUseContainer(encoder.get(), JXL_TRUE), "container");
    // Has to be set before the JPEG is added. The rebuilding data is a box of its own, which is
    // why the container is switched on first. Size and colours are not set here: libjxl takes them
    // from the JPEG.
    Check(JxlEncoderStoreJPEGMetadata(encoder.get(), JXL_TRUE), "JPEG metadata");
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    Check(JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3), "effort");
    Check(JxlEncoderAddJPEGFrame(settings, jpeg.data(), jpeg.size()), "JPEG frame");
    return Output(encoder.get());
}

std::vector<TFixtureFile> MakeJpegXlSamples() {
    const std::vector<uint8_t> rgb = TestPixels(64, 48, false);
    const std::vector<uint8_t> rgba = TestPixels(64, 48, true);
    std::vector<uint8_t> gray(64 * 48);
    // Takes the green sample of each pixel as its gray value.
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = rgb[3 * i + 1];
    TJpegXlOptions lossless, lossy, turned, p3, profiled, container;
    lossy.lossless = false;
    // The samples stay 64 x 48; orientation 6 makes a viewer show them turned by a quarter, as 48
    // x 64.
    turned.orientation = 6;
    p3.displayP3 = true;
    profiled.iccProfile = AdobeRgbProfile();
    profiled.lossless = false;
    container.container = true;
    std::vector<TFixtureFile> files;
    files.push_back({"jxl-lossless.jxl", EncodeJpegXl(rgb, 64, 48, 3, false, lossless)});
    files.push_back({"jxl-lossy.jxl", EncodeJpegXl(rgb, 64, 48, 3, false, lossy)});
    files.push_back({"jxl-alpha.jxl", EncodeJpegXl(rgba, 64, 48, 3, true, lossless)});
    files.push_back({"jxl-gray.jxl", EncodeJpegXl(gray, 64, 48, 1, false, lossless)});
    files.push_back({"jxl-deep.jxl", EncodeJpegXl16(DeepTestPixels(64, 48, false), 64, 48, 3, false, lossless)});
    files.push_back({"jxl-turned.jxl", EncodeJpegXl(rgb, 64, 48, 3, false, turned)});
    files.push_back({"jxl-coded-p3.jxl", EncodeJpegXl(rgb, 64, 48, 3, false, p3)});
    files.push_back({"jxl-profiled-adobe-rgb.jxl", EncodeJpegXl(rgb, 64, 48, 3, false, profiled)});
    files.push_back({"jxl-container.jxl", EncodeJpegXl(rgb, 64, 48, 3, false, container)});
    files.push_back({"jxl-animation.jxl", EncodeJpegXlAnimation(rgba, 64, 48)});
    return files;
}

std::vector<TFixtureFile> MakeDamagedJpegXlFiles() {
    // Taller than the copies, so that a file read by mistake would be resized, not left alone.
    const std::vector<uint8_t> rgb = TestPixels(120, 440, false);
    TJpegXlOptions lossy;
    lossy.lossless = false;
    const std::vector<uint8_t> lossless = EncodeJpegXl(rgb, 120, 440, 3, false, TJpegXlOptions{});
    const std::vector<uint8_t> xyb = EncodeJpegXl(rgb, 120, 440, 3, false, lossy);
    std::vector<TFixtureFile> files;
    // Five cuts of each stream give ten files. A cut at 2 leaves just the signature, and the last
    // one drops the final four bytes. The pairs point at the vectors above, without copying them.
    for (const auto& [kind, file] : {std::pair{"lossless", &lossless}, std::pair{"lossy", &xyb}})
        for (const size_t cut : {size_t{2}, size_t{12}, file->size() / 4, file->size() / 2, file->size() - 4})
            files.push_back({std::string(kind) + "-cut-at-" + std::to_string(cut) + ".jxl",
                             std::vector<uint8_t>(file->begin(), file->begin() + static_cast<ptrdiff_t>(cut))});
    // 2^30 is the largest size that BitWriter::Size can state.
    files.push_back({"claims-1073741824x1073741824.jxl", WithSize(lossless, 1u << 30, 1u << 30)});
    files.push_back({"claims-17000x17000.jxl", WithSize(lossless, 17000, 17000)});
    files.push_back({"lossy-claims-17000x17000.jxl", WithSize(xyb, 17000, 17000)});
    {
        std::vector<uint8_t> bytes = lossless;
        // Starting at 2 keeps the signature. The pattern is fixed, so each run gives the same
        // bytes; the first is (2 * 131 + 7) mod 256 = 13.
        for (size_t i = 2; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
        files.push_back({"garbage-after-the-signature.jxl", bytes});
    }
    return files;
}

}  // namespace kzm::fixtures
