/*
 * Silences one loaded library by overwriting the slots through which it reaches the C library's
 * printing functions. QuietLibrary walks the library's dynamic section for its symbols, names and
 * two relocation tables, matches imports against kQuietCalls by name, and has Write put the silent
 * function's address in the slot. FindReadOnlyAfterLoad first supplies the address range that
 * Write must unprotect. The library has to be loaded already, because its tables are read from
 * memory.
 */
#include "processing/QuietLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kzm {
namespace {

// What the library's printing calls become: each succeeds, printing nothing.
int NoPrintf(const char*, ...) { return 0; }
int NoFprintf(FILE*, const char*, ...) { return 0; }
int NoVfprintf(FILE*, const char*, va_list) { return 0; }
int NoPrintfChk(int, const char*, ...) { return 0; }
int NoFprintfChk(FILE*, int, const char*, ...) { return 0; }
int NoVfprintfChk(FILE*, int, const char*, va_list) { return 0; }
int NoFputs(const char*, FILE*) { return 0; }
int NoFputc(int c, FILE*) { return c; }
// Returning count claims that every item was written; fwrite signals an error by a smaller number.
size_t NoFwrite(const void*, size_t, size_t count, FILE*) { return count; }
int NoPuts(const char*) { return 0; }
int NoPutchar(int c) { return c; }
void NoPerror(const char*) {}

struct TQuietCall {
    const char* name;
    void* function;
};
const TQuietCall kQuietCalls[] = {
    {"printf", reinterpret_cast<void*>(&NoPrintf)},
    {"fprintf", reinterpret_cast<void*>(&NoFprintf)},
    {"vfprintf", reinterpret_cast<void*>(&NoVfprintf)},
    {"__printf_chk", reinterpret_cast<void*>(&NoPrintfChk)},
    {"__fprintf_chk", reinterpret_cast<void*>(&NoFprintfChk)},
    {"__vfprintf_chk", reinterpret_cast<void*>(&NoVfprintfChk)},
    {"fputs", reinterpret_cast<void*>(&NoFputs)},
    {"fputc", reinterpret_cast<void*>(&NoFputc)},
    {"putc", reinterpret_cast<void*>(&NoFputc)},
    {"fwrite", reinterpret_cast<void*>(&NoFwrite)},
    {"puts", reinterpret_cast<void*>(&NoPuts)},
    {"putchar", reinterpret_cast<void*>(&NoPutchar)},
    {"perror", reinterpret_cast<void*>(&NoPerror)},
};

#if defined(__x86_64__)
// A jump slot holds the target of a call through the PLT; a global data entry holds an address the
// code loads itself, as calls built without a PLT do.
constexpr uint32_t kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_AARCH64_GLOB_DAT;
#endif

#if defined(__x86_64__) || defined(__aarch64__)

// The part of the library made read-only once its relocations are done (PT_GNU_RELRO), where its
// table of calls usually lies.
struct TReadOnlyAfterLoad {
    const link_map* map;
    // Both stay 0 when the library has no such segment, and Write then stores to every slot
    // directly.
    uintptr_t start = 0, end = 0;
};

// Called by dl_iterate_phdr for one loaded object after another: 0 moves on to the next, 1 ends
// the walk once base address and name both match.
int FindReadOnlyAfterLoad(dl_phdr_info* info, size_t, void* data) {
    auto* found = static_cast<TReadOnlyAfterLoad*>(data);
    if (info->dlpi_addr != found->map->l_addr || info->dlpi_name == nullptr ||
        std::strcmp(info->dlpi_name, found->map->l_name) != 0)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_GNU_RELRO) continue;
        found->start = info->dlpi_addr + header.p_vaddr;
        found->end = found->start + header.p_memsz;
    }
    return 1;
}

// Writes one entry of the table of calls, opening a read-only page for the write and closing it
// again.
bool Write(void** slot, void* function, const TReadOnlyAfterLoad& readOnly) {
    const auto at = reinterpret_cast<uintptr_t>(slot);
    if (at < readOnly.start || at >= readOnly.end) {
        *slot = function;
        return true;
    }
    const uintptr_t pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // mprotect needs a page-aligned address: with 4096-byte pages, a slot at 0x5238 gives 0x5000.
    // One page suffices, as an aligned 8-byte slot cannot straddle two.
    void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
    if (::mprotect(page, pageSize, PROT_READ | PROT_WRITE) != 0) return false;
    *slot = function;
    ::mprotect(page, pageSize, PROT_READ);
    return true;
}

#endif

}  // namespace

bool QuietLibrary(void* library) noexcept {
#if defined(__x86_64__) || defined(__aarch64__)
    link_map* map = nullptr;
    if (library == nullptr || ::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    const uintptr_t base = map->l_addr;
    // The dynamic loader has already turned these addresses into the process's own.
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    // Index 0 is the table for PLT calls, index 1 the general one; sizes are in bytes, and a table
    // the library lacks stays null and is skipped.
    const ElfW(Rela)* tables[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
            case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(entry->d_un.d_ptr); break;
            case DT_STRTAB: names = reinterpret_cast<const char*>(entry->d_un.d_ptr); break;
            case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela)*>(entry->d_un.d_ptr); break;
            case DT_PLTRELSZ: sizes[0] = entry->d_un.d_val; break;
            case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela)*>(entry->d_un.d_ptr); break;
            case DT_RELASZ: sizes[1] = entry->d_un.d_val; break;
            default: break;
        }
    }
    if (symbols == nullptr || names == nullptr) return false;
    TReadOnlyAfterLoad readOnly{map};
    ::dl_iterate_phdr(&FindReadOnlyAfterLoad, &readOnly);
    // Stays true when nothing matches. A failed write makes it false for good, yet Write stands
    // left of && so that the remaining entries are still tried.
    bool ok = true;
    for (int table = 0; table < 2; ++table) {
        // With 24-byte entries, a table of 240 bytes gives 10 relocations.
        for (size_t i = 0; tables[table] != nullptr && i < sizes[table] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& relocation = tables[table][i];
            const auto type = static_cast<uint32_t>(ELF64_R_TYPE(relocation.r_info));
            if (type != kJumpSlot && type != kGlobalData) continue;
            // The upper half of r_info is the symbol's index, and st_name is its offset into the
            // name table.
            const char* name = names + symbols[ELF64_R_SYM(relocation.r_info)].st_name;
            for (const TQuietCall& call : kQuietCalls)
                if (std::strcmp(name, call.name) == 0)
                    ok = Write(reinterpret_cast<void**>(base + relocation.r_offset), call.function, readOnly) && ok;
        }
    }
    return ok;
#else
    (void)library;
    return false;
#endif
}

}  // namespace kzm
