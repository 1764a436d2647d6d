#pragma once
// The copy's file: its rows encoded as baseline JPEG at quality 100 straight into a new file beside
// the photograph, which has no name until it is whole and flushed to the disk, and then takes the
// copy's name in one step that replaces only what may be replaced (TReplacingFileStream).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileIdentity.h"
#include "platform/FileReaders.h"
#include "platform/OpenedPhotograph.h"

namespace kzm {

class TJpegRowEncoder;
class TReplacingFileStream;

// The quality of every copy: the highest, so that the copy loses nothing more than its size.
inline constexpr int kCopyQuality = 100;

// Where a copy goes, and what it may not replace.
struct TCopyPlace {
    TSharedFolder folder;    // the folder the photograph was read from
    std::string name;        // the copy's file name in it
    std::string path;        // the copy's path, for messages and reports
    unsigned permissions = 0600;
    // The photograph itself, where its name is a symbolic link to the copy's name: its copy must
    // never replace it (another hard link of it at that name is just another name).
    std::optional<TFileIdentity> photograph;
    TFileReaders readers;  // the photograph's group and ACL, which the copy takes
};

class TCopyWriter {
public:
    // Checks what holds the copy's name and makes the new file beside it, then starts a picture of
    // width x height. Raises EFCreateError when the name cannot be used or no file can be made
    // (TReplacingFileStream), EJPEG when the encoder cannot start.
    TCopyWriter(const TCopyPlace& place, int width, int height);
    ~TCopyWriter();
    TCopyWriter(const TCopyWriter&) = delete;
    TCopyWriter& operator=(const TCopyWriter&) = delete;

    // The next row of the copy, top to bottom: width pixels of blue, green, red. Raises EFWriteError
    // when the file system takes fewer bytes, EJPEG for an encoder failure.
    void WriteRow(const uint8_t* bgr);
    // After the last row: the rest of the bytes, and everything flushed to the disk. The copy is
    // whole, still unnamed. Raises as WriteRow does.
    void Finish();
    // Gives the finished copy its name. Raises EFCreateError when something that may not be
    // replaced took the name meanwhile; the name then keeps what it held.
    void TakeName();

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<TReplacingFileStream> file_;
    std::unique_ptr<TJpegRowEncoder> encoder_;  // writes into file_, so goes first
};

}  // namespace kzm
