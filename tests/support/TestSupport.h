#pragma once
// Helpers shared by the tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace kzm::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    // A fresh folder in base (another file system, for instance).
    explicit TempDir(const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // The path of a file in the folder, as a string with the folder's trailing '/'.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The names in a folder (hidden ones included), sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& dir);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A 24-bit picture whose pixels are a smooth, colourful function of their position (every byte
// distinct enough that a swapped channel or a shifted row shows).
TBitmap MakeTestPicture(int width, int height);
// A 24-bit picture of one colour.
TBitmap MakeSolidPicture(int width, int height, uint8_t blue, uint8_t green, uint8_t red);

// An empty picture of that size, sized height first as the job sizes its copies.
TBitmap SizedPicture(int width, int height);
// The pixel bytes of every row, top to bottom, padding left out.
std::vector<uint8_t> PixelBytes(const TBitmap& picture);

// Encodes a picture with the project's codec at the given quality.
std::vector<uint8_t> EncodeJpeg(const TBitmap& picture, int quality = 90);
// Writes a JPEG of a test picture of that size to path.
void WriteTestJpeg(const std::string& path, int width, int height, int quality = 90);

// The text in single quotes, for a shell command line (the tests' paths hold no quote).
std::string Quoted(const std::string& text);
// Runs a shell command; returns its exit status (-1 when it could not run).
int RunShell(const std::string& command);
// Runs a shell command and returns what it printed on standard output.
std::string RunShellOutput(const std::string& command, int* status = nullptr);
// Runs the batch tool on the file with the library of that soname (a grep pattern, such as
// "libheif\\.so\\.1") hidden: an empty file mounted over it, in a mount namespace of its own. Returns
// what it printed (standard output and error) and its exit status, or an empty string when the
// library is not in the linker's cache or the machine allows no such namespace.
std::string BatchToolWithoutLibrary(const std::string& soname, const std::string& path, int* status = nullptr);

// The folder of real photographs shipped beside the project (empty string when absent).
std::string SharedPhotosDir();

// An APP1 "Exif" segment whose first IFD holds only the orientation tag (of the given TIFF type).
std::vector<uint8_t> ExifSegment(int orientation, bool bigEndian, uint16_t type = 3);
// The JPEG bytes with a marker segment inserted at offset `at` (by default right after SOI).
std::vector<uint8_t> WithSegment(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& segment, size_t at = 2);

}  // namespace kzm::test
