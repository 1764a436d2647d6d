#include "Deflate.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "HuffmanCode.h"

namespace kzm::tools {
namespace {

constexpr size_t kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
// How many earlier places with the same first three bytes are tried at each place; the generator's
// pictures are small, so the search can afford to be thorough.
constexpr int kMaxCandidates = 4096;
// Rounds of choosing the matches by the bit costs of the codes that the previous round's choice gave.
constexpr int kCostRounds = 6;

constexpr int kEndOfBlock = 256;
constexpr int kLiteralLengthSymbols = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kCodeLengthSymbols = 19;

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtraBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block's header gives the lengths of the code-length code.
constexpr std::array<uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// One step of the compressed stream: a literal byte (distance 0) or a copy of `length` bytes from
// `distance` bytes back.
struct TStep {
    uint16_t length;
    uint16_t distance;
};

struct TCodeTables {
    std::array<uint8_t, kMaxMatch + 1> lengthCode{};  // length -> its code (0-28, symbol 257 + code)
    std::array<uint8_t, kWindow + 1> distanceCode{};   // distance -> its code (0-29)
    TCodeTables() {
        for (int code = 0; code < 29; ++code)
            for (int length = kLengthBase[size_t(code)]; length <= kMaxMatch; ++length) lengthCode[size_t(length)] = uint8_t(code);
        for (int code = 0; code < 30; ++code)
            for (size_t distance = kDistanceBase[size_t(code)]; distance <= kWindow; ++distance)
                distanceCode[distance] = uint8_t(code);
    }
};

const TCodeTables& CodeTables() {
    static const TCodeTables tables;
    return tables;
}

// Bits written least significant first, as deflate packs them.
class TBitWriter {
public:
    void Put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used_ == 0) bytes_.push_back(0);
            bytes_.back() = uint8_t(bytes_.back() | (((value >> i) & 1u) << used_));
            used_ = (used_ + 1) & 7;
        }
    }
    // A Huffman code goes out with its first bit first.
    void PutCode(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// A match found at some place: every length up to `longest` (and above the match before it in
// the list) can be copied from `distance` bytes back, the nearest place that gives it.
struct TMatch {
    uint16_t longest;
    uint16_t distance;
};

// The earlier places that begin with the same three bytes, nearest first.
class TMatchFinder {
public:
    explicit TMatchFinder(const std::vector<uint8_t>& data)
        : data_(data), head_(size_t(1) << 16, -1), previous_(data.size(), -1), runStart_(data.size()), runLength_(data.size()) {
        for (size_t i = 0; i < data.size(); ++i) runStart_[i] = i > 0 && data[i] == data[i - 1] ? runStart_[i - 1] : i;
        for (size_t i = data.size(); i-- > 0;)
            runLength_[i] = i + 1 < data.size() && data[i] == data[i + 1] ? std::min<size_t>(runLength_[i + 1] + 1, kWindow) : 1;
    }

    // Appends to `matches` the nearest match for every length at `position`, shortest first.
    // Places are added in order: `position` after its own search.
    void Find(size_t position, std::vector<TMatch>& matches) {
        const size_t available = std::min<size_t>(kMaxMatch, data_.size() - position);
        if (available < size_t(kMinMatch)) return;

        size_t longest = kMinMatch - 1;
        int candidate = head_[Hash(position)];
        for (int tries = 0; candidate >= 0 && tries < kMaxCandidates && longest < available; ++tries) {
            const size_t distance = position - size_t(candidate);
            if (distance > kWindow) break;
            const uint8_t* earlier = data_.data() + candidate;
            const uint8_t* here = data_.data() + position;
            // Only a place that agrees one byte beyond the longest match so far can give a longer one.
            size_t length = 0;
            if (earlier[longest] == here[longest])
                while (length < available && earlier[length] == here[length]) ++length;
            if (length > longest) {
                matches.push_back(TMatch{uint16_t(length), uint16_t(distance)});
                longest = length;
            }
            // Inside a run of one byte that goes on past ours, every earlier place of the same run
            // goes on further still and can match no more than ours: the chain goes on before it.
            const size_t ours = runLength_[position];
            if (ours >= size_t(kMinMatch) && ours < available && runLength_[size_t(candidate)] > ours &&
                earlier[0] == here[0])
                candidate = previous_[runStart_[size_t(candidate)]];
            else
                candidate = previous_[size_t(candidate)];
        }
        Add(position);
    }

    // Adds a place that is not searched itself.
    void Add(size_t position) {
        if (data_.size() - position < size_t(kMinMatch)) return;
        const size_t hash = Hash(position);
        previous_[position] = head_[hash];
        head_[hash] = int(position);
    }

private:
    size_t Hash(size_t position) const {
        return ((size_t(data_[position]) << 8) ^ (size_t(data_[position + 1]) << 4) ^ data_[position + 2]) & 0xFFFF;
    }

    const std::vector<uint8_t>& data_;
    std::vector<int> head_;
    std::vector<int> previous_;
    std::vector<size_t> runStart_;   // where the run of equal bytes that holds each place begins
    std::vector<size_t> runLength_;  // how many equal bytes begin at each place (at most a window)
};

// What each symbol costs in bits under some pair of codes.
struct TBitCosts {
    std::array<uint32_t, kLiteralLengthSymbols> literalLength{};
    std::array<uint32_t, kDistanceSymbols> distance{};

    // The fixed codes' lengths: a first guess.
    static TBitCosts Fixed() {
        TBitCosts costs;
        for (int symbol = 0; symbol < kLiteralLengthSymbols; ++symbol)
            costs.literalLength[size_t(symbol)] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        costs.distance.fill(5);
        return costs;
    }
    // These lengths; a symbol without a code is priced as if it had a long one.
    static TBitCosts FromLengths(const std::vector<uint8_t>& literalLength, const std::vector<uint8_t>& distance) {
        TBitCosts costs;
        for (size_t s = 0; s < costs.literalLength.size(); ++s) costs.literalLength[s] = literalLength[s] ? literalLength[s] : 15;
        for (size_t s = 0; s < costs.distance.size(); ++s) costs.distance[s] = distance[s] ? distance[s] : 15;
        return costs;
    }
    uint32_t Match(int length, int distanceValue) const {
        const TCodeTables& tables = CodeTables();
        const size_t lengthCode = tables.lengthCode[size_t(length)];
        const size_t distanceCode = tables.distanceCode[size_t(distanceValue)];
        return literalLength[257 + lengthCode] + kLengthExtraBits[lengthCode] + distance[distanceCode] +
               kDistanceExtraBits[distanceCode];
    }
};

// The matches at every place, found once and priced again in every round. A match of the greatest
// length deflate has is taken at once: the places it covers are neither searched nor priced, which
// costs next to nothing in size and saves most of the time on the long runs of the pictures.
struct TMatches {
    std::vector<uint32_t> first;  // index into `all` of each place's first match; one more at the end
    std::vector<TMatch> all;
    std::vector<bool> covered;    // inside a longest match taken at once: no way on from here
};

TMatches FindAllMatches(const std::vector<uint8_t>& data) {
    TMatches matches;
    matches.first.reserve(data.size() + 1);
    matches.covered.assign(data.size(), false);
    TMatchFinder finder(data);
    for (size_t position = 0; position < data.size(); ++position) {
        matches.first.push_back(uint32_t(matches.all.size()));
        if (matches.covered[position]) {
            finder.Add(position);
            continue;
        }
        finder.Find(position, matches.all);
        if (matches.all.size() > matches.first.back() && matches.all.back().longest == kMaxMatch)
            for (size_t inside = position + 1; inside < position + kMaxMatch; ++inside) matches.covered[inside] = true;
    }
    matches.first.push_back(uint32_t(matches.all.size()));
    return matches;
}

// The cheapest way through the data under these costs (a shortest path over the places).
std::vector<TStep> CheapestSteps(const std::vector<uint8_t>& data, const TMatches& matches, const TBitCosts& costs) {
    const size_t n = data.size();
    std::vector<uint64_t> cost(n + 1, std::numeric_limits<uint64_t>::max());
    std::vector<TStep> arrival(n + 1, TStep{0, 0});
    cost[0] = 0;
    for (size_t position = 0; position < n; ++position) {
        if (matches.covered[position]) continue;
        const uint64_t here = cost[position];
        const uint64_t literal = here + costs.literalLength[data[position]];
        if (literal < cost[position + 1]) {
            cost[position + 1] = literal;
            arrival[position + 1] = TStep{1, 0};
        }
        uint32_t m = matches.first[position];
        const uint32_t end = matches.first[position + 1];
        // After a longest match only that match leads on.
        if (m < end && matches.all[end - 1].longest == kMaxMatch) m = end - 1;
        size_t length = m < end && m > matches.first[position] ? matches.all[m - 1].longest + 1 : kMinMatch;
        for (; m < end; ++m) {
            const TMatch match = matches.all[m];
            for (; length <= match.longest; ++length) {
                const uint64_t viaMatch = here + costs.Match(int(length), match.distance);
                if (viaMatch < cost[position + length]) {
                    cost[position + length] = viaMatch;
                    arrival[position + length] = TStep{uint16_t(length), match.distance};
                }
            }
        }
    }
    std::vector<TStep> steps;
    for (size_t position = n; position > 0; position -= arrival[position].length) steps.push_back(arrival[position]);
    std::reverse(steps.begin(), steps.end());
    // A literal step carries its byte in place of its length.
    size_t position = 0;
    for (TStep& step : steps) {
        const size_t length = step.length;
        if (step.distance == 0) step.length = data[position];
        position += length;
    }
    return steps;
}

struct TBlockCodes {
    std::vector<uint8_t> literalLength;
    std::vector<uint8_t> distance;
};

TBlockCodes CodesFor(const std::vector<TStep>& steps) {
    std::vector<uint32_t> literalLength(kLiteralLengthSymbols, 0), distance(kDistanceSymbols, 0);
    const TCodeTables& tables = CodeTables();
    for (const TStep& step : steps) {
        if (step.distance == 0) {
            ++literalLength[step.length];
        } else {
            ++literalLength[257 + size_t(tables.lengthCode[step.length])];
            ++distance[tables.distanceCode[step.distance]];
        }
    }
    literalLength[kEndOfBlock] = 1;
    // A decoder wants at least two codes in each alphabet unless it is empty or a lone one-bit code;
    // two codes of one bit each suit every decoder.
    for (std::vector<uint32_t>* frequencies : {&literalLength, &distance}) {
        size_t present = size_t(std::count_if(frequencies->begin(), frequencies->end(), [](uint32_t f) { return f > 0; }));
        for (size_t symbol = 0; present < 2; ++symbol)
            if ((*frequencies)[symbol] == 0) {
                (*frequencies)[symbol] = 1;
                ++present;
            }
    }
    return TBlockCodes{LimitedCodeLengths(literalLength, 15), LimitedCodeLengths(distance, 15)};
}

void PutSteps(TBitWriter& out, const std::vector<TStep>& steps, const std::vector<uint8_t>& literalLengthLengths,
              const std::vector<uint8_t>& distanceLengths) {
    const std::vector<uint16_t> literalLength = CanonicalCodes(literalLengthLengths);
    const std::vector<uint16_t> distance = CanonicalCodes(distanceLengths);
    const TCodeTables& tables = CodeTables();
    for (const TStep& step : steps) {
        if (step.distance == 0) {
            out.PutCode(literalLength[step.length], literalLengthLengths[step.length]);
            continue;
        }
        const size_t lengthCode = tables.lengthCode[step.length];
        out.PutCode(literalLength[257 + lengthCode], literalLengthLengths[257 + lengthCode]);
        out.Put(uint32_t(step.length - kLengthBase[lengthCode]), kLengthExtraBits[lengthCode]);
        const size_t distanceCode = tables.distanceCode[step.distance];
        out.PutCode(distance[distanceCode], distanceLengths[distanceCode]);
        out.Put(uint32_t(step.distance - kDistanceBase[distanceCode]), kDistanceExtraBits[distanceCode]);
    }
    out.PutCode(literalLength[kEndOfBlock], literalLengthLengths[kEndOfBlock]);
}

// One final block with codes of its own (BTYPE 2).
std::vector<uint8_t> DynamicBlock(const std::vector<TStep>& steps, const TBlockCodes& codes) {
    size_t literalLengthCount = kLiteralLengthSymbols;
    while (literalLengthCount > 257 && codes.literalLength[literalLengthCount - 1] == 0) --literalLengthCount;
    size_t distanceCount = kDistanceSymbols;
    while (distanceCount > 1 && codes.distance[distanceCount - 1] == 0) --distanceCount;

    // Both lists of lengths as one, run-length coded: 16 repeats the previous length 3-6 times, 17
    // and 18 give 3-10 and 11-138 zeros.
    std::vector<uint8_t> lengths(codes.literalLength.begin(), codes.literalLength.begin() + long(literalLengthCount));
    lengths.insert(lengths.end(), codes.distance.begin(), codes.distance.begin() + long(distanceCount));
    struct TRun {
        uint8_t symbol;
        uint8_t extra;
    };
    std::vector<TRun> runs;
    for (size_t i = 0; i < lengths.size();) {
        const uint8_t length = lengths[i];
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == length) ++run;
        size_t left = run;
        if (length == 0) {
            while (left >= 11) {
                const size_t take = std::min<size_t>(left, 138);
                runs.push_back({18, uint8_t(take - 11)});
                left -= take;
            }
            if (left >= 3) {
                runs.push_back({17, uint8_t(left - 3)});
                left = 0;
            }
        } else {
            runs.push_back({length, 0});
            --left;
            while (left >= 3) {
                const size_t take = std::min<size_t>(left, 6);
                runs.push_back({16, uint8_t(take - 3)});
                left -= take;
            }
        }
        for (; left > 0; --left) runs.push_back({length, 0});
        i += run;
    }
    std::vector<uint32_t> runFrequencies(kCodeLengthSymbols, 0);
    for (const TRun& r : runs) ++runFrequencies[r.symbol];
    const std::vector<uint8_t> runLengths = LimitedCodeLengths(runFrequencies, 7);
    const std::vector<uint16_t> runCodes = CanonicalCodes(runLengths);
    size_t runCodeCount = kCodeLengthSymbols;
    while (runCodeCount > 4 && runLengths[kCodeLengthOrder[runCodeCount - 1]] == 0) --runCodeCount;

    TBitWriter out;
    out.Put(1, 1);  // the final block
    out.Put(2, 2);  // with codes of its own
    out.Put(uint32_t(literalLengthCount - 257), 5);
    out.Put(uint32_t(distanceCount - 1), 5);
    out.Put(uint32_t(runCodeCount - 4), 4);
    for (size_t i = 0; i < runCodeCount; ++i) out.Put(runLengths[kCodeLengthOrder[i]], 3);
    for (const TRun& r : runs) {
        out.PutCode(runCodes[r.symbol], runLengths[r.symbol]);
        if (r.symbol == 16) out.Put(r.extra, 2);
        if (r.symbol == 17) out.Put(r.extra, 3);
        if (r.symbol == 18) out.Put(r.extra, 7);
    }
    PutSteps(out, steps, codes.literalLength, codes.distance);
    return out.Take();
}

// One final block with the fixed codes (BTYPE 1).
std::vector<uint8_t> FixedBlock(const std::vector<TStep>& steps) {
    std::vector<uint8_t> literalLength(288, 8);
    std::fill(literalLength.begin() + 144, literalLength.begin() + 256, 9);
    std::fill(literalLength.begin() + 256, literalLength.begin() + 280, 7);
    TBitWriter out;
    out.Put(1, 1);
    out.Put(1, 2);
    PutSteps(out, steps, literalLength, std::vector<uint8_t>(30, 5));
    return out.Take();
}

// The data as it is, in stored blocks of at most 65535 bytes (BTYPE 0).
std::vector<uint8_t> StoredBlocks(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out;
    size_t offset = 0;
    do {
        const size_t count = std::min<size_t>(65535, raw.size() - offset);
        const bool last = offset + count == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(count));
        out.push_back(uint8_t(count >> 8));
        out.push_back(uint8_t(~count));
        out.push_back(uint8_t(~count >> 8));
        out.insert(out.end(), raw.begin() + long(offset), raw.begin() + long(offset + count));
        offset += count;
    } while (offset < raw.size());
    return out;
}

// The shortest deflate data this encoder finds for `raw`.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> best = StoredBlocks(raw);
    const TMatches matches = FindAllMatches(raw);
    TBitCosts costs = TBitCosts::Fixed();
    for (int round = 0; round < kCostRounds; ++round) {
        const std::vector<TStep> steps = CheapestSteps(raw, matches, costs);
        const TBlockCodes codes = CodesFor(steps);
        for (std::vector<uint8_t> candidate : {DynamicBlock(steps, codes), FixedBlock(steps)})
            if (candidate.size() < best.size()) best = std::move(candidate);
        costs = TBitCosts::FromLengths(codes.literalLength, codes.distance);
    }
    return best;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

}  // namespace

std::vector<uint8_t> CompressZlib(const std::vector<uint8_t>& raw) {
    // Deflate with a 32 KB window; the header's level field says "maximum compression".
    std::vector<uint8_t> out = {0x78, 0xDA};
    const std::vector<uint8_t> deflated = Deflate(raw);
    out.insert(out.end(), deflated.begin(), deflated.end());
    const uint32_t adler = Adler32(raw);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
    return out;
}

}  // namespace kzm::tools
