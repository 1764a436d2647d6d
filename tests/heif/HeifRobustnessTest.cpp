// Damaged and hostile HEIF files: each is passed over (the batch tool's "cannot be read"), quickly
// (CTest's timeout; the ASan build runs the same table), and nothing is written beside it.
#include <gtest/gtest.h>

#include "HeifFixtures.h"
#include "processing/ResizeJob.h"
#include "support/TestSupport.h"

namespace kzm {
namespace {

TEST(HeifRobustness, DamagedFilesArePassedOverAndNothingIsWritten) {
    for (const auto& file : fixtures::MakeDamagedHeifFiles()) {
        SCOPED_TRACE(file.name);
        test::TempDir dir;
        test::WriteFileBytes(dir.File(file.name), file.bytes);
        EXPECT_EQ(ResizePhotograph(dir.File(file.name), kTargetHeight).outcome, TResizeOutcome::Unreadable);
        EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{file.name});
        EXPECT_TRUE(test::ReadFileBytes(dir.File(file.name)) == file.bytes);
    }
}

TEST(HeifRobustness, EverySampleKindIsReadWhenWhole) {
    // The damaged files above are made from these kinds of files, which are read: what fails
    // there is the damage.
    for (const auto& file : fixtures::MakeHeifSamples()) {
        SCOPED_TRACE(file.name);
        test::TempDir dir;
        test::WriteFileBytes(dir.File(file.name), file.bytes);
        EXPECT_EQ(ResizePhotograph(dir.File(file.name), 16).outcome, TResizeOutcome::Written);
    }
}

}  // namespace
}  // namespace kzm
