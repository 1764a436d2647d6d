#include "WebpFixtures.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <webp/encode.h>
#include <webp/mux.h>

#include "IccFixtures.h"

namespace kzm::fixtures {
namespace {

// The bytes libwebp handed out, copied and freed.
std::vector<uint8_t> Taken(uint8_t* bytes, size_t size) {
    std::vector<uint8_t> copy(bytes, bytes + size);
    WebPFree(bytes);
    return copy;
}

void PutLittle32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (at > bytes.size() || bytes.size() - at < 4) throw std::runtime_error("no room for the field");
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// An EXIF block (the TIFF structure, little-endian) whose first IFD holds only the orientation.
std::vector<uint8_t> ExifBlock(int orientation, bool prefix) {
    std::vector<uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0,  // header, first IFD at 8
                                 1, 0,                          // one entry
                                 0x12, 0x01, 3, 0, 1, 0, 0, 0,  // orientation, SHORT, one value
                                 static_cast<uint8_t>(orientation), 0, 0, 0,
                                 0, 0, 0, 0};  // no next IFD
    if (prefix) exif.insert(exif.begin(), {'E', 'x', 'i', 'f', 0, 0});
    return exif;
}

class Mux {
public:
    explicit Mux(const std::vector<uint8_t>& file) {
        const WebPData data = {file.data(), file.size()};
        mux_ = WebPMuxCreate(&data, 1);
        if (mux_ == nullptr) throw std::runtime_error("libwebp's muxer cannot read the picture");
    }
    Mux() : mux_(WebPMuxNew()) {}
    ~Mux() { WebPMuxDelete(mux_); }
    Mux(const Mux&) = delete;
    Mux& operator=(const Mux&) = delete;
    WebPMux* get() const { return mux_; }
    void Check(WebPMuxError error, const char* what) const {
        if (error != WEBP_MUX_OK) throw std::runtime_error(std::string("libwebp's muxer: ") + what);
    }
    std::vector<uint8_t> Assemble() const {
        WebPData out = {nullptr, 0};
        Check(WebPMuxAssemble(mux_, &out), "assemble");
        std::vector<uint8_t> bytes(out.bytes, out.bytes + out.size);
        WebPDataClear(&out);
        return bytes;
    }

private:
    WebPMux* mux_;
};

}  // namespace

std::vector<uint8_t> EncodeWebpPicture(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                                       bool lossless, int quality) {
    uint8_t* out = nullptr;
    const int stride = width * (alpha ? 4 : 3);
    const float q = static_cast<float>(quality);
    size_t size = 0;
    if (lossless)
        size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, stride, &out)
                     : WebPEncodeLosslessRGB(pixels.data(), width, height, stride, &out);
    else
        size = alpha ? WebPEncodeRGBA(pixels.data(), width, height, stride, q, &out)
                     : WebPEncodeRGB(pixels.data(), width, height, stride, q, &out);
    if (size == 0) throw std::runtime_error("libwebp cannot encode the picture");
    return Taken(out, size);
}

std::vector<uint8_t> EncodeWebp(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                                const TWebpOptions& options) {
    const std::vector<uint8_t> picture = EncodeWebpPicture(pixels, width, height, alpha, options.lossless, options.quality);
    if (options.iccProfile.empty() && options.orientation == 0) return picture;
    Mux mux(picture);
    if (!options.iccProfile.empty()) {
        const WebPData icc = {options.iccProfile.data(), options.iccProfile.size()};
        mux.Check(WebPMuxSetChunk(mux.get(), "ICCP", &icc, 1), "ICCP");
    }
    if (options.orientation != 0) {
        const std::vector<uint8_t> block = ExifBlock(options.orientation, options.exifPrefix);
        const WebPData exif = {block.data(), block.size()};
        mux.Check(WebPMuxSetChunk(mux.get(), "EXIF", &exif, 1), "EXIF");
    }
    return mux.Assemble();
}

std::vector<uint8_t> EncodeWebpAnimation(int canvasWidth, int canvasHeight, const std::vector<uint8_t>& first,
                                         int firstWidth, int firstHeight, int x, int y) {
    const std::vector<uint8_t> firstFrame = EncodeWebpPicture(first, firstWidth, firstHeight, true, true);
    const std::vector<uint8_t> secondFrame =
        EncodeWebpPicture(std::vector<uint8_t>(static_cast<size_t>(canvasWidth) * static_cast<size_t>(canvasHeight) * 3, 90),
                          canvasWidth, canvasHeight, false, false);
    Mux mux;
    mux.Check(WebPMuxSetCanvasSize(mux.get(), canvasWidth, canvasHeight), "canvas");
    WebPMuxAnimParams params{};
    params.bgcolor = 0xFF0000FF;  // opaque blue, which a reader shows nowhere: the canvas starts clear
    params.loop_count = 0;
    mux.Check(WebPMuxSetAnimationParams(mux.get(), &params), "animation");
    for (const auto* frame : {&firstFrame, &secondFrame}) {
        WebPMuxFrameInfo info{};
        info.bitstream = {frame->data(), frame->size()};
        info.x_offset = frame == &firstFrame ? x : 0;
        info.y_offset = frame == &firstFrame ? y : 0;
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_BLEND;
        mux.Check(WebPMuxPushFrame(mux.get(), &info, 1), "frame");
    }
    return mux.Assemble();
}

std::vector<TFixtureFile> MakeWebpSamples() {
    std::vector<TFixtureFile> files;
    const std::vector<uint8_t> rgb = TestPixels(64, 48, false);
    const std::vector<uint8_t> rgba = TestPixels(64, 48, true);
    TWebpOptions lossless, lossy, turned, profiled;
    lossy.lossless = false;
    turned.orientation = 6;
    profiled.lossless = false;
    profiled.iccProfile = DisplayP3Profile();
    files.push_back({"webp-lossless.webp", EncodeWebp(rgb, 64, 48, false, lossless)});
    files.push_back({"webp-lossy.webp", EncodeWebp(rgb, 64, 48, false, lossy)});
    files.push_back({"webp-lossless-alpha.webp", EncodeWebp(rgba, 64, 48, true, lossless)});
    files.push_back({"webp-lossy-alpha.webp", EncodeWebp(rgba, 64, 48, true, lossy)});
    files.push_back({"webp-turned.webp", EncodeWebp(rgb, 64, 48, false, turned)});
    files.push_back({"webp-profiled-p3.webp", EncodeWebp(rgb, 64, 48, false, profiled)});
    files.push_back({"webp-animation.webp", EncodeWebpAnimation(80, 60, rgba, 64, 48, 8, 6)});
    return files;
}

std::vector<TFixtureFile> MakeDamagedWebpFiles() {
    // Taller than the copies, so that a file read by mistake would be resized, not left alone.
    const std::vector<uint8_t> rgb = TestPixels(120, 440, false);
    const std::vector<uint8_t> lossy = EncodeWebpPicture(rgb, 120, 440, false, false);
    const std::vector<uint8_t> lossless = EncodeWebpPicture(rgb, 120, 440, false, true);
    std::vector<TFixtureFile> files;
    for (const auto& [kind, file] : {std::pair{"lossy", &lossy}, std::pair{"lossless", &lossless}})
        for (const size_t cut : {size_t{12}, size_t{24}, file->size() / 4, file->size() / 2, file->size() - 8})
            files.push_back({std::string(kind) + "-cut-at-" + std::to_string(cut) + ".webp",
                             std::vector<uint8_t>(file->begin(), file->begin() + static_cast<ptrdiff_t>(cut))});
    {
        // The coded picture's chunk claims far more bytes than the file has.
        std::vector<uint8_t> bytes = lossy;
        PutLittle32(bytes, 16, 0x7FFFFFF0);
        files.push_back({"chunk-past-the-end.webp", bytes});
    }
    {
        // A lossless picture's header claiming the largest size VP8L can state (16384 x 16384),
        // over the coded data of a small one.
        std::vector<uint8_t> bytes = lossless;
        const uint32_t bits = bytes[21] | uint32_t{bytes[22]} << 8 | uint32_t{bytes[23]} << 16 | uint32_t{bytes[24]} << 24;
        PutLittle32(bytes, 21, (bits & 0xF0000000u) | 0x0FFFFFFFu);
        files.push_back({"lossless-claims-16384x16384.webp", bytes});
    }
    {
        // The same for a lossy picture's frame header (14 bits a side).
        std::vector<uint8_t> bytes = lossy;
        bytes[26] = bytes[28] = 0xFF;
        bytes[27] = bytes[29] = 0x3F;
        files.push_back({"lossy-claims-16383x16383.webp", bytes});
    }
    {
        // An extended file whose canvas (16384 x 16384) is not its picture's size.
        std::vector<uint8_t> bytes = EncodeWebp(TestPixels(120, 440, true), 120, 440, true, TWebpOptions{});
        if (std::memcmp(bytes.data() + 12, "VP8X", 4) != 0) {
            // libwebp wrote a simple file; make it an extended one with a VP8X chunk in front.
            std::vector<uint8_t> vp8x = {'V', 'P', '8', 'X', 10, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            bytes.insert(bytes.begin() + 12, vp8x.begin(), vp8x.end());
            PutLittle32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
        }
        bytes[24] = bytes[27] = 0xFF;
        bytes[25] = bytes[28] = 0x3F;
        bytes[26] = bytes[29] = 0;
        files.push_back({"canvas-not-the-picture.webp", bytes});
    }
    {
        // An animation whose first frame lies partly outside its canvas.
        std::vector<uint8_t> bytes = EncodeWebpAnimation(120, 440, TestPixels(64, 48, true), 64, 48, 8, 6);
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const uint32_t size = bytes[at + 4] | uint32_t{bytes[at + 5]} << 8 | uint32_t{bytes[at + 6]} << 16 |
                                  uint32_t{bytes[at + 7]} << 24;
            if (std::memcmp(bytes.data() + at, "ANMF", 4) == 0) {
                bytes[at + 8] = 0xF0;  // X / 2: 240 pixels from the left of a canvas 120 wide
                break;
            }
            at += 8 + size + (size & 1);
        }
        files.push_back({"frame-outside-the-canvas.webp", bytes});
    }
    {
        // An animation whose canvas claims 100 000 x 100 000 pixels (a VP8X canvas may state up to
        // 16 777 216 a side) around a small frame.
        std::vector<uint8_t> bytes = EncodeWebpAnimation(120, 440, TestPixels(64, 48, true), 64, 48, 8, 6);
        for (const size_t at : {size_t{24}, size_t{27}}) {
            bytes[at] = 0x9F;
            bytes[at + 1] = 0x86;
            bytes[at + 2] = 0x01;
        }
        files.push_back({"canvas-100000x100000.webp", bytes});
    }
    {
        // A RIFF file of form WEBP whose only chunk is no picture at all.
        std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'E', 'B', 'P',
                                      'J', 'U', 'N', 'K', 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        files.push_back({"no-picture.webp", bytes});
    }
    return files;
}

}  // namespace kzm::fixtures
