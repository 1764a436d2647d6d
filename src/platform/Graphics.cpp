/*
 * Keeps one process-wide list of picture classes and searches it from the front, by lower-cased
 * extension or by exact class name. A stored block is read by taking the class name from the
 * stream, finding that class in the list and letting a new object of it read the rest. The list
 * has no lock of its own, so changes to it must not overlap with lookups on other threads.
 */
#include "platform/Graphics.h"

#include <algorithm>
#include <cctype>

#include "platform/Streams.h"

namespace kzm {
namespace {

struct Registration {
    std::string extension;
    std::string description;
    TGraphicClass graphicClass;
};

// Built on first use, so a registration made during static initialisation finds it ready.
std::vector<Registration>& Registry() {
    static std::vector<Registration> registry;
    return registry;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  const TGraphicClass& graphicClass) {
    Registry().push_back({Lower(extension), description, graphicClass});
}

void TPicture::UnregisterGraphicClass(const std::string& className) {
    auto& registry = Registry();
    std::erase_if(registry, [&](const Registration& r) { return r.graphicClass.className == className; });
}

// The earliest registration wins when an extension is registered twice. The pointer leads into the
// list, so a later registration or removal can leave it dangling.
const TGraphicClass* TPicture::FindByExtension(const std::string& extension) {
    const std::string wanted = Lower(extension);
    for (const auto& r : Registry())
        if (r.extension == wanted) return &r.graphicClass;
    return nullptr;
}

const TGraphicClass* TPicture::FindByClassName(const std::string& className) {
    for (const auto& r : Registry())
        if (r.graphicClass.className == className) return &r.graphicClass;
    return nullptr;
}

std::unique_ptr<TGraphic> TPicture::ReadPictureBlock(TStream& stream) {
    uint8_t length = 0;
    stream.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    if (length > 0) stream.ReadBuffer(name.data(), length);
    const TGraphicClass* graphicClass = FindByClassName(name);
    // The stream then stands just after the name, with the class's own block unread.
    if (!graphicClass) return nullptr;
    auto graphic = graphicClass->create();
    graphic->ReadBlock(stream);
    return graphic;
}

}  // namespace kzm
