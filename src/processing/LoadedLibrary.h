#pragma once
// The calls of a library loaded at run time (dlopen): the programs load some libraries only when
// they first need them, so that a start does not pay for mapping them.
#include <dlfcn.h>

namespace kzm {

// Looks up one call by its name; false when the library lacks it.
template <class Function>
bool FindCall(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

}  // namespace kzm
