#include "processing/JpegXlDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/LargeMemory.h"
#include "processing/JpegXlLibrary.h"
#include "processing/PhotographLimits.h"
#include "processing/PixelRows.h"

namespace kzm {
namespace {

const TJpegXlLibrary& Jxl() { return *JpegXlLibrary(); }

[[noreturn]] void Fail(const std::string& detail, EInvalidGraphic::TFault fault = EInvalidGraphic::TFault::Damaged) {
    throw EInvalidGraphic("JPEG XL error: " + detail, fault, detail);
}

struct DecoderDestroyer {
    void operator()(JxlDecoder* decoder) const { Jxl().Destroy(decoder); }
};
struct RunnerDestroyer {
    void operator()(void* runner) const { JpegXlThreadsLibrary()->Destroy(runner); }
};

// The file's bytes as libjxl asks for them: a block at a time, each given together with what
// libjxl left unread of the ones before (it takes a section of the code stream only once all of it
// is there).
class TInput {
public:
    TInput(TStream& stream, uint64_t size) : stream_(stream), base_(stream.Position()), size_(size) {}

    // Gives libjxl the next block after what it left unread; false at the file's end.
    bool GiveMore(JxlDecoder* decoder) {
        const size_t unread = given_ > 0 ? Jxl().ReleaseInput(decoder) : 0;
        if (read_ == size_) return false;
        const size_t block = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, size_ - read_));
        if (unread > 0) std::memmove(bytes_.data(), bytes_.data() + given_ - unread, unread);
        bytes_.resize(unread + block);
        stream_.SetPosition(base_ + read_);
        size_t got = 0;
        while (got < block) {
            const size_t count = stream_.Read(bytes_.data() + unread + got, block - got);
            if (count == 0) break;
            got += count;
        }
        read_ = got < block ? size_ : read_ + got;
        given_ = unread + got;
        // The input is never closed: libjxl then asks for more where the file ends early, which is
        // told here, rather than reporting it as an error of its own.
        Jxl().SetInput(decoder, bytes_.data(), given_);
        return true;
    }

private:
    static constexpr size_t kBlockBytes = size_t{1} << 20;

    TStream& stream_;
    const uint64_t base_;
    const uint64_t size_;
    uint64_t read_ = 0;
    std::vector<uint8_t> bytes_;
    size_t given_ = 0;
};

bool IsSrgb(const JxlColorEncoding& encoding) {
    return encoding.white_point == JXL_WHITE_POINT_D65 && encoding.primaries == JXL_PRIMARIES_SRGB &&
           encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// The profile the decoded colour pixels are in (libjxl's JXL_COLOR_PROFILE_TARGET_DATA): none for
// sRGB; none for an HDR transfer (PQ, HLG), whose values are taken as they come, as HEIF's are;
// otherwise its ICC profile as libjxl states it (the file's own, or libjxl's exact description of a
// coded colour encoding: any primaries, white point and transfer the file may name, gamma curves
// included), for the colour decision every photograph's profile takes.
std::vector<uint8_t> DataProfile(JxlDecoder* decoder) {
    JxlColorEncoding encoding{};
    if (Jxl().GetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS &&
        (IsSrgb(encoding) || encoding.transfer_function == JXL_TRANSFER_FUNCTION_PQ ||
         encoding.transfer_function == JXL_TRANSFER_FUNCTION_HLG))
        return {};
    size_t size = 0;
    if (Jxl().GetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS || size == 0)
        return {};
    std::vector<uint8_t> profile(size);
    if (Jxl().GetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile.data(), size) != JXL_DEC_SUCCESS)
        return {};
    return profile;
}

// sRGB, the colour space asked of libjxl for pixels it must convert anyway.
JxlColorEncoding Srgb(bool gray) {
    JxlColorEncoding srgb{};
    srgb.color_space = gray ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    srgb.white_point = JXL_WHITE_POINT_D65;
    srgb.primaries = JXL_PRIMARIES_SRGB;
    srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
    return srgb;
}

}  // namespace

void DecodeJpegXl(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink) {
    if (JpegXlLibrary() == nullptr) throw EDecoderMissing("JPEG XL", kJpegXlPackage);
    const std::unique_ptr<JxlDecoder, DecoderDestroyer> decoder(Jxl().Create(nullptr));
    if (!decoder) throw EOutOfMemory();
    JxlDecoder* const jxl = decoder.get();
    if (Jxl().SubscribeEvents(jxl, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS)
        Fail("the decoder cannot be set up");
    // The rows as stored; the reduction reads them through the orientation, as it does a JPEG
    // photograph's, rather than libjxl turning the whole picture first.
    Jxl().SetKeepOrientation(jxl, JXL_TRUE);
    // One thread (no runner: the calling one) or a few, never more than the caller allows: the
    // window's readers and the batch tool's jobs already use every processor.
    std::unique_ptr<void, RunnerDestroyer> runner;
    if (settings.threads > 1 && JpegXlThreadsLibrary() != nullptr) {
        runner.reset(JpegXlThreadsLibrary()->Create(nullptr, static_cast<size_t>(settings.threads)));
        if (runner && Jxl().SetParallelRunner(jxl, JpegXlThreadsLibrary()->Runner, runner.get()) != JXL_DEC_SUCCESS)
            Fail("the decoder cannot be set up");
    }

    TInput input(stream, size);
    JxlBasicInfo info{};
    TPictureHeader header;
    TRowRequest request;
    JxlPixelFormat format{};
    std::unique_ptr<TLargeBlock> pixels;
    size_t pixelBytes = 0;
    bool gray = false, alpha = false, begun = false;
    for (;;) {
        switch (Jxl().ProcessInput(jxl)) {
            case JXL_DEC_NEED_MORE_INPUT:
                if (!input.GiveMore(jxl)) Fail("the file ends early");
                break;
            case JXL_DEC_BASIC_INFO:
                if (Jxl().GetBasicInfo(jxl, &info) != JXL_DEC_SUCCESS) Fail("the header cannot be read");
                CheckPictureSize(info.xsize, info.ysize, "JPEG XL error: the picture is larger than any photograph");
                gray = info.num_color_channels == 1;
                alpha = info.alpha_bits > 0;
                header.width = static_cast<int>(info.xsize);
                header.height = static_cast<int>(info.ysize);
                header.colours = gray ? TStoredColours::Gray : TStoredColours::Colour;
                header.orientation = info.orientation >= 1 && info.orientation <= 8 ? static_cast<int>(info.orientation) : 1;
                // 8 bits a sample: libjxl rounds to the nearest level, as EightBitSample does from 16
                // bits, so deeper pictures come to the same 8 bits either way.
                format = {static_cast<uint32_t>((gray ? 1 : 3) + (alpha ? 1 : 0)), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
                break;
            case JXL_DEC_COLOR_ENCODING: {
                if (header.width == 0) Fail("the colour comes before the header");
                // Pixels coded in XYB are converted by libjxl into a colour space it chooses: the
                // file's own where that is a coded colour encoding, linear sRGB where it is an ICC
                // profile, which 8 bits would band. There it is asked for sRGB instead, converted in
                // floating point; every other colour space takes the profile's colour decision.
                JxlColorEncoding original{};
                if (!info.uses_original_profile &&
                    Jxl().GetColorAsEncodedProfile(jxl, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &original) !=
                        JXL_DEC_SUCCESS) {
                    const JxlColorEncoding srgb = Srgb(gray);
                    Jxl().SetPreferredColorProfile(jxl, &srgb);
                }
                if (!gray) header.iccProfile = DataProfile(jxl);
                request = sink.Begin(header);
                begun = true;
                if (request.format != TRowFormat::Bgr) throw std::logic_error("a JPEG XL picture comes only as blue, green, red");
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                // The header and the colour come first in every file; a decoder that skipped them
                // would leave the sink unasked.
                if (header.width == 0 || !begun) Fail("the picture comes before its header");
                if (Jxl().ImageOutBufferSize(jxl, &format, &pixelBytes) != JXL_DEC_SUCCESS ||
                    pixelBytes != static_cast<size_t>(info.xsize) * info.ysize * format.num_channels)
                    Fail("the picture's buffer cannot be set up");
                pixels = std::make_unique<TLargeBlock>(pixelBytes);
                if (Jxl().SetImageOutBuffer(jxl, &format, pixels->Data(), pixelBytes) != JXL_DEC_SUCCESS)
                    Fail("the picture's buffer cannot be set up");
                break;
            }
            case JXL_DEC_FULL_IMAGE: {
                if (!pixels) Fail("the picture comes before its header");
                // The first frame as shown: an animation's later frames are not the photograph.
                const size_t stride = static_cast<size_t>(header.width) * format.num_channels;
                for (int y = 0; y < header.height; ++y) {
                    uint8_t* target = sink.RowTarget(y);
                    if (RowRequested(request, y)) {
                        const uint8_t* row = pixels->Data() + stride * static_cast<size_t>(y);
                        if (gray)
                            GrayToBgr(row, alpha, info.alpha_premultiplied != 0, header.width, request.columns, target);
                        else
                            RgbToBgr(row, alpha, info.alpha_premultiplied != 0, header.width, request.columns, target);
                    }
                    if (!sink.RowDone(y)) return;
                }
                return;
            }
            case JXL_DEC_SUCCESS:
                Fail("the file holds no picture");
            case JXL_DEC_ERROR:
                Fail("the file is damaged");
            default:
                break;
        }
    }
}

}  // namespace kzm
