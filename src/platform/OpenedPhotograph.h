#pragma once
// A photograph opened for reading, together with the folder it was found in.
//
// The folder is looked up by its path once, and the photograph is opened inside it. Everything a
// job then does with the folder (making the copy, checking and taking the copy's name) happens
// relative to that open folder, so a folder moved or a symbolic link in the path switched while the
// photograph is read cannot send the copy anywhere else.
#include <memory>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/Streams.h"

namespace kzm {

// An open folder (a lookup-only descriptor), shared by a photograph read and the saving of its copy.
using TSharedFolder = std::shared_ptr<const TFileDescriptor>;

struct TOpenedPhotograph {
    TSharedFolder folder;  // the folder part of the path, as it was when the photograph was opened
    TFileStream file;      // the photograph, open for reading
    TFileIdentity identity;  // the file read (after any symbolic link), which its copy must never replace
};

// Opens the folder part of path (the current folder when there is none) and the file-name part in
// it, following symbolic links as opening the path would. Raises EFOpenError naming path when
// either cannot be opened or the file is not a regular file.
TOpenedPhotograph OpenPhotograph(const std::string& path);

}  // namespace kzm
