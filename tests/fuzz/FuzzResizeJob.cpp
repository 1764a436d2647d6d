// Fuzz target: the whole resize job on a temporary file holding the bytes, at the real target
// height and at a small one (so that small pictures also go through resampling, orientation,
// encoding and writing). A copy that is written must read back exactly as high as asked, and must
// be byte for byte the copy made the plain way: the whole file read, the whole picture decoded
// and turned upright, then resampled, converted to sRGB when its colour profile says so, and saved
// (the job reads in blocks and resamples rows as they are decoded). A CMYK photograph whose
// profile converts it is resampled by the job in its inks, which the plain way, decoding to blue,
// green, red, cannot repeat: its copy is checked for its size only.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzLimits.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFileStream.h"
#include "platform/Streams.h"
#include "processing/ColourConversionCache.h"
#include "processing/CopyWriter.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegImage.h"
#include "processing/Orientation.h"
#include "processing/PhotographDecoder.h"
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

// The whole picture kept, and what its samples stand for.
class WholePicture : public kzm::TBitmapSink {
public:
    explicit WholePicture(kzm::TBitmap& picture) : TBitmapSink(picture) {}
    kzm::TRowRequest Begin(const kzm::TPictureHeader& header) override {
        colours_ = header.colours;
        profile_ = header.iccProfile;
        return TBitmapSink::Begin(header);
    }
    kzm::TStoredColours Colours() const { return colours_; }
    const std::vector<uint8_t>& Profile() const { return profile_; }

private:
    kzm::TStoredColours colours_ = kzm::TStoredColours::Gray;
    std::vector<uint8_t> profile_;
};

// The conversion the job makes for the photograph's profile, as it decides it; none for pixels
// kept as they are.
std::shared_ptr<const kzm::TColourConversion> Conversion(const std::vector<uint8_t>& profile, kzm::TStoredColours colours) {
    if (colours == kzm::TStoredColours::Gray) return nullptr;
    const kzm::TProfiledPixels pixels = colours == kzm::TStoredColours::Colour ? kzm::TProfiledPixels::Bgr
                                        : colours == kzm::TStoredColours::Inks ? kzm::TProfiledPixels::Inks
                                                                               : kzm::TProfiledPixels::InvertedInks;
    return kzm::ColourConversionFor(profile, pixels);
}

// The copy made from the whole picture; empty for a CMYK photograph that its profile converts.
std::vector<uint8_t> PlainCopy(const std::string& folder, int targetHeight) {
    kzm::TBitmap whole;
    WholePicture sink(whole);
    const std::vector<uint8_t> photo = FileBytes(folder + "photo.jpg");
    try {
        kzm::TMemoryStream stream;
        stream.WriteBuffer(photo.data(), photo.size());
        stream.SetPosition(0);
        kzm::DecodePhotograph(stream, photo.size(), kzm::TDecodeSettings{}, sink);
    } catch (const kzm::Exception&) {
        std::abort();  // the job read it
    }
    kzm::OrientBitmap(whole, sink.Orientation());
    const auto conversion = Conversion(sink.Profile(), sink.Colours());
    if (conversion && conversion->Pixels() != kzm::TProfiledPixels::Bgr) return {};
    kzm::TBitmap reduced;
    reduced.SetHeight(targetHeight);
    reduced.SetWidth(kzm::ReducedWidth(targetHeight, whole.Width(), whole.Height()));
    kzm::ResampleBitmap(whole, reduced);
    if (conversion) {
        std::vector<uint8_t> row(static_cast<size_t>(reduced.Width()) * 3);
        for (int y = 0; y < reduced.Height(); ++y) {
            conversion->ToSrgb(reduced.ScanLine(y), row.data(), row.size() / 3);
            std::copy(row.begin(), row.end(), reduced.ScanLine(y));
        }
    }
    kzm::TJPEGImage jpeg;
    jpeg.CopyFromBitmap(reduced);
    jpeg.SetQuality(kzm::kCopyQuality);
    kzm::TMemoryStream encoded;
    jpeg.WriteToStream(encoded);
    return std::vector<uint8_t>(encoded.Memory(), encoded.Memory() + encoded.Size());
}

void RunJob(const std::string& folder, const std::string& photo, const std::string& output, int targetHeight,
            kzm::TCopyWriting writing) {
    kzm::TResizeResult result;
    try {
        result = kzm::ResizePhotograph(photo, targetHeight, kzm::TResizeSettings{kzm::TDecodeSettings{}, writing});
    } catch (const kzm::Exception&) {
        return;  // failures after a successful read are exceptions by design
    }
    if (result.outcome != kzm::TResizeOutcome::Written) return;
    if (result.outputPath != output) std::abort();
    kzm::TJPEGImage copy;
    copy.ReadFromFile(output);
    if (copy.PixelHeight() != targetHeight || copy.PixelWidth() < 1) std::abort();
    const std::vector<uint8_t> plain = PlainCopy(folder, targetHeight);
    if (!plain.empty() && FileBytes(output) != plain) std::abort();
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
    RunJob(folder.Path(), photo, output, 400, kzm::TCopyWriting::WhileReading);
    RunJob(folder.Path(), photo, output, 16, kzm::TCopyWriting::AfterReading);
    return 0;
}
