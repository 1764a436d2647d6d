#pragma once
// What a path leads to on the disk, for telling files apart and changes from no change.
#include <string>

namespace kzm {

// What the file at a path is when looked at: enough to tell whether it is the same file with the
// same contents when looked at again (a file removed, replaced or rewritten in between differs).
struct TFileState {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
    unsigned mode = 0;
    bool operator==(const TFileState&) const = default;
};

// The state of the file a path leads to (through links); one that does not exist when it cannot be
// looked at.
TFileState FileStateOf(const std::string& path);

// A name for the file a path leads to, the same for every spelling of that file: its device and
// inode when it exists, otherwise its folder's resolved path and its name, so that links and
// "a/../b" spellings are seen through.
std::string FileKeyOf(const std::string& path);

}  // namespace kzm
