/*
 * Gives tests their scratch folders, file bytes, synthetic pictures, shell commands and hand-built
 * Exif segments. The pieces stack: WriteTestJpeg fills a picture, encodes it in memory and writes
 * the bytes, while BatchToolWithoutLibrary chains several RunShellOutput calls. File helpers raise
 * std::runtime_error when a file cannot be opened or written, whereas the shell helpers report
 * failure through a status of -1.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/Streams.h"
#include "processing/JpegImage.h"

namespace kzm::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the real folder name.
    std::string pattern = (base / "kzmtest-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests make files read-only; give write permission back so everything can be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators take the bytes raw; formatted reading would skip whitespace bytes.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so without the sort a comparison with a fixed
    // list could fail by chance.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

// A 24-bit picture whose pixel (x, y) gets the blue, green, red bytes that colour(x, y, pixel) writes.
template <class Colour>
TBitmap FillPicture(int width, int height, Colour colour) {
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) colour(x, y, row + 3 * x);
    }
    return picture;
}

}  // namespace

TBitmap MakeTestPicture(int width, int height) {
    return FillPicture(width, height, [](int x, int y, uint8_t* bgr) {
        // The three channels use different factors and offsets, and the mask wraps them at 256:
        // pixel (1, 0) gets 7, 62, 123 and pixel (0, 1) gets 3, 65, 123.
        bgr[0] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
        bgr[1] = static_cast<uint8_t>((x * 2 + y * 5 + 60) & 0xFF);
        bgr[2] = static_cast<uint8_t>(((x ^ y) * 3 + 120) & 0xFF);
    });
}

TBitmap MakeSolidPicture(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
    return FillPicture(width, height, [=](int, int, uint8_t* bgr) {
        bgr[0] = blue;
        bgr[1] = green;
        bgr[2] = red;
    });
}

TBitmap SizedPicture(int width, int height) {
    TBitmap picture;
    picture.SetHeight(height);
    picture.SetWidth(width);
    return picture;
}

std::vector<uint8_t> PixelBytes(const TBitmap& picture) {
    std::vector<uint8_t> bytes;
    const size_t rowBytes = static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.BytesPerPixel());
    // Copied row by row, because rows in the bitmap may be padded and so need not lie back to
    // back.
    for (int y = 0; y < picture.Height(); ++y) bytes.insert(bytes.end(), picture.ScanLine(y), picture.ScanLine(y) + rowBytes);
    return bytes;
}

std::vector<uint8_t> EncodeJpeg(const TBitmap& picture, int quality) {
    TJPEGImage jpeg;
    jpeg.CopyFromBitmap(picture);
    jpeg.SetQuality(static_cast<unsigned>(quality));
    TMemoryStream stream;
    jpeg.WriteToStream(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

void WriteTestJpeg(const std::string& path, int width, int height, int quality) {
    WriteFileBytes(path, EncodeJpeg(MakeTestPicture(width, height), quality));
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    // The raw value is a wait status, not an exit code; a shell ended by a signal has no exit code
    // and also gives -1.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string RunShellOutput(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    // The exit status is known only once pclose has waited for the command, so the pipe is read to
    // its end first.
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string SharedPhotosDir() {
    const std::filesystem::path dir = std::filesystem::path(KZM_SOURCE_DIR) / ".." / "shared" / "photos";
    std::error_code ignored;
    // canonical removes the ".." but raises for a missing path, hence the check before it.
    return std::filesystem::is_directory(dir, ignored) ? std::filesystem::canonical(dir).string() : std::string();
}

// An APP1 "Exif" segment whose first IFD holds only the orientation tag.
std::vector<uint8_t> ExifSegment(int orientation, bool bigEndian, uint16_t type) {
    std::vector<uint8_t> tiff;
    // Appends 16 bits in the chosen byte order: 0x0112 becomes 01 12 in big-endian order and 12 01
    // in little-endian.
    auto u16 = [&](uint32_t v) {
        if (bigEndian)
            tiff.insert(tiff.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    // The order of the halves matters as well as that of their bytes: 8 becomes 00 00 00 08 or 08
    // 00 00 00.
    auto u32 = [&](uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    tiff.insert(tiff.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    // Offset of the first IFD from the start of the TIFF data: 2 bytes of order mark, 2 of magic
    // number and these 4 make 8, so it follows directly.
    u32(8);
    u16(1);  // one entry
    u16(0x0112);
    u16(type);
    u32(1);
    // The value field is 4 bytes wide and a short value sits in its first 2, in either byte order;
    // the zero after it fills the rest.
    u16(static_cast<uint32_t>(orientation));
    u16(0);
    u32(0);  // no next IFD
    std::vector<uint8_t> segment;
    segment.reserve(10 + tiff.size());
    for (int b : {0xFF, 0xE1, 0, 0, int('E'), int('x'), int('i'), int('f'), 0, 0}) segment.push_back(uint8_t(b));
    for (uint8_t b : tiff) segment.push_back(b);
    // A JPEG segment length counts its own 2 bytes but not the marker's, and is big-endian
    // whatever the TIFF order. Here the TIFF data is 8 + 2 + 12 + 4 = 26 bytes, the segment 36 and
    // the length 34, stored as 00 22.
    const size_t length = segment.size() - 2;
    segment[2] = uint8_t(length >> 8);
    segment[3] = uint8_t(length);
    return segment;
}

// The offset must not exceed the size of the JPEG, and should fall between segments for the result
// to parse.
std::vector<uint8_t> WithSegment(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& segment, size_t at) {
    jpeg.insert(jpeg.begin() + static_cast<long>(at), segment.begin(), segment.end());
    return jpeg;
}

std::string BatchToolWithoutLibrary(const std::string& soname, const std::string& path, int* status) {
    const std::string library = RunShellOutput("ldconfig -p | awk '/" + soname + " / { print $NF; exit }'");
    if (library.empty()) return {};
    // The cached path is often a symbolic link, so it is resolved to the real file to mount over;
    // the cut drops the newline that the command printed.
    const std::string hidden = RunShellOutput("readlink -f " + Quoted(library.substr(0, library.find('\n'))));
    int ran = -1;
    // The mount lives only in the new namespace, so other processes keep the library. The &&
    // starts the tool only after the mount succeeded, and the outer 2>&1 also catches messages
    // from unshare itself. Both paths stand unquoted in the inner command, so they must hold no
    // spaces.
    const std::string output = RunShellOutput(
        "unshare -m sh -c " +
            Quoted("mount --bind /dev/null " + hidden.substr(0, hidden.find('\n')) + " && exec " + KZM_BATCH_TOOL + " " + path) +
            " 2>&1",
        &ran);
    if (status) *status = ran;
    // A failing exit without "passed over" in the output is taken to mean the namespace or mount
    // was refused, and yields an empty string; with those words it is the tool's own answer and is
    // returned.
    if (ran != 0 && output.find("passed over") == std::string::npos) return {};
    return output;
}

}  // namespace kzm::test
