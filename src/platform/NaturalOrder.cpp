#include "platform/NaturalOrder.h"

namespace kzm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

unsigned char Folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The run of digits that starts at position in text, without its leading zeros; position moves
// past the run. Compared as strings, so a run of any length never overflows.
std::string_view DigitRun(std::string_view text, size_t& position) {
    while (position + 1 < text.size() && text[position] == '0' && IsDigit(text[position + 1])) ++position;
    const size_t start = position;
    while (position < text.size() && IsDigit(text[position])) ++position;
    return text.substr(start, position - start);
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = DigitRun(a, i);
            const std::string_view y = DigitRun(b, j);
            // Without leading zeros, the longer run is the larger number.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y); order != 0) return order;
            continue;
        }
        const unsigned char x = Folded(a[i++]);
        const unsigned char y = Folded(b[j++]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return a.compare(b);
}

}  // namespace kzm
