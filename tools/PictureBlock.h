#pragma once
// A stored picture block, as the window's layout holds its pictures: the picture class's name
// (one length byte, then the name), the picture file's length as a 32-bit little-endian number,
// and the file's bytes unchanged.
#include <cstdint>
#include <string>
#include <vector>

namespace kzm::tools {

std::vector<uint8_t> MakePictureBlock(const std::string& className, const std::vector<uint8_t>& fileBytes);

}  // namespace kzm::tools
