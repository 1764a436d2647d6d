#pragma once
// The abstract picture, the drawing surface it draws on, and the registry that finds a picture
// class by file extension or by class name (how a stored picture block names its kind).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kzm {

class TBitmap;
class TStream;

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TRect&) const = default;
};

// A surface that pictures draw on. The window supplies one over its toolkit's painter.
class TCanvas {
public:
    virtual ~TCanvas() = default;
    // Draws the picture stretched into the rectangle.
    virtual void StretchDraw(const TRect& rect, const TBitmap& picture) = 0;
};

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // Reads the rest of a stored picture block: a 32-bit little-endian length and that many bytes.
    virtual void ReadBlock(TStream& stream) = 0;
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

    // Called whenever the picture changes; a control showing it repaints.
    std::function<void()> OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange();
    }
};

// A registered picture class.
struct TGraphicClass {
    std::string className;  // "TJPEGImage"
    std::function<std::unique_ptr<TGraphic>()> create;
};

// The picture container's registry of picture classes.
class TPicture {
public:
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   const TGraphicClass& graphicClass);
    // Removes every registration of the class with that name.
    static void UnregisterGraphicClass(const std::string& className);
    // Null when no class is registered for it. Extensions compare without regard to case.
    static const TGraphicClass* FindByExtension(const std::string& extension);
    static const TGraphicClass* FindByClassName(const std::string& className);

    // Reads a stored picture block: the picture's class name (one length byte, then the name),
    // then the class's own block. Null when the class is not registered.
    static std::unique_ptr<TGraphic> ReadPictureBlock(TStream& stream);
};

}  // namespace kzm
