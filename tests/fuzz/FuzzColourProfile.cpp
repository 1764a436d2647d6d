// Fuzz target: the colour profile of a photograph and LittleCMS's decision on it. Bytes that begin
// with JPEG's start-of-image marker are a header, whose ICC chunks are joined; any other bytes are
// taken as a profile as they are (so the fuzzer reaches LittleCMS's parsing without having to keep
// segment lengths right). The decision is asked for colour pixels and both kinds of inks; a
// conversion that is made must convert pixels of its own layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "processing/ColourProfile.h"
#include "processing/IccProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    const std::vector<uint8_t> profile = jpeg ? kzm::ReadIccProfile(data, size) : std::vector<uint8_t>(data, data + size);
    for (const auto pixels : {kzm::TProfiledPixels::Bgr, kzm::TProfiledPixels::Inks, kzm::TProfiledPixels::InvertedInks}) {
        const auto conversion = kzm::DecideColourConversion(profile, pixels);
        if (!conversion) continue;
        if (conversion->Pixels() != pixels) std::abort();
        // Every level of every channel once: the conversion's tables are read end to end.
        std::vector<uint8_t> in(256 * 4), out(256 * 3);
        for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i / 4);
        conversion->ToSrgb(in.data(), out.data(), 256);
    }
    return 0;
}
