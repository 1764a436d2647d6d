// Fuzz target: the whole resize job on a temporary file holding the bytes, at the real target
// height and at a small one (so that small pictures also go through resampling, orientation,
// encoding and writing). A copy that is written must read back exactly as high as asked.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzLimits.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Streams.h"
#include "processing/JpegImage.h"
#include "processing/ResizeJob.h"

namespace {

// One folder per process for the photograph and its copy, removed at exit.
class JobFolder {
public:
    JobFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kzmfuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern + "/";
    }
    ~JobFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

bool HeaderSmallEnough(const uint8_t* data, size_t size) {
    kzm::TMemoryStream input;
    input.WriteBuffer(data, size);
    input.SetPosition(0);
    kzm::TJPEGImage jpeg;
    try {
        jpeg.ReadFromStream(input);
    } catch (const kzm::Exception&) {
        return true;  // refused at the header: the job passes it over at once
    }
    return kzm::fuzz::SmallEnough(jpeg.PixelWidth(), jpeg.PixelHeight());
}

void RunJob(const std::string& photo, const std::string& output, int targetHeight) {
    kzm::TResizeResult result;
    try {
        result = kzm::ResizePhotograph(photo, targetHeight);
    } catch (const kzm::Exception&) {
        return;  // failures after a successful read are exceptions by design
    }
    if (result.outcome != kzm::TResizeOutcome::Written) return;
    if (result.outputPath != output) std::abort();
    kzm::TJPEGImage copy;
    copy.ReadFromFile(output);
    if (copy.PixelHeight() != targetHeight || copy.PixelWidth() < 1) std::abort();
    kzm::DeleteFile(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static JobFolder folder;
    if (!HeaderSmallEnough(data, size)) return 0;
    const std::string photo = folder.Path() + "photo.jpg";
    const std::string output = folder.Path() + "photo_kzm.jpg";
    {
        kzm::TFileStream file(photo, kzm::TFileMode::Create);
        file.WriteBuffer(data, size);
        file.Close();
    }
    RunJob(photo, output, 400);
    RunJob(photo, output, 16);
    return 0;
}
