#include "processing/ResizeJob.h"

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/MulDiv.h"
#include "processing/JpegImage.h"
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
    TBitmap photograph;
    const std::string directory = ExtractFilePath(path);
    const std::string fileName = ExtractFileName(path);
    // The photograph is kept as stored and read through its orientation by the resampler, which
    // gives the bytes of LoadJpegFile's upright picture resampled, without a second full-size
    // picture: a turned 24 MP photograph would otherwise hold 140 MB at once.
    int orientation = 1;
    if (!LoadStoredJpegFile(photograph, orientation, directory, fileName)) {
        result.outcome = TResizeOutcome::Unreadable;
        return result;
    }
    const bool swapsAxes = SwapsAxes(orientation);
    const int uprightWidth = swapsAxes ? photograph.Height() : photograph.Width();
    const int uprightHeight = swapsAxes ? photograph.Width() : photograph.Height();
    if (uprightHeight <= targetHeight) {
        result.outcome = TResizeOutcome::NotTaller;
        return result;
    }
    TBitmap reduced;
    reduced.SetHeight(targetHeight);
    reduced.SetWidth(ReducedWidth(targetHeight, uprightWidth, uprightHeight));
    ResampleOrientedBitmap(photograph, orientation, reduced);
    photograph = TBitmap();  // the full-size picture is no longer needed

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
