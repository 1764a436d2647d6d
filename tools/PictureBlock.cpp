/*
 * Packs a class name and a file's bytes into one block, sized up front and filled from front to
 * back through a single running index.
 */
#include "PictureBlock.h"

#include <algorithm>
#include <stdexcept>

namespace kzm::tools {

std::vector<uint8_t> MakePictureBlock(const std::string& className, const std::vector<uint8_t>& fileBytes) {
    // The name's length has to fit its single byte.
    if (className.empty() || className.size() > 255) throw std::invalid_argument("class name must be 1 to 255 bytes");
    if (fileBytes.size() > 0xFFFFFFFFu) throw std::length_error("picture too large for a block");
    const uint32_t length = uint32_t(fileBytes.size());
    std::vector<uint8_t> block(1 + className.size() + 4 + fileBytes.size());
    size_t at = 0;
    block[at++] = uint8_t(className.size());
    for (char c : className) block[at++] = uint8_t(c);
    // Low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) block[at++] = uint8_t(length >> shift);
    std::copy(fileBytes.begin(), fileBytes.end(), block.begin() + long(at));
    return block;
}

}  // namespace kzm::tools
