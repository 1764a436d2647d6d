#pragma once
// Whole JPEG files read into a picture and written from one, for the tests that compare the job's
// copies with what the codec's own pieces make of the same pixels.
#include <string>

#include "platform/Bitmap.h"
#include "processing/JpegSettings.h"

namespace kzm {

// Fills picture from the JPEG file directory + fileName, upright; false on any failure (never raises).
bool LoadJpegFile(TBitmap& picture, const std::string& directory, const std::string& fileName,
                  const TDecodeSettings& decoding = {});

// Writes picture as a JPEG file directory + fileName at the given quality, replacing a file of that
// name only once the new one is whole (TJPEGImage::WriteToFile), after making the directory when it
// does not exist yet. Raises what directory creation, file creation, encoding or writing raise.
// Returns false, having done nothing, when the directory cannot be made; true when the file was
// written. permissions: the file's mode bits, limited by the umask.
bool SaveJpegFile(const TBitmap& picture, const std::string& directory, const std::string& fileName, int quality,
                  unsigned permissions = 0666);

// Makes every missing level of the directory; true when it exists at the end. Raises
// "Unable to create directory" for an empty path.
bool MakeDirectoryPath(const std::string& directory);

}  // namespace kzm
