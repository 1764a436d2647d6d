#pragma once
// The photographs that a list of named paths brings to the window: the names on its command line,
// or the files and folders dropped on it.
#include <string>
#include <vector>

namespace kzm {

// True when the path names a regular file that is a photograph by its name
// (HasPhotographExtension) or by its first bytes (PhotographFormatOf: JPEG's start-of-image
// marker, a HEIF or AVIF 'ftyp' box), as a desktop recognises one: a file manager offers this
// program for "scan.jfif" or for a downloaded "photo" without an extension too.
bool IsPhotographFile(const std::string& path);

// In the order given: a photograph file (IsPhotographFile) itself, a folder its photographs
// (ListPhotographFolder); other files and paths that name nothing bring nothing. Every path is
// made absolute and put in normal form (AbsoluteNormalPath). Nothing is compared with anything:
// a photograph named twice comes twice.
std::vector<std::string> PhotographsFromPaths(const std::vector<std::string>& paths);

}  // namespace kzm
