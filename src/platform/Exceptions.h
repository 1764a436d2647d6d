#pragma once
// The failure classes the processing raises. Each carries a fixed, user-facing
// message; callers show it unchanged.
#include <stdexcept>
#include <string>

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

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A failure reported by the JPEG library; the number is the library's message code.
class EJPEG : public EInvalidGraphic {
public:
    explicit EJPEG(int code) : EInvalidGraphic("JPEG error #" + std::to_string(code)), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// A failure reported by the HEIF library (libheif), or a HEIF file it reads but that is no
// photograph this program takes; the text is the library's or says which limit it broke.
class EHEIF : public EInvalidGraphic {
public:
    explicit EHEIF(const std::string& message) : EInvalidGraphic("HEIF error: " + message) {}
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
