#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/NaturalOrder.h"

namespace kzm {
namespace {

struct OrderedPair {
    const char* first;
    const char* second;
};

// Each pair in the order a person lists them; the comparison must say so both ways round.
class NaturalOrderPairs : public ::testing::TestWithParam<OrderedPair> {};

TEST_P(NaturalOrderPairs, FirstComesBeforeSecond) {
    const auto [first, second] = GetParam();
    EXPECT_LT(NaturalCompare(first, second), 0);
    EXPECT_GT(NaturalCompare(second, first), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NaturalOrderPairs,
    ::testing::Values(OrderedPair{"IMG_2.jpg", "IMG_10.jpg"},           // numbers by value
                      OrderedPair{"IMG_9.jpg", "IMG_10.jpg"},
                      OrderedPair{"img_2.jpg", "IMG_10.jpg"},           // case aside
                      OrderedPair{"Beach.jpg", "cliff.jpg"},
                      OrderedPair{"x2y9.jpg", "x2y10.jpg"},             // every run, not only the first
                      OrderedPair{"IMG_0002.jpg", "IMG_10.jpg"},        // leading zeros aside
                      OrderedPair{"IMG_01.jpg", "IMG_1.jpg"},           // equal values: by bytes
                      OrderedPair{"A.JPG", "a.jpg"},                    // equal but for case: by bytes
                      OrderedPair{"a.jpg", "a1.jpg"},                   // a name before its longer self
                      OrderedPair{"99999999999999999999999.jpg",       // longer than any integer
                                  "100000000000000000000000.jpg"},
                      OrderedPair{"trip 2 - 3.jpg", "trip 10 - 1.jpg"}));

TEST(NaturalOrder, EqualNamesCompareEqual) {
    EXPECT_EQ(NaturalCompare("IMG_10.jpg", "IMG_10.jpg"), 0);
    EXPECT_EQ(NaturalCompare("", ""), 0);
}

TEST(NaturalOrder, SortsACameraFolderAsAPersonWould) {
    std::vector<std::string> names = {"IMG_10.jpg", "IMG_1.jpg", "img_3.jpg", "IMG_2.JPG", "IMG_100.jpg", "IMG_20.jpg"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_1.jpg", "IMG_2.JPG", "img_3.jpg", "IMG_10.jpg", "IMG_20.jpg",
                                               "IMG_100.jpg"}));
}

}  // namespace
}  // namespace kzm
