#pragma once
// A zlib stream (RFC 1950 around RFC 1951 deflate) written by our own encoder, as compact as it
// can make it, for the picture files the generator commits.
//
// The committed pictures must come out of the generator byte for byte again on any machine, so
// their compression cannot be left to a compression library, whose output may change from one
// release to the next. Every choice here (matches, blocks, Huffman codes) depends on the input
// bytes alone.
#include <cstdint>
#include <vector>

namespace kzm::tools {

std::vector<uint8_t> CompressZlib(const std::vector<uint8_t>& raw);

}  // namespace kzm::tools
