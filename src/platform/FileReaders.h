#pragma once
// Who besides its owner may read a file, and how a new file is kept from anyone a model file shuts
// out.
//
// Mode bits alone do not say who may read a file: they apply to its group, and an access ACL can
// grant or withhold reading for named users and groups. A copy made from a photograph therefore
// takes the photograph's group and ACL along with its mode bits; where it cannot, it loses the
// bits that would let someone else in, never the other way round.
#include <sys/types.h>

#include <string>

namespace kzm {

struct TFileReaders {
    gid_t group = 0;
    // The access ACL as the kernel hands it out (the system.posix_acl_access attribute, the same
    // on every file system); empty when the file has none beyond its mode bits.
    std::string acl;
    // The ACL could not be read for another reason than that there is none: nobody can say whom it
    // shuts out.
    bool aclUnknown = false;
};

// The group and access ACL of an open file (not one opened with O_PATH).
TFileReaders ReadersOf(int fd);

// Limits the new file fd, owned by this process, to the readers `readers` lets in with the mode
// bits `mode` (which must not give more than the model's do):
// - its group becomes readers.group; where this process may not give it that group (it is not a
//   member), its group bits are dropped instead;
// - its access ACL becomes readers.acl, or none when that is empty (an ACL the folder's default ACL
//   gave it goes); where that cannot be done (a file system without ACLs, an ACL that could not be
//   read), its group and other bits are dropped instead;
// - its mode bits are then set to what remains of `mode`, which also brings an ACL taken along
//   (whose mask the group bits are) down to them.
// False when the mode bits cannot be set: the file may then let in more readers than it should.
bool ShareOnlyWith(int fd, const TFileReaders& readers, mode_t mode);

}  // namespace kzm
