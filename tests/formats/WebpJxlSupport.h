#pragma once
// What the WebP and JPEG XL tests share: pictures made from a fixture's own pixels as the program
// should show them, the job's resampling of a whole picture, and the table of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "platform/Bitmap.h"
#include "processing/Resampler.h"
#include "processing/ResizeJob.h"
#include "support/ColourReference.h"
#include "support/TestSupport.h"

namespace kzm::test {

// 8-bit samples (gray or red, green, blue; alpha after them when `alpha`, straight) as a 24-bit
// picture of blue, green, red, laid on white by the rule every decoder follows.
inline TBitmap PictureOf(const uint8_t* samples, int width, int height, int channels, bool alpha) {
    TBitmap picture = SizedPicture(width, height);
    const int step = channels + (alpha ? 1 : 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = samples + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * step;
            const unsigned a = alpha ? in[channels] : 255;
            for (int c = 0; c < 3; ++c) {
                const unsigned value = channels == 1 ? in[0] : in[2 - c];
                out[x * 3 + c] = static_cast<uint8_t>((value * a + 255 * (255 - a) + 127) / 255);
            }
        }
    }
    return picture;
}
inline TBitmap PictureOf(const std::vector<uint8_t>& samples, int width, int height, int channels, bool alpha) {
    return PictureOf(samples.data(), width, height, channels, alpha);
}

// The picture resampled to the copies' height by the one resampler.
inline TBitmap Reduced(TBitmap picture) {
    TBitmap reduced = SizedPicture(ReducedWidth(kTargetHeight, picture.Width(), picture.Height()), kTargetHeight);
    ResampleBitmap(picture, reduced);
    return reduced;
}

inline double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// Seconds a call takes.
template <class Call>
double SecondsOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each damaged file is passed over with its reason, quickly, and nothing is written beside it or
// changed in it; one whose name holds `tooLargeMark` is told as too large, as soon as its header is
// read. Each sample, whole, is read.
inline void ExpectDamagedPassedOverAndSamplesRead(const std::vector<fixtures::TFixtureFile>& damaged,
                                                  const std::string& tooLargeMark,
                                                  const std::vector<fixtures::TFixtureFile>& samples) {
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        TempDir dir;
        WriteFileBytes(dir.File(file.name), file.bytes);
        TResizeResult result;
        const double seconds = SecondsOf([&] { result = ResizePhotograph(dir.File(file.name), kTargetHeight); });
        EXPECT_EQ(result.outcome, TResizeOutcome::Unreadable) << result.reasonText;
        EXPECT_FALSE(result.reasonText.empty());
        if (file.name.find(tooLargeMark) != std::string::npos) {
            EXPECT_EQ(result.reason, TPassOverReason::TooLarge);
        }
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{file.name});
        EXPECT_TRUE(ReadFileBytes(dir.File(file.name)) == file.bytes);
    }
    for (const auto& file : samples) {
        SCOPED_TRACE(file.name);
        TempDir dir;
        WriteFileBytes(dir.File(file.name), file.bytes);
        EXPECT_EQ(ResizePhotograph(dir.File(file.name), 16).outcome, TResizeOutcome::Written);
    }
}

}  // namespace kzm::test
