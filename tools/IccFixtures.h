#pragma once
// ICC profiles made with LittleCMS, and JPEG files that embed them, for the tests, the benchmarks
// and the fuzz seeds: photographs as phones, cameras and print shops make them, without shipping
// anybody's profile files.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kzm::fixtures {

// LittleCMS's own sRGB profile.
std::vector<uint8_t> SrgbProfile();
// Display P3 (the DCI-P3 primaries, D65 white, the sRGB tone curve), as phones embed it. The
// description names it; the colours decide.
std::vector<uint8_t> DisplayP3Profile(const char* description = "Display P3");
// Adobe RGB (1998): its primaries, D65 white, gamma 563/256.
std::vector<uint8_t> AdobeRgbProfile();
// A gray profile of gamma 2.2.
std::vector<uint8_t> GrayProfile();
// A press-like CMYK output profile (LittleCMS has none of its own): ink amounts to Lab through a
// 9-point table, with inks that absorb a little of the other colours, a black that is not quite
// black, and darker mid-tones than plain inversion gives.
std::vector<uint8_t> PressCmykProfile();

// The profile cut into APP2 "ICC_PROFILE" segments (marker bytes included) of at most `chunkSize`
// profile bytes each (at most 65519, what fits), numbered from 1 in order.
std::vector<std::vector<uint8_t>> IccSegments(const std::vector<uint8_t>& profile, size_t chunkSize = 65519);
// The JPEG file with the segments inserted in the given order where a writer puts them: after the
// JFIF segment when the file begins with one, otherwise right after the start-of-image marker.
std::vector<uint8_t> WithSegments(const std::vector<uint8_t>& jpeg, const std::vector<std::vector<uint8_t>>& segments);
// The JPEG file with the profile embedded: WithSegments(jpeg, IccSegments(profile, chunkSize)).
std::vector<uint8_t> WithIccProfile(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& profile,
                                    size_t chunkSize = 65519);

}  // namespace kzm::fixtures
