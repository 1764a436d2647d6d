/*
 * Loading decodes through a sink into a bitmap and turns it upright; saving makes the folder
 * first, then encodes and writes through TJPEGImage.
 */
#include "support/JpegFiles.h"

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/Streams.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegImage.h"
#include "processing/Orientation.h"

namespace kzm {

bool LoadJpegFile(TBitmap& picture, const std::string& directory, const std::string& fileName,
                  const TDecodeSettings& decoding) {
    if (fileName.empty()) return false;
    try {
        TFileStream file(directory + fileName, TFileMode::OpenReadShareDenyWrite);
        // Decoded into a local bitmap, so a failure while decoding or turning leaves the caller's
        // picture as it was.
        TBitmap decoded;
        TBitmapSink sink(decoded);
        DecodeJpeg(file, file.Size(), decoding, sink);
        // Stored sideways or mirrored by the camera: turned upright before anything measures it.
        OrientBitmap(decoded, sink.Orientation());
        picture = std::move(decoded);
        return true;
    } catch (...) {
        return false;
    }
}

bool SaveJpegFile(const TBitmap& picture, const std::string& directory, const std::string& fileName, int quality,
                  unsigned permissions) {
    if (!MakeDirectoryPath(directory)) return false;
    TJPEGImage jpeg;
    jpeg.CopyFromBitmap(picture);
    jpeg.SetQuality(static_cast<unsigned>(quality));
    jpeg.WriteToFile(directory + fileName, permissions);
    return true;
}

bool MakeDirectoryPath(const std::string& directory) {
    if (directory.empty()) throw EInOutError::CannotCreateDirectory();
    std::string path = directory;
    if (path.back() == '/') path.pop_back();
    // The root ("/", left empty by the step above) always exists.
    if (path.empty() || DirectoryExists(path)) return true;
    // Parents come first: for "a/b" with neither there, the recursive call makes "a" before
    // CreateDir makes "b".
    const std::string parent = ExtractFilePath(path);
    if (!parent.empty() && !MakeDirectoryPath(parent)) return false;
    // A failed CreateDir still counts as success when the directory exists by now, as when another
    // process made it in between.
    return CreateDir(path) || DirectoryExists(path);
}

}  // namespace kzm
