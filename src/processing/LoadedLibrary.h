#pragma once
// Libraries loaded at run time (dlopen) rather than linked: the programs load some libraries only
// when they first need them, so that a start does not pay for mapping them and the libraries they
// bring.
//
// Each such library lists its calls once, in an X-macro of CALL(prefix, name) entries; the table of
// calls is a struct with one member per call, named as the library names it without its prefix:
//
//   #define KZM_HEIF_CALLS(CALL) CALL(heif_, init) CALL(heif_, context_alloc) ...
//   struct THeifLibrary { KZM_HEIF_CALLS(KZM_DECLARE_CALL) };
//   ... LoadCalls<THeifLibrary>("libheif.so.1", [](void* library, THeifLibrary& calls) {
//           return true KZM_HEIF_CALLS(KZM_FIND_CALL); });
#include <dlfcn.h>

namespace kzm {

// One member of a table of calls: a pointer of the call's own type.
#define KZM_DECLARE_CALL(prefix, name) decltype(&prefix##name) name;
// One lookup, in a chain of them that is true only when every call was found.
#define KZM_FIND_CALL(prefix, name) &&::kzm::FindCall(library, #prefix #name, calls.name)

// Looks up one call by its name; false when the library lacks it.
template <class Function>
bool FindCall(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Loads the library of that run-time name (its soname, so that an incompatible major version is
// never picked up) and fills a table of calls with findAll(library, calls). The table lives as long
// as the process and the library is never unloaded (other threads may use it until the very end);
// nullptr when the library is not installed or lacks a call. Call once per library, from a
// function-local static.
template <class Calls, class FindAll>
const Calls* LoadCalls(const char* soname, FindAll findAll) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Calls calls;
    if (!findAll(library, calls)) return nullptr;
    return &calls;
}

}  // namespace kzm
