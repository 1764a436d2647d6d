#pragma once
// Colour through an embedded ICC profile, decided and done by LittleCMS. The copies carry no
// profile, so whatever reads them (a browser, the upload service) takes their pixels as sRGB: a
// photograph whose profile says otherwise (Display P3 from phones, Adobe RGB from cameras, a CMYK
// press profile) is converted to sRGB, and every other photograph keeps its pixels exactly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kzm {

// How the pixels a profile describes are laid out.
enum class TProfiledPixels {
    Bgr,           // blue, green, red: a colour photograph as decoded
    Inks,          // cyan, magenta, yellow, black; 255 is full ink
    InvertedInks,  // the same with 0 as full ink, as Adobe applications store CMYK in JPEG files
};

// Pixels described by a profile, to sRGB blue, green, red: relative colorimetric intent with
// black point compensation, 8 bits per channel. It never changes once made, and several threads
// may convert with one conversion at once.
class TColourConversion {
public:
    // Takes over a LittleCMS transform (cmsHTRANSFORM) made for these pixels in the LittleCMS
    // context (cmsContext), which it keeps alive.
    TColourConversion(std::shared_ptr<void> context, void* transform, TProfiledPixels pixels);
    ~TColourConversion();
    TColourConversion(const TColourConversion&) = delete;
    TColourConversion& operator=(const TColourConversion&) = delete;

    TProfiledPixels Pixels() const { return pixels_; }
    // Converts `count` pixels (3 bytes each for Bgr, 4 for inks) into `bgr` (3 bytes each). The two
    // must not overlap.
    void ToSrgb(const uint8_t* pixels, uint8_t* bgr, size_t count) const;

private:
    std::shared_ptr<void> context_;
    void* transform_;
    TProfiledPixels pixels_;
};

// What becomes of pixels laid out as `pixels` that `profile` (an ICC profile's bytes) describes.
// None, for pixels used as they are: no profile; one LittleCMS cannot read or build a conversion
// from; one that does not describe such pixels (a gray or CMYK profile on a colour photograph, an
// RGB one on a CMYK photograph, a device link); an RGB profile that converts every colour of a
// test grid to itself within one level on every channel, whatever its name (sRGB itself, as
// cameras embed it). Otherwise the conversion. Decided afresh every time: the resize job asks
// ColourConversionFor, which keeps the decisions of a run.
std::shared_ptr<const TColourConversion> DecideColourConversion(const std::vector<uint8_t>& profile,
                                                                TProfiledPixels pixels);

}  // namespace kzm
