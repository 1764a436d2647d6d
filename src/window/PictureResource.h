#pragma once
// Reading a stored picture block (picture class name, 32-bit little-endian length, the picture
// file's bytes) from one of the program's resources, through the picture registry.
#include <QString>
#include <memory>

#include "platform/Graphics.h"

namespace kzm {

// path: a resource (":/...") or file path. Raises kzm::Exception when it cannot be read or names
// a picture class that is not registered: the pictures are part of the program, so either is a
// fault of the build, not of the user's data.
std::unique_ptr<TGraphic> LoadPictureBlock(const QString& path);

}  // namespace kzm
