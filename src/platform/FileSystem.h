#pragma once
// The few file-system services the processing and the window use.
#include <string>

namespace kzm {

// Paths are plain strings. The directory part runs up to and including the last '/' (the desktop
// original also cut at '\' and at a drive's ':'; '/' is the only separator here); the file-name
// part is the rest. The two joined give the path back unchanged.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);

// True when the path names an existing directory.
bool DirectoryExists(const std::string& path);
// Makes one directory level; true on success.
bool CreateDir(const std::string& path);
// The process's current working directory, without a trailing '/' (except the root itself).
std::string GetCurrentDir();
// Changes the process's current working directory; true on success.
bool SetCurrentDir(const std::string& path);
// The process's umask, read without changing it (which would race with other threads creating
// files); 077, the strictest usual one, where the system does not tell it.
unsigned ProcessUmask();
// A relative path made absolute against the current directory; an absolute path unchanged.
std::string ExpandFileName(const std::string& path);

}  // namespace kzm
