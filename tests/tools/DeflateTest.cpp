// The picture generator's deflate encoder: whatever the input, zlib reads back exactly the bytes
// that went in, and the same input always gives the same stream; its prefix codes stay within
// deflate's limits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "Deflate.h"
#include "HuffmanCode.h"

namespace kzm::tools {
namespace {

// Bytes that no match shortens: a fixed pseudo-random sequence.
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    return bytes;
}

// Fibonacci numbers: as frequencies, the most lopsided there are; an unlimited Huffman code for n
// of them has codes n - 1 bits long.
std::vector<uint32_t> Fibonacci(int count) {
    std::vector<uint32_t> numbers = {1, 1};
    while (int(numbers.size()) < count) numbers.push_back(numbers[numbers.size() - 1] + numbers[numbers.size() - 2]);
    numbers.resize(size_t(count));
    return numbers;
}

// Byte i appears Fibonacci(i) times, scattered.
std::vector<uint8_t> FibonacciFrequencies() {
    std::vector<uint8_t> bytes;
    const std::vector<uint32_t> frequencies = Fibonacci(24);
    for (size_t symbol = 0; symbol < frequencies.size(); ++symbol) bytes.insert(bytes.end(), frequencies[symbol], uint8_t(symbol));
    // Scattered by a fixed shuffle, so that runs do not turn the bytes into matches.
    uint32_t seed = 7;
    for (size_t i = bytes.size(); i > 1; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(bytes[i - 1], bytes[seed % i]);
    }
    return bytes;
}

std::vector<uint8_t> Inflated(const std::vector<uint8_t>& stream, size_t expectedSize) {
    std::vector<uint8_t> out(expectedSize + 16);
    uLongf size = uLongf(out.size());
    const int status = uncompress(out.data(), &size, stream.data(), uLong(stream.size()));
    EXPECT_EQ(status, Z_OK) << "zlib refuses the stream";
    out.resize(status == Z_OK ? size : 0);
    return out;
}

TEST(Deflate, ZlibReadsBackEveryKindOfInput) {
    struct TCase {
        std::string name;
        std::vector<uint8_t> input;
    };
    std::vector<TCase> cases = {
        {"empty", {}},
        {"one byte", {42}},
        {"two bytes, shorter than any match", {7, 7}},
        {"three equal bytes", {9, 9, 9}},
        {"a run longer than the longest match", std::vector<uint8_t>(1000, 0)},
        {"a run of exactly the longest match and one more", std::vector<uint8_t>(259, 0xFF)},
        {"every byte value once", {}},
        {"noise over several stored blocks", Noise(200000, 1)},
        {"lopsided frequencies", FibonacciFrequencies()},
        {"a match exactly a window back", {}},
        {"a repeat just beyond the window", {}},
        {"rows of a picture with a repeated pattern", {}},
    };
    for (int value = 0; value < 256; ++value) cases[6].input.push_back(uint8_t(value));
    // 32768 bytes of noise, then its first 300 bytes again: the only match is at the greatest distance.
    cases[9].input = Noise(32768, 2);
    cases[9].input.insert(cases[9].input.end(), cases[9].input.begin(), cases[9].input.begin() + 300);
    // The same one byte further back: out of reach, the bytes go as literals.
    cases[10].input = Noise(32769, 3);
    cases[10].input.insert(cases[10].input.end(), cases[10].input.begin(), cases[10].input.begin() + 300);
    for (int row = 0; row < 64; ++row)
        for (int x = 0; x < 200; ++x) cases[11].input.push_back(uint8_t((x / 8 + row / 4) % 3 * 100));

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> stream = CompressZlib(c.input);
        ASSERT_GE(stream.size(), 6u);
        EXPECT_EQ(stream[0], 0x78);
        EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0) << "header check bits";
        EXPECT_EQ(Inflated(stream, c.input.size()), c.input);
        EXPECT_EQ(CompressZlib(c.input), stream) << "a second run gives other bytes";
        // Never more than stored blocks cost: 5 bytes per 65535, the header and the checksum.
        EXPECT_LE(stream.size(), c.input.size() + 5 * (c.input.size() / 65535 + 1) + 6);
    }
}

TEST(Deflate, CompressesAtLeastAsFarAsZlibAtItsMaximum) {
    for (const std::vector<uint8_t>& input :
         {std::vector<uint8_t>(100000, 0), FibonacciFrequencies(), [] {
              std::vector<uint8_t> text;
              const std::string line = "photograph resized to 400 pixels high, ";
              for (int i = 0; i < 500; ++i) text.insert(text.end(), line.begin(), line.begin() + 10 + i % 30);
              return text;
          }()}) {
        uLongf size = compressBound(uLong(input.size()));
        std::vector<uint8_t> zlib(size);
        ASSERT_EQ(compress2(zlib.data(), &size, input.data(), uLong(input.size()), 9), Z_OK);
        EXPECT_LE(CompressZlib(input).size(), size);
    }
}

// Bits a code of these lengths spends on these frequencies.
uint64_t Cost(const std::vector<uint32_t>& frequencies, const std::vector<uint8_t>& lengths) {
    uint64_t bits = 0;
    for (size_t s = 0; s < frequencies.size(); ++s) bits += uint64_t(frequencies[s]) * lengths[s];
    return bits;
}

// 1 for a complete prefix code (every bit string begins some code), less for an incomplete one,
// more for none at all; in units of 2^-15.
uint64_t KraftSum(const std::vector<uint8_t>& lengths) {
    uint64_t sum = 0;
    for (uint8_t length : lengths)
        if (length != 0) sum += uint64_t(1) << (15 - length);
    return sum;
}

TEST(HuffmanCode, LengthsAreCompleteOptimalAndWithinTheLimit) {
    struct TCase {
        std::string name;
        std::vector<uint32_t> frequencies;
        int limit;
    };
    std::vector<uint32_t> withGaps = Fibonacci(30);
    for (size_t i = 0; i < withGaps.size(); i += 3) withGaps[i] = 0;
    const std::vector<TCase> cases = {
        {"two symbols", {5, 0, 9}, 15},
        {"equal frequencies", std::vector<uint32_t>(286, 4), 15},
        {"lopsided, would need 23 bits", Fibonacci(24), 15},
        {"lopsided with unused symbols between", withGaps, 15},
        {"the code-length code's limit", Fibonacci(19), 7},
        {"within the limit anyway", {10, 20, 30, 40, 50, 1, 1}, 15},
        {"small enough to try every code", Fibonacci(8), 4},
        {"small, with unused symbols", {1, 0, 1, 2, 0, 3, 5, 8, 13, 21}, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> lengths = LimitedCodeLengths(c.frequencies, c.limit);
        ASSERT_EQ(lengths.size(), c.frequencies.size());
        for (size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_EQ(lengths[s] == 0, c.frequencies[s] == 0) << "symbol " << s;
            EXPECT_LE(lengths[s], c.limit) << "symbol " << s;
        }
        EXPECT_EQ(KraftSum(lengths), uint64_t(1) << 15);
        // No code within the limit does better: an unlimited Huffman code's cost is the least of
        // all, and where it fits the limit the limited code must match it.
        std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
        for (uint32_t f : c.frequencies)
            if (f > 0) queue.push(f);
        uint64_t huffman = 0;
        while (queue.size() > 1) {
            const uint64_t a = queue.top();
            queue.pop();
            const uint64_t b = queue.top();
            queue.pop();
            huffman += a + b;
            queue.push(a + b);
        }
        const std::vector<uint8_t> unlimited = LimitedCodeLengths(c.frequencies, 30);
        EXPECT_EQ(Cost(c.frequencies, unlimited), huffman);
        if (*std::max_element(unlimited.begin(), unlimited.end()) <= c.limit) {
            EXPECT_EQ(Cost(c.frequencies, lengths), huffman);
        }
        // Small alphabets: against the best of every prefix code within the limit.
        if (c.frequencies.size() <= 10 && c.limit <= 4) {
            std::vector<uint8_t> trial(c.frequencies.size(), 0);
            uint64_t best = UINT64_MAX;
            const std::function<void(size_t)> tryAll = [&](size_t s) {
                if (s == trial.size()) {
                    if (KraftSum(trial) <= uint64_t(1) << 15) best = std::min(best, Cost(c.frequencies, trial));
                    return;
                }
                if (c.frequencies[s] == 0) return tryAll(s + 1);
                for (int length = 1; length <= c.limit; ++length) {
                    trial[s] = uint8_t(length);
                    tryAll(s + 1);
                }
            };
            tryAll(0);
            EXPECT_EQ(Cost(c.frequencies, lengths), best);
        }
    }
    EXPECT_EQ(LimitedCodeLengths({0, 0, 0}, 15), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(LimitedCodeLengths({0, 7, 0}, 15), (std::vector<uint8_t>{0, 1, 0}));
}

TEST(HuffmanCode, CanonicalCodesFollowFromTheLengths) {
    // The example of RFC 1951, 3.2.2: A-H with lengths (3, 3, 3, 3, 3, 2, 4, 4).
    EXPECT_EQ(CanonicalCodes({3, 3, 3, 3, 3, 2, 4, 4}),
              (std::vector<uint16_t>{0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111}));
}

}  // namespace
}  // namespace kzm::tools
