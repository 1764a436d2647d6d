#pragma once
// Which files of a folder are photographs, and in which order they are listed. The window (a
// folder named on its command line or dropped on it) and kzmresize-batch (a folder argument) list
// folders by this one rule.
#include <string>
#include <vector>

namespace kzm {

// The folder's photographs: the files (links to files included) whose names have a photograph
// extension (HasPhotographExtension; every kind sorted together), not the program's own copies
// (IsOwnCopyName: a folder given again after a Resize would otherwise list last run's copies
// beside their photographs), not those in its subfolders and not hidden ones (names beginning
// with '.', which file managers and the open dialog do not show either, such as the
// "._IMG_0001.JPG" side files that some systems leave on memory cards). Sorted by NaturalCompare,
// each as the folder's absolute path in normal form (no "." or ".." parts, no doubled '/'), '/'
// and the name. Empty when the folder cannot be read.
std::vector<std::string> ListPhotographFolder(const std::string& folder);

// A path made absolute against the working directory and put in normal form, without a trailing
// '/' (except the root itself). No link is resolved: the path keeps the spelling the user gave.
std::string AbsoluteNormalPath(const std::string& path);

}  // namespace kzm
