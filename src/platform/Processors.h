#pragma once
// How many processors the program may keep busy.

namespace kzm {

// The number of processors this process may run on (at least 1): those of its affinity mask, so a
// program started under taskset or in a container limited to some processors uses only those.
unsigned AvailableProcessors();

}  // namespace kzm
