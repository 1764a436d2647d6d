#pragma once
// The photograph resize job: one photograph file in, its reduced copy beside it out.
#include <memory>
#include <optional>
#include <string>

#include "platform/Bitmap.h"
#include "platform/FileIdentity.h"
#include "platform/FileReaders.h"
#include "platform/OpenedPhotograph.h"

namespace kzm {

class TJPEGImage;

// Every reduced copy is named after the photograph's file name up to its first '.', plus this.
inline constexpr const char* kOutputSuffix = "_kzm.jpg";
inline constexpr int kOutputQuality = 100;
// The height of every reduced copy the window and the batch tool make: what the online service
// shows.
inline constexpr int kTargetHeight = 400;

enum class TResizeOutcome {
    Written,         // the reduced copy was written
    NotTaller,       // the photograph is not taller than the target height: left alone
    Unreadable,      // the photograph could not be opened, read or decoded: passed over
};

struct TResizeResult {
    TResizeOutcome outcome = TResizeOutcome::Unreadable;
    std::string outputPath;  // the path written, when written
};

// Reads the photograph at path; when it is taller than targetHeight, writes a copy exactly
// targetHeight high (width in proportion) at quality 100 into the photograph's directory: the
// folder the photograph was read from, opened once, whatever its path has come to mean by the time
// the copy is saved. A photograph that cannot be read, or is not taller, is passed over without an
// exception; failures after a successful read (sizing, resampling, saving) leave as exceptions.
// Gives the same copy, the same outcome and the same errors as
// SaveReducedCopy(ReducePhotograph(path, targetHeight)). The first call on a thread, where the
// copy's rows come top to bottom (a photograph stored upright or mirrored, not made from inks),
// writes the copy while the photograph is read: the copy's new (unnamed) file is made once the
// picture's size is known, and each row is encoded into it as soon as it is resampled, so neither
// the copy's picture nor its encoded bytes are held whole (later calls find that memory kept from
// the copies before). A failure to write it then fails the job even if the photograph would have
// turned out unreadable further on.
TResizeResult ResizePhotograph(const std::string& path, int targetHeight);

// A photograph read and reduced, its copy not yet saved.
struct TReducedPhotograph {
    // Written: the copy is ready to be saved; otherwise why the photograph is passed over.
    TResizeOutcome outcome = TResizeOutcome::Unreadable;
    TBitmap reduced;          // the copy's picture, targetHeight high
    std::string directory;    // the photograph's directory part, naming where the copy goes
    std::string outputName;   // the copy's file name
    unsigned permissions = 0; // the copy's mode bits: the photograph's read and write bits, and the owner's write
    TSharedFolder folder;     // the folder the photograph was read from, where the copy goes
    // The photograph's file as read, where its name is a link to the copy's name: the copy must
    // never replace it.
    std::optional<TFileIdentity> original;
    TFileReaders readers;     // the photograph's group and ACL, which the copy takes
    // The copy already encoded (EncodeAhead), or none: saving then encodes it.
    std::shared_ptr<TJPEGImage> encoded;
};

// The reading half of the job: opens the photograph (OpenPhotograph), reads it and reduces it,
// touching no other file, and keeps its folder open for the saving half. Works on any thread; it
// shares nothing with other calls.
TReducedPhotograph ReducePhotograph(const std::string& path, int targetHeight);
// Encodes a reduced photograph's copy now, on this thread, so that saving it only writes the bytes:
// for a caller that reads ahead on other threads and saves on one. A failure to encode is left for
// saving to meet again, after it has checked the copy's name, as it would without this.
void EncodeAhead(TReducedPhotograph& photograph);
// The saving half: writes a reduced photograph's copy into the folder it was read from (see
// TReplacingFileStream; the copy's name counts as one that cannot be used where the photograph's
// name is a symbolic link to it), or does nothing for one that is passed over, and gives the job's
// result. Raises what saving raises.
TResizeResult SaveReducedCopy(const TReducedPhotograph& photograph);

// The output file name for a photograph's file-name part: the characters before its first '.'
// followed by "_kzm.jpg".
std::string OutputFileName(const std::string& fileName);

// The width of the reduced copy: targetHeight * width / height, rounded, at least 1.
int ReducedWidth(int targetHeight, int width, int height);

// Fills picture from the JPEG file directory + fileName, upright; false on any failure (never raises).
bool LoadJpegFile(TBitmap& picture, const std::string& directory, const std::string& fileName);

// Writes picture as a JPEG file directory + fileName at the given quality, replacing a file of that
// name only once the new one is whole (TJPEGImage::WriteToFile), after making the directory when it
// does not exist yet. Raises what directory creation, file creation, encoding or writing raise.
// Returns false, having done nothing, when the directory cannot be made; true when the file was
// written. permissions: the file's mode bits, limited by the umask. The job does not use it: its
// copy goes into the folder the photograph was read from, which exists.
bool SaveJpegFile(const TBitmap& picture, const std::string& directory, const std::string& fileName, int quality,
                  unsigned permissions = 0666);

// Makes every missing level of the directory; true when it exists at the end. Raises
// "Unable to create directory" for an empty path. Only SaveJpegFile calls it, for a folder named by
// path that may not exist yet; a photograph's copy never makes a folder.
bool MakeDirectoryPath(const std::string& directory);

}  // namespace kzm
