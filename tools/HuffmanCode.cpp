/*
 * Builds Huffman codes in two steps: LimitedCodeLengths picks the cheapest code lengths up to a
 * limit, and CanonicalCodes turns lengths into code values. Ties are settled by a fixed rule in
 * both, so equal input gives equal codes.
 */
#include "HuffmanCode.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kzm::tools {

// The limit must be at least 1, and 2^limit no less than the number of used symbols; otherwise the
// last row is shorter than the 2n - 2 items read from it.
std::vector<uint8_t> LimitedCodeLengths(const std::vector<uint32_t>& frequencies, int limit) {
    std::vector<uint8_t> lengths(frequencies.size(), 0);
    std::vector<size_t> used;
    for (size_t symbol = 0; symbol < frequencies.size(); ++symbol)
        if (frequencies[symbol] > 0) used.push_back(symbol);
    if (used.empty()) return lengths;
    // Here 2n - 2 is 0, which would leave the symbol without a code.
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return lengths;
    }
    // Stable, so equal frequencies stay in symbol order with any standard library.
    std::stable_sort(used.begin(), used.end(), [&](size_t a, size_t b) { return frequencies[a] < frequencies[b]; });
    // Package-merge: `limit` rows of coins, each row the leaves merged with the pairs of the row
    // before; the 2n - 2 cheapest items of the last row hold every symbol as often as its length.
    struct TItem {
        uint64_t weight;
        std::vector<uint8_t> counts;  // how often each used symbol is inside this item
    };
    std::vector<TItem> leaves;
    for (size_t i = 0; i < used.size(); ++i) {
        TItem leaf{frequencies[used[i]], std::vector<uint8_t>(used.size(), 0)};
        leaf.counts[i] = 1;
        leaves.push_back(std::move(leaf));
    }
    std::vector<TItem> row = leaves;
    for (int level = 1; level < limit; ++level) {
        std::vector<TItem> packages;
        // An odd item at the end, the dearest, is dropped.
        for (size_t i = 0; i + 1 < row.size(); i += 2) {
            TItem package{row[i].weight + row[i + 1].weight, row[i].counts};
            for (size_t s = 0; s < used.size(); ++s) package.counts[s] = uint8_t(package.counts[s] + row[i + 1].counts[s]);
            packages.push_back(std::move(package));
        }
        std::vector<TItem> merged;
        merged.reserve(leaves.size() + packages.size());
        std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(), std::back_inserter(merged),
                   [](const TItem& a, const TItem& b) { return a.weight < b.weight; });
        row = std::move(merged);
    }
    // Frequencies 1, 1, 2 with limit 2 give a last row of 1, 1, 2 and the pair (1+1); taking all
    // four yields lengths 2, 2, 1.
    for (size_t i = 0; i < 2 * used.size() - 2; ++i)
        for (size_t s = 0; s < used.size(); ++s) lengths[used[s]] = uint8_t(lengths[used[s]] + row[i].counts[s]);
    return lengths;
}

std::vector<uint16_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    // Lengths may be 0 to 15.
    std::array<uint16_t, 16> count{};
    for (uint8_t length : lengths) ++count[length];
    count[0] = 0;
    std::array<uint16_t, 16> next{};
    uint16_t code = 0;
    for (size_t bits = 1; bits < 16; ++bits) {
        // Lengths 2, 2, 1: one-bit codes start at 0, two-bit codes at (0 + 1) << 1 = 2, giving 10,
        // 11 and 0.
        code = uint16_t((code + count[bits - 1]) << 1);
        next[bits] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0) codes[symbol] = next[lengths[symbol]]++;
    return codes;
}

}  // namespace kzm::tools
