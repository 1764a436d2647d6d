// kzm-make-pictures OUTDIR: draws the window's pictures and the application icon and writes them,
// with the picture blocks that the window's resources hold, into OUTDIR; with them the desktop's
// icon in every size it is installed in (icon-SIZE.png, icon.svg). Running it again gives
// the same bytes, so the committed files in resources/ can be checked against a fresh run.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "BannerPicture.h"
#include "ButtonPicture.h"
#include "GifWriter.h"
#include "IconPicture.h"
#include "PictureBlock.h"
#include "PngWriter.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "processing/JpegImage.h"

namespace {

using kzm::tools::RgbImage;

// The banner is written by the project's own codec, at a quality that keeps the pixel lettering crisp.
constexpr unsigned kBannerQuality = 95;

// The sizes of the desktop icon in the hicolor theme (besides the scalable SVG).
constexpr int kThemeIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> EncodeJpeg(const RgbImage& image) {
    kzm::TBitmap bitmap;
    bitmap.SetPixelFormat(kzm::TPixelFormat::pf24bit);
    bitmap.SetSize(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t colour = image.At(x, y);
            row[3 * x + 0] = RgbImage::Blue(colour);
            row[3 * x + 1] = RgbImage::Green(colour);
            row[3 * x + 2] = RgbImage::Red(colour);
        }
    }
    kzm::TJPEGImage jpeg;
    jpeg.CopyFromBitmap(bitmap);
    jpeg.SetQuality(kBannerQuality);
    kzm::TMemoryStream stream;
    jpeg.WriteToStream(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

void WritePicture(const std::string& folder, const std::string& name, const std::string& className,
                  const std::vector<uint8_t>& fileBytes, const std::string& extension) {
    WriteFile(folder + "/" + name + "." + extension, fileBytes);
    WriteFile(folder + "/" + name + ".picture", kzm::tools::MakePictureBlock(className, fileBytes));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: kzm-make-pictures OUTDIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    try {
        using namespace kzm::tools;
        const std::vector<uint32_t> buttonPalette = {kButtonOutside, kButtonBlack, kButtonUpperGrey, kButtonEdgeGrey,
                                                     kButtonWord};
        WritePicture(folder, "banner", kzm::TJPEGImage::ClassName, EncodeJpeg(DrawBannerPicture()), "jpg");
        WritePicture(folder, "find", "TGIFImage", EncodeGif(DrawButtonPicture("Find"), buttonPalette), "gif");
        WritePicture(folder, "resize", "TGIFImage", EncodeGif(DrawButtonPicture("Resize"), buttonPalette), "gif");
        WriteFile(folder + "/mainicon-16.png", EncodePng(DrawIconPicture(16)));
        WriteFile(folder + "/mainicon-128.png", EncodePng(DrawIconPicture(128)));
        for (int size : kThemeIconSizes)
            WriteFile(folder + "/icon-" + std::to_string(size) + ".png",
                      EncodePngWithTransparency(DrawThemeIcon(size), kThemeIconTransparent));
        const std::string svg = ThemeIconSvg();
        WriteFile(folder + "/icon.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kzm-make-pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
