#pragma once
// The photograph resize job: one photograph file in, its reduced copy beside it out. The one road of
// every photograph, for the batch tool and the window alike:
//
//   open (OpenPhotograph) -> header and rows (DecodePhotograph: the decoder the content asks for)
//   -> reduce (TReducer) -> colour (TCopyColour) -> encode into the copy's new, unnamed file
//   (TCopyWriter) -> name it (TCopyWriter::TakeName)
//
// MakeReducedCopy goes as far as the finished, unnamed file; NameReducedCopy gives it its name.
// ResizePhotograph does both at once; the window does the first on its reader threads and the second
// on its own thread, in list order.
#include <memory>
#include <string>

#include "processing/JpegSettings.h"

namespace kzm {

class TCopyWriter;

// The height of every reduced copy the window and the batch tool make: what the online service
// shows.
inline constexpr int kTargetHeight = 400;

enum class TResizeOutcome {
    Written,     // the reduced copy was written
    NotTaller,   // the photograph is not taller than the target height: left alone
    Unreadable,  // the photograph could not be opened, read or decoded: passed over
};

// Why a photograph was passed over.
enum class TPassOverReason {
    None,            // it was not
    NotTaller,       // not taller than the target height
    CannotOpen,      // missing, no access, not a regular file, or a read failed
    NotAPhotograph,  // no format this program reads
    Damaged,         // the decoder refused its data
    NoDecoder,       // its format's library is not installed
    TooLarge,        // beyond the limits every photograph is held to
    OutOfMemory,     // there was not the memory to read it
};

struct TResizeResult {
    TResizeOutcome outcome = TResizeOutcome::Unreadable;
    std::string outputPath;  // the path written, when written
    TPassOverReason reason = TPassOverReason::CannotOpen;
    // The reason in a user's words, for a photograph passed over: "not taller than 400 pixels",
    // "cannot be read", "damaged: Premature end of JPEG file", "no HEIF decoder: install libheif1" ...
    std::string reasonText;
};

// Whether the copy may be written while the photograph is read. Writing it as its rows are made
// holds neither the copy's picture nor its encoded bytes, which saves fresh memory; encoding between
// the photograph's rows costs a little more than encoding a whole picture once that memory is at hand
// (from a copy made before on the same thread). The job writes while reading only where the caller
// allows it and the copy's rows come top to bottom (a photograph stored upright or mirrored, not
// converted from inks).
enum class TCopyWriting { WhileReading, AfterReading };

struct TResizeSettings {
    TDecodeSettings decoding;
    TCopyWriting writing = TCopyWriting::AfterReading;
};

// A photograph read and reduced, and its copy written, whole and flushed, into a new file that has
// no name yet. Dropping it drops the file.
struct TReducedCopy {
    TResizeResult result;                 // Written, or why the photograph is passed over
    std::unique_ptr<TCopyWriter> copy;    // the unnamed copy, for a photograph that is Written
    TReducedCopy();
    TReducedCopy(TReducedCopy&&) noexcept;
    TReducedCopy& operator=(TReducedCopy&&) noexcept;
    ~TReducedCopy();
};

// Reads the photograph at path and, when it is taller than targetHeight, writes its copy
// (exactly that high, width in proportion, baseline JPEG at quality 100, sRGB) into a new file in
// the folder the photograph was read from, opened once, whatever its path has come to mean since.
// A photograph that cannot be read, or is not taller, is passed over with its reason and without an
// exception. Failures after a successful read (the copy's file cannot be made or written, no folder
// to write into) leave as exceptions; with the copy written while read, a failure to write it fails
// the job even if the photograph would have turned out unreadable further on. Programming errors
// are never taken for an unreadable photograph. Works on any thread; shares nothing with other
// calls but the colour decisions of the run.
TReducedCopy MakeReducedCopy(const std::string& path, int targetHeight, const TResizeSettings& settings);

// Gives a made copy its name (the photograph's file name up to its first '.', then "_kzm.jpg"),
// replacing what may be replaced there (see TReplacingFileStream), and gives the job's result; does
// nothing more for a photograph passed over. Raises what taking the name raises (EFCreateError).
TResizeResult NameReducedCopy(TReducedCopy& made);

// Both: the whole job for one photograph.
TResizeResult ResizePhotograph(const std::string& path, int targetHeight, const TResizeSettings& settings = {});

// The width of the reduced copy: targetHeight * width / height, rounded, at least 1.
int ReducedWidth(int targetHeight, int width, int height);

}  // namespace kzm
