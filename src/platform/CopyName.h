#pragma once
// How a photograph's copy is named: the photograph's file name up to its first '.', followed by
// "_kzm.jpg" (beach.jpg -> beach_kzm.jpg, IMG_12.JPEG -> IMG_12_kzm.jpg, party.old.jpg -> party_kzm.jpg),
// in the photograph's own folder. Photographs whose names agree up to their first '.' share one copy.
#include <string>
#include <string_view>

namespace kzm {

inline constexpr std::string_view kCopySuffix = "_kzm.jpg";

// The copy's file name for a photograph's file-name part.
std::string OutputFileName(const std::string& fileName);

// The path of the copy for a photograph's path (its folder part, then OutputFileName); empty when
// the path names no file.
std::string OutputPathFor(const std::string& path);

// True when a file name ends in "_kzm.jpg", in any case: the name this program gives the copies it
// writes, so such a file in a folder is a copy from an earlier run, not a photograph.
bool IsOwnCopyName(std::string_view name);

}  // namespace kzm
