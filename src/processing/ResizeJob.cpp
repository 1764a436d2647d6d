#include "processing/ResizeJob.h"

#include <optional>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/MulDiv.h"
#include "processing/JpegImage.h"
#include "processing/JpegLibrary.h"
#include "processing/Orientation.h"
#include "processing/Resampler.h"

namespace kzm {

std::string OutputFileName(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.')) + kOutputSuffix;
}

int ReducedWidth(int targetHeight, int width, int height) {
    // A photograph more than 800 times as high as it is wide would round to no columns at all;
    // it keeps one.
    const int reduced = MulDiv(targetHeight, width, height);
    return reduced < 1 ? 1 : reduced;
}

namespace {

// Takes the photograph file's bytes (the header read, nothing decoded yet) and its EXIF
// orientation. Never raises.
bool ReadStoredJpegFile(TJPEGImage& jpeg, int& orientation, const std::string& directory, const std::string& fileName) {
    if (fileName.empty()) return false;
    try {
        jpeg.ReadFromFile(directory + fileName);
        const auto& bytes = *jpeg.Compressed()->Bytes;
        orientation = ReadExifOrientation(bytes.Memory(), static_cast<size_t>(bytes.Size()));
        return true;
    } catch (...) {
        return false;
    }
}

// The decoded rows of a photograph, fed to the resampler as they come, so that the full-size
// picture is never held (for a 24 MP photograph, 72 MB less to allocate and fill). 8-bit rows
// take their palette colours first. Without a resampler the rows are decoded and dropped: the
// photograph is only checked for being readable.
class ResamplingRowSink : public TJPEGRowSink {
public:
    ResamplingRowSink(int width, int height, TRowStreamResampler* resampler)
        : width_(width), height_(height), resampler_(resampler) {}

    void Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) override {
        // The header promised these; the resampler was laid out for them.
        if (width != width_ || height != height_) throw EJPEG(JERR_IMAGE_TOO_BIG);
        eightBit_ = format == TPixelFormat::pf8bit;
        palette_ = std::move(palette);
        if (eightBit_ || resampler_ == nullptr) scratch_.resize(static_cast<size_t>(width) * 3);
    }
    uint8_t* RowTarget(int) override {
        return eightBit_ || resampler_ == nullptr ? scratch_.data() : resampler_->NextRow();
    }
    void RowDone(int) override {
        if (resampler_ == nullptr) return;
        if (eightBit_) {
            // Every pixel takes its palette colour; indices beyond the palette show black.
            uint8_t* out = resampler_->NextRow();
            for (int x = 0; x < width_; ++x, out += 3) {
                const uint8_t index = scratch_[static_cast<size_t>(x)];
                const TPaletteEntry colour = index < palette_.size() ? palette_[index] : TPaletteEntry{};
                out[0] = colour.blue;
                out[1] = colour.green;
                out[2] = colour.red;
            }
        }
        resampler_->RowDone();
    }

private:
    int width_;
    int height_;
    TRowStreamResampler* resampler_;
    bool eightBit_ = false;
    std::vector<TPaletteEntry> palette_;
    std::vector<uint8_t> scratch_;
};

// LoadJpegFile without turning the picture upright: the picture as stored in the file, and the
// file's EXIF orientation. Never raises.
bool LoadStoredJpegFile(TBitmap& picture, int& orientation, const std::string& directory, const std::string& fileName) {
    if (fileName.empty()) return false;
    try {
        TJPEGImage jpeg;
        jpeg.ReadFromFile(directory + fileName);
        TBitmap decoded;
        jpeg.CopyToBitmap(decoded);
        const auto& bytes = *jpeg.Compressed()->Bytes;
        orientation = ReadExifOrientation(bytes.Memory(), static_cast<size_t>(bytes.Size()));
        picture = std::move(decoded);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool LoadJpegFile(TBitmap& picture, const std::string& directory, const std::string& fileName) {
    int orientation = 1;
    TBitmap stored;
    if (!LoadStoredJpegFile(stored, orientation, directory, fileName)) return false;
    try {
        // Stored sideways or mirrored by the camera: turn it upright before anything measures it.
        OrientBitmap(stored, orientation);
    } catch (...) {
        return false;
    }
    picture = std::move(stored);
    return true;
}

bool SaveJpegFile(const TBitmap& picture, const std::string& directory, const std::string& fileName, int quality) {
    if (!MakeDirectoryPath(directory)) return false;
    TJPEGImage jpeg;
    jpeg.CopyFromBitmap(picture);
    jpeg.SetQuality(static_cast<unsigned>(quality));
    jpeg.WriteToFile(directory + fileName);
    return true;
}

bool MakeDirectoryPath(const std::string& directory) {
    if (directory.empty()) throw EInOutError::CannotCreateDirectory();
    std::string path = directory;
    if (path.back() == '/') path.pop_back();
    // The root ("/", left empty by the step above) always exists; it plays the part of a
    // drive root on the desktop this rule came from.
    if (path.empty() || DirectoryExists(path)) return true;
    const std::string parent = ExtractFilePath(path);
    if (!parent.empty() && !MakeDirectoryPath(parent)) return false;
    return CreateDir(path) || DirectoryExists(path);
}

TResizeResult ResizePhotograph(const std::string& path, int targetHeight) {
    TResizeResult result;
    const std::string directory = ExtractFilePath(path);
    const std::string fileName = ExtractFileName(path);
    TJPEGImage jpeg;
    int orientation = 1;
    if (!ReadStoredJpegFile(jpeg, orientation, directory, fileName)) {
        result.outcome = TResizeOutcome::Unreadable;
        return result;
    }
    // The photograph is resampled while it is decoded, read through its orientation: the bytes of
    // LoadJpegFile's upright picture resampled, without any full-size picture.
    const int storedWidth = jpeg.PixelWidth(), storedHeight = jpeg.PixelHeight();
    const bool swapsAxes = SwapsAxes(orientation);
    const int uprightWidth = swapsAxes ? storedHeight : storedWidth;
    const int uprightHeight = swapsAxes ? storedWidth : storedHeight;
    const bool taller = uprightHeight > targetHeight;

    TBitmap reduced;
    std::optional<TRowStreamResampler> resampler;
    if (taller) {
        reduced.SetHeight(targetHeight);
        reduced.SetWidth(ReducedWidth(targetHeight, uprightWidth, uprightHeight));
        resampler.emplace(storedWidth, storedHeight, orientation, reduced);
    }
    // A photograph that does not decode is passed over, whatever its size, as before it is
    // measured; one that is not taller is decoded too, only to find that out.
    ResamplingRowSink sink(storedWidth, storedHeight, resampler ? &*resampler : nullptr);
    try {
        jpeg.DecodeRows(sink);
    } catch (...) {
        result.outcome = TResizeOutcome::Unreadable;
        return result;
    }
    if (!taller) {
        result.outcome = TResizeOutcome::NotTaller;
        return result;
    }
    if (!resampler->Finished()) {
        result.outcome = TResizeOutcome::Unreadable;
        return result;
    }

    const std::string outputName = OutputFileName(fileName);
    if (!SaveJpegFile(reduced, directory, outputName, kOutputQuality)) {
        result.outcome = TResizeOutcome::NoDirectory;
        return result;
    }
    result.outcome = TResizeOutcome::Written;
    result.outputPath = directory + outputName;
    return result;
}

}  // namespace kzm
