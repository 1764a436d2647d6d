#pragma once
// Names in the order a person sorts them: IMG_2 before IMG_10.
#include <string_view>

namespace kzm {

// Compares two names as a person reads them: a run of digits counts by its value (leading zeros
// aside), every other character by itself with ASCII letters in either case alike. Names that are
// equal in that sense (IMG_01 and IMG_1, a.jpg and A.JPG) are ordered by their bytes, so that the
// order is total and the same on every run. Less than zero, zero or more than zero, as
// std::string_view::compare.
int NaturalCompare(std::string_view a, std::string_view b);

inline bool NaturalLess(std::string_view a, std::string_view b) { return NaturalCompare(a, b) < 0; }

}  // namespace kzm
