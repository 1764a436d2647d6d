#pragma once
// Flushing the folders that copies took their names in, once for many copies.
//
// A copy is safe from a power cut only once its folder, which holds its name, is flushed too, and
// flushing a folder costs about as much as flushing the copy (a journal commit: some 3 ms a copy on
// a disk, as much again as making a small photograph's copy). A program that writes many copies
// and reports each may instead flush each folder once for all the copies whose names were taken
// there since its last flush, and report those copies only then: while a TFolderFlushes lives,
// TReplacingFileStream::Commit leaves its folder's flush to it.
#include <map>
#include <mutex>
#include <set>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

namespace kzm {

class TFolderFlushes {
public:
    // At most one lives at a time in a process.
    TFolderFlushes();
    // Flushes what is still waiting, without telling how it went: call Flush first.
    ~TFolderFlushes();
    TFolderFlushes(const TFolderFlushes&) = delete;
    TFolderFlushes& operator=(const TFolderFlushes&) = delete;

    // Flushes, once each, the folders that copies took their names in since the last call. Returns
    // the folders (device and inode numbers) whose flush failed: their copies may not survive a
    // power cut.
    std::set<TFileIdentity> Flush();
    // True when a folder waits to be flushed.
    bool Waiting() const;

    // For TReplacingFileStream, on any thread: takes the flush of the folder open for reading as
    // `folder` in which a copy has just taken its name, to be done by Flush. False, taking nothing,
    // when no TFolderFlushes lives or the descriptor cannot be flushed (a lookup-only one): the
    // caller flushes it itself.
    static bool Take(int folder);

private:
    mutable std::mutex mutex_;
    std::map<TFileIdentity, TFileDescriptor> waiting_;
};

}  // namespace kzm
