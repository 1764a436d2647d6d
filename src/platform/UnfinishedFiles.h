#pragma once
// The hidden files that a save killed midway (or stopped by a power cut) leaves in a folder, and
// their removal by a later save.
//
// A save holds an exclusive lock (flock) on its new file for as long as the file exists under a
// hidden name, and the lock goes with the process, however it ends. So a hidden file of the
// program's own pattern that this user owns and that nobody holds locked is one that no save can
// be using any more: it is removed. Nothing else is: not another user's file, not a link (never
// followed), not a folder, pipe or device, not a file that cannot be opened for reading (a lock
// needs an open file), and not a file the lock of which is held. A file found so is removed by its
// name only after checking, while its lock is held, that the name still holds that very file.
#include <string_view>

namespace kzm {

// True when `name` is a hidden name that UnfinishedNameFor gives: ".", a copy's name (cut to fit),
// ".kzmresize-unfinished-" and eight lower-case letters or digits.
bool IsUnfinishedName(std::string_view name);

// Removes, from the folder open (for reading, or O_PATH) as `folder`, every hidden file that a
// killed save of this user left there, by the rule above. Errors pass files over; nothing is
// reported. Runs at most once a minute per folder in a process, since only a killed process leaves
// such files: a batch of many copies into one folder reads the folder once.
void RemoveAbandonedUnfinishedFiles(int folder);

// The same without the once-a-minute limit.
void RemoveAbandonedUnfinishedFilesNow(int folder);

}  // namespace kzm
