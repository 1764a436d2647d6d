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

bool LoadJpegFile(TBitmap& picture, const std::string& directory, const std::string& fileName) {
    if (fileName.empty()) return false;
    try {
        TJPEGImage jpeg;
        jpeg.ReadFromFile(directory + fileName);
        TBitmap decoded;
        jpeg.CopyToBitmap(decoded);
        // Stored sideways or mirrored by the camera: turn it upright before anything measures it.
        const auto& bytes = *jpeg.Compressed()->Bytes;
        OrientBitmap(decoded, ReadExifOrientation(bytes.Memory(), static_cast<size_t>(bytes.Size())));
        picture = std::move(decoded);
        return true;
    } catch (...) {
        return false;
    }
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
    if (!LoadJpegFile(photograph, directory, fileName)) {
        result.outcome = TResizeOutcome::Unreadable;
        return result;
    }
    if (photograph.Height() <= targetHeight) {
        result.outcome = TResizeOutcome::NotTaller;
        return result;
    }
    TBitmap reduced;
    reduced.SetHeight(targetHeight);
    reduced.SetWidth(ReducedWidth(targetHeight, photograph.Width(), photograph.Height()));
    ResampleBitmap(photograph, reduced);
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
