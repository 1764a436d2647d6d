#pragma once
// What tells two names apart from two names of one file: the device and inode numbers.
#include <sys/stat.h>

#include <compare>
#include <cstdint>

namespace kzm {

struct TFileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const TFileIdentity&) const = default;
};

inline TFileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace kzm
