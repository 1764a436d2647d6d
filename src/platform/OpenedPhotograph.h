#pragma once
// A photograph opened for reading, together with the folder it was found in.
//
// The folder is looked up by its path once, and the photograph is opened inside it. Everything a
// job then does with the folder (making the copy, checking and taking the copy's name) happens
// relative to that open folder, so a folder moved or a symbolic link in the path switched while the
// photograph is read cannot send the copy anywhere else.
#include <memory>
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/FileReaders.h"
#include "platform/Streams.h"

namespace kzm {

// An open folder (a lookup-only descriptor), shared by a photograph read and the saving of its copy.
using TSharedFolder = std::shared_ptr<const TFileDescriptor>;

struct TOpenedPhotograph {
    TSharedFolder folder;  // the folder part of the path, as it was when the photograph was opened
    TFileStream file;      // the photograph, open for reading
    TFileIdentity identity;  // the file read (after any symbolic link)
    TFileReaders readers;    // its group and access ACL
    // The name in the folder the file was found under: the name opened, or, where that is a
    // symbolic link, the name in the same folder that the link led to (empty when it led out of
    // the folder). Unknown (nullopt) when where a link led cannot be told.
    std::optional<std::string> foundUnder;

    // True when the file read may be the one under `name` in the folder: its name is a symbolic
    // link to that name, so that replacing the name would take away the photograph as the user
    // named it. Another hard link of it under that name is just another name: replacing it leaves
    // the photograph under its own.
    bool FoundUnder(const std::string& name) const { return !foundUnder || *foundUnder == name; }
};

// Opens the folder part of path (the current folder when there is none) and the file-name part in
// it, following symbolic links as opening the path would. Raises EFOpenError naming path when
// either cannot be opened or the file is not a regular file.
TOpenedPhotograph OpenPhotograph(const std::string& path);

}  // namespace kzm
