#include "processing/KnownProfiles.h"

#include <cstddef>

namespace kzm {
namespace {

// A profile's length and the 64-bit FNV-1a hash of its bytes. A file made to collide with one of
// these only gets its pixels taken as they are, as they would be without any profile.
struct TProfileDigest {
    size_t length;
    uint64_t hash;
};

uint64_t Fnv1a64(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (const uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    }
    return hash;
}

// "sRGB IEC61966-2.1", 3144 bytes, as many cameras and editors embed it (two of the shared camera
// photographs carry it); the colour decision keeps every test colour within one level.
constexpr TProfileDigest kSrgbProfiles[] = {
    {3144, 0x56d2cbfca6b54318u},
};

}  // namespace

bool IsWellKnownSrgbProfile(const std::vector<uint8_t>& profile) {
    for (const TProfileDigest& known : kSrgbProfiles)
        if (profile.size() == known.length && Fnv1a64(profile) == known.hash) return true;
    return false;
}

}  // namespace kzm
