#pragma once
// The failure classes the processing raises. Each carries a fixed, user-facing
// message; callers show it unchanged.
#include <stdexcept>
#include <string>
#include <utility>

namespace kzm {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// A picture that cannot be decoded. Besides its message it says how it fails, which decides what
// a user of the batch tool is told when the photograph is passed over, and in words fit for that
// (the library's own description, or the limit broken).
class EInvalidGraphic : public Exception {
public:
    enum class TFault {
        Damaged,         // the data is refused or cut short
        TooLarge,        // beyond the limits every photograph is held to
        NotAPhotograph,  // no format this program reads
        OutOfMemory,     // the library could not have the memory it needed
    };
    explicit EInvalidGraphic(const std::string& message, TFault fault = TFault::Damaged, std::string detail = {})
        : Exception(message), fault_(fault), detail_(detail.empty() ? message : std::move(detail)) {}
    TFault Fault() const { return fault_; }
    const std::string& Detail() const { return detail_; }

private:
    TFault fault_;
    std::string detail_;
};

// A failure reported by the JPEG library; the number is the library's message code, the detail its
// text for it.
class EJPEG : public EInvalidGraphic {
public:
    explicit EJPEG(int code, std::string detail = {}, TFault fault = TFault::Damaged)
        : EInvalidGraphic("JPEG error #" + std::to_string(code), fault, std::move(detail)), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// A failure reported by the HEIF library (libheif), or a HEIF file it reads but that is no
// photograph this program takes; the text is the library's or says which limit it broke.
class EHEIF : public EInvalidGraphic {
public:
    explicit EHEIF(const std::string& message, TFault fault = TFault::Damaged)
        : EInvalidGraphic("HEIF error: " + message, fault, message) {}
};

// A failure reported by libtiff, or a TIFF file it reads that holds no picture this program takes
// (floating-point samples, Lab colours); the text is the library's or says what the file holds.
class ETIFF : public EInvalidGraphic {
public:
    explicit ETIFF(const std::string& message, TFault fault = TFault::Damaged)
        : EInvalidGraphic("TIFF error: " + message, fault, message) {}
};

// A failure reported by the PNG library, or a PNG file it reads that breaks a limit; the text is
// the library's or names the limit.
class EPNG : public EInvalidGraphic {
public:
    explicit EPNG(const std::string& message, TFault fault = TFault::Damaged)
        : EInvalidGraphic("PNG error: " + message, fault, message) {}
};

// A photograph of a format whose library is not installed: the message names the package to
// install ("no HEIF decoder: install libheif1").
class EDecoderMissing : public Exception {
public:
    EDecoderMissing(const std::string& format, const std::string& package)
        : Exception("no " + format + " decoder: install " + package) {}
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
    // The byte buffer could not grow.
    static EStreamError OutOfMemory() { return EStreamError("Out of memory while expanding memory stream"); }
};

class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
public:
    explicit EFOpenError(const std::string& path) : EFileStreamError("Cannot open file " + path) {}
};

class EFCreateError : public EFileStreamError {
public:
    explicit EFCreateError(const std::string& path) : EFileStreamError("Cannot create file " + path) {}
};

// A write that the file system cut short (for instance a full disk). It names the file so
// the user knows which output is missing.
class EFWriteError : public EFileStreamError {
public:
    explicit EFWriteError(const std::string& path) : EFileStreamError("Cannot write file " + path) {}
};

class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};

class EInOutError : public Exception {
public:
    using Exception::Exception;
    static EInOutError CannotCreateDirectory() { return EInOutError("Unable to create directory"); }
};

}  // namespace kzm
