#pragma once
// A library loaded at run time that writes its own diagnostics to the terminal, whatever its
// caller wants, made quiet: its calls of the C library's printing functions are pointed at
// functions that print nothing. libjxl 0.7 reports every damaged file it meets on standard error
// and offers no way to turn that off; its callers here already turn its failures into a
// photograph's reason, so what it prints would only scatter the batch tool's output.
namespace kzm {

// Points the already loaded library's own calls of fprintf, vfprintf, printf, fputs, fputc,
// fwrite, puts, putchar, perror (and their fortified forms) at functions that print nothing, in
// its table of imported calls; the rest of the process keeps printing. `library`: a handle from
// dlopen. False when the library's tables cannot be read or changed here (another processor than
// x86-64 and AArch64), in which case it keeps printing.
bool QuietLibrary(void* library) noexcept;

}  // namespace kzm
