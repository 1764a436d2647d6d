// Fuzz target: the whole resize job on a temporary file holding the bytes, at the real target
// height and at a small one (so that small pictures also go through resampling, orientation,
// encoding and writing). A copy that is written must read back exactly as high as asked, and must
// be byte for byte the copy made the plain way: the whole file read, the whole picture decoded
// and turned upright, then resampled and saved (the job reads in blocks and resamples rows as
// they are decoded).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzLimits.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFileStream.h"
#include "platform/Streams.h"
#include "processing/JpegImage.h"
#include "processing/Resampler.h"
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

std::vector<uint8_t> FileBytes(const std::string& path) {
    kzm::TFileStream file(path, kzm::TFileMode::OpenReadShareDenyWrite);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The copy made from the whole picture, in the same folder under another name.
std::vector<uint8_t> PlainCopy(const std::string& folder, int targetHeight) {
    kzm::TBitmap whole;
    if (!kzm::LoadJpegFile(whole, folder, "photo.jpg")) std::abort();  // the job read it
    kzm::TBitmap reduced;
    reduced.SetHeight(targetHeight);
    reduced.SetWidth(kzm::ReducedWidth(targetHeight, whole.Width(), whole.Height()));
    kzm::ResampleBitmap(whole, reduced);
    if (!kzm::SaveJpegFile(reduced, folder, "plain.jpg", kzm::kOutputQuality)) std::abort();
    std::vector<uint8_t> bytes = FileBytes(folder + "plain.jpg");
    std::filesystem::remove(folder + "plain.jpg");
    return bytes;
}

void RunJob(const std::string& folder, const std::string& photo, const std::string& output, int targetHeight) {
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
    if (FileBytes(output) != PlainCopy(folder, targetHeight)) std::abort();
    std::filesystem::remove(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static JobFolder folder;
    if (!HeaderSmallEnough(data, size)) return 0;
    const std::string photo = folder.Path() + "photo.jpg";
    const std::string output = folder.Path() + "photo_kzm.jpg";
    {
        kzm::TReplacingFileStream file(photo);
        file.WriteBuffer(data, size);
        file.Commit();
    }
    RunJob(folder.Path(), photo, output, 400);
    RunJob(folder.Path(), photo, output, 16);
    return 0;
}
