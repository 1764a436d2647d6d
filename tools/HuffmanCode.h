#pragma once
// Prefix codes as deflate stores them: a length per symbol, the codes themselves following from
// the lengths alone (canonical codes).
#include <cstdint>
#include <vector>

namespace kzm::tools {

// The lengths of an optimal prefix code for these frequencies in which no code is longer than
// `limit` bits (package-merge), ties between equal frequencies broken by the symbol, so the same
// frequencies always give the same code. Unused symbols get 0; a lone used symbol gets 1.
std::vector<uint8_t> LimitedCodeLengths(const std::vector<uint32_t>& frequencies, int limit);

// The canonical codes for lengths of at most 15 bits (RFC 1951, 3.2.2), each to be sent first bit
// first.
std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

}  // namespace kzm::tools
