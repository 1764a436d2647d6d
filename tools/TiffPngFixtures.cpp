/*
 * Makes TIFF and PNG files in memory, whole and damaged. TestRaster computes the samples,
 * EncodeTiff and EncodePng pass them to libtiff and libpng through callbacks that write into a
 * byte vector, and the With... functions patch finished files at fixed offsets or by walking their
 * structure. The Make... functions combine these into named sets. Damaged files start as valid
 * ones and are then cut, overwritten or given false header values, with PNG checksums renewed
 * where the damage is meant to be found behind them.
 */
#include "TiffPngFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "IccFixtures.h"

namespace kzm::fixtures {
namespace {

// Two corner blocks mark which way up the picture is: levels 225 to 249 at the top left and 5 to
// 29 at the top right. Elsewhere a sine wave stays between 28 and 228. Its frequency and phase
// depend on c, so the channels differ and swapped channels show.
uint8_t SmoothLevel(int c, int x, int y, int width, int height) {
    if (y < height / 4 && x < width / 4) return static_cast<uint8_t>(225 + (x + y + c) % 25);
    if (y < height / 4 && x >= width - width / 4) return static_cast<uint8_t>(5 + (x + 3 * y + c) % 25);
    const double v = 128 + 100 * std::sin(x * 0.021 * (c + 1) + y * 0.013 * (c + 2) + c);
    return static_cast<uint8_t>(std::lround(v));
}

// The index counts samples, not bytes, and the value is stored in the machine's own byte order;
// memcpy avoids any demand on alignment.
void Put16(std::vector<uint8_t>& data, size_t sample, uint16_t value) {
    std::memcpy(data.data() + 2 * sample, &value, 2);
}

}  // namespace

TRasterPicture TestRaster(int width, int height, int colourSamples, bool alpha, int bits) {
    TRasterPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    picture.samples = colourSamples + (alpha ? 1 : 0);
    // Rows are rounded up to whole bytes, as TIFF and PNG store them: 20 pixels of one 1-bit
    // sample take (20 + 7) / 8 = 3 bytes. EncodePng and RowBytes use the same formula and must
    // stay in step with it.
    const size_t rowBytes = (static_cast<size_t>(width) * picture.samples * bits + 7) / 8;
    picture.data.assign(rowBytes * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < picture.samples; ++c) {
                const bool isAlpha = alpha && c == colourSamples;
                // Alpha falls from 255 in the first column to 0 in the last; max keeps a picture
                // one pixel wide from dividing by zero.
                const uint8_t level = isAlpha ? static_cast<uint8_t>(255 - x * 255 / std::max(width - 1, 1))
                                              : SmoothLevel(c, x, y, width, height);
                const size_t sample = (static_cast<size_t>(y) * width + x) * picture.samples + c;
                if (bits == 16) {
                    // Not just the 8-bit level times 257: the low byte varies, so that rounding shows.
                    const int jitter = (x * 37 + y * 11 + c * 101) % 200 - 100;
                    // The jitter runs from -100 to 99. Alpha reaches levels 0 and 255, where it
                    // would leave the 16-bit range, so the sum is clamped instead of wrapping from
                    // clear to opaque.
                    Put16(picture.data, sample, static_cast<uint16_t>(std::clamp(level * 257 + jitter, 0, 65535)));
                } else if (bits == 8) {
                    picture.data[sample] = level;
                } else {
                    // Samples are packed from the high end of each byte. With 2 bits and one
                    // sample, x = 5 gives bit 10: byte 1, shifted left by 8 - 2 - 2 = 4. This
                    // works for depths of 1, 2 and 4, where a sample never straddles two bytes,
                    // and relies on the data starting as zeros because the values are ORed in.
                    const size_t bit = static_cast<size_t>(x) * picture.samples * bits + static_cast<size_t>(c) * bits;
                    const unsigned value = level >> (8 - bits);
                    picture.data[rowBytes * y + bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
                }
            }
        }
    }
    return picture;
}

// --- TIFF --------------------------------------------------------------------------------------

namespace {

// A TIFF file written into memory.
struct TMemoryFile {
    // The handle given to libtiff is a pointer to this object, so the object must stay in place
    // until TIFFClose has returned.
    std::vector<uint8_t> bytes;
    uint64_t position = 0;

    static TMemoryFile& Of(thandle_t handle) { return *static_cast<TMemoryFile*>(handle); }
    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
        TMemoryFile& file = Of(handle);
        // A position at or past the end gives 0 available bytes instead of an unsigned wrap; a
        // read across the end returns the shorter count.
        const uint64_t available = file.position < file.bytes.size() ? file.bytes.size() - file.position : 0;
        const size_t count = static_cast<size_t>(std::min<uint64_t>(available, static_cast<uint64_t>(size)));
        std::memcpy(buffer, file.bytes.data() + file.position, count);
        file.position += count;
        return static_cast<tmsize_t>(count);
    }
    static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size) {
        TMemoryFile& file = Of(handle);
        // libtiff may seek back to fill in offsets, so a write can overwrite, extend or do both.
        // After a seek past the end, resize fills the gap with zeros.
        if (file.position + static_cast<uint64_t>(size) > file.bytes.size()) file.bytes.resize(file.position + size);
        std::memcpy(file.bytes.data() + file.position, buffer, static_cast<size_t>(size));
        file.position += static_cast<uint64_t>(size);
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
        TMemoryFile& file = Of(handle);
        // The offset is unsigned, so a step backwards arrives as a huge number and the addition
        // wraps round to the right place. Seeking past the end is allowed and does not grow the
        // file.
        file.position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? file.position + offset : file.bytes.size() + offset;
        return file.position;
    }
    // Nothing to release: the bytes belong to EncodeTiff, which still needs them after the close.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return Of(handle).bytes.size(); }
    // Returning 0 says that the file cannot be mapped, so libtiff uses Read instead.
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

// TIFFSetField returns 1 on success; anything else ends the encoding with an exception that names
// the setting.
void Check(int ok, const char* what) {
    if (ok != 1) throw std::runtime_error(std::string("libtiff refused ") + what);
}

size_t RowBytes(const TRasterPicture& picture, int samples) {
    return (static_cast<size_t>(picture.width) * samples * picture.bits + 7) / 8;
}

// The samples of one plane of rows [y, y + rows) and columns [x, x + columns), as a plane or as
// the pixels' samples together (plane < 0), zero beyond the picture; packed depths only whole.
std::vector<uint8_t> Block(const TRasterPicture& picture, int plane, int x, int y, int columns, int rows) {
    const int samples = plane < 0 ? picture.samples : 1;
    // The block's own row length, independent of the picture's: a tile keeps its full width even
    // where it hangs over the right edge.
    const size_t outRow = (static_cast<size_t>(columns) * samples * picture.bits + 7) / 8;
    std::vector<uint8_t> out(outRow * rows, 0);
    const size_t inRow = RowBytes(picture, picture.samples);
    if (picture.bits < 8) {
        // Packed: only one sample a pixel, blocks start at column 0 or at a multiple of 8 pixels.
        for (int r = 0; r < rows && y + r < picture.height; ++r) {
            const size_t from = static_cast<size_t>(x) * picture.bits / 8;
            // Copies no more than the row still holds. A 20-pixel 1-bit row has 3 bytes; a
            // 16-pixel tile at x = 16 starts at byte 2 and gets 1 byte, its second staying zero.
            // The inner min keeps the subtraction from wrapping when the start lies beyond the
            // row.
            const size_t count = std::min(outRow, inRow - std::min(inRow, from));
            std::memcpy(out.data() + outRow * r, picture.data.data() + inRow * (y + r) + from, count);
        }
        return out;
    }
    const size_t bytes = static_cast<size_t>(picture.bits / 8);
    for (int r = 0; r < rows && y + r < picture.height; ++r)
        for (int c = 0; c < columns && x + c < picture.width; ++c)
            for (int s = 0; s < samples; ++s) {
                const int sample = plane < 0 ? s : plane;
                // The source steps over all samples of a pixel, while the target steps over just
                // those in the block. For plane 1 of an RGB picture this gathers the second sample
                // of each pixel into consecutive places.
                std::memcpy(out.data() + outRow * r + (static_cast<size_t>(c) * samples + s) * bytes,
                            picture.data.data() + inRow * (y + r) + (static_cast<size_t>(x + c) * picture.samples + sample) * bytes,
                            bytes);
            }
    return out;
}

// The tags come first because libtiff fixes the layout and sets up the codec when the first data
// is written. The picture gives size, depth and sample count; the options give the rest and are
// taken as they are, so the caller has to keep the two consistent.
void WritePage(TIFF* tiff, const TRasterPicture& picture, const TTiffOptions& options) {
    Check(TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width)), "the width");
    Check(TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height)), "the height");
    Check(TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(picture.bits)), "the depth");
    Check(TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(picture.samples)), "the samples");
    Check(TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(options.sampleFormat)), "the sample format");
    Check(TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, options.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG), "planes");
    // This has to precede the JPEG settings below: they are pseudo-tags that libtiff knows only
    // once the JPEG codec is selected. With ycbcr set, options.compression is ignored.
    Check(TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(options.ycbcr ? COMPRESSION_JPEG : options.compression)),
          "the compression");
    if (options.ycbcr) {
        Check(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR), "YCbCr");
        Check(TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2), "the subsampling");
        // Lets the caller hand over plain RGB rows; libtiff's JPEG codec then converts them to
        // YCbCr and halves the chroma in both directions itself.
        Check(TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB), "the JPEG colour mode");
    } else {
        Check(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(options.photometric)), "the photometric");
    }
    if (options.compression == COMPRESSION_JPEG || options.ycbcr)
        Check(TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, options.jpegQuality), "the quality");
    // Orientation 0 is not a TIFF value; here it means that the tag is left out.
    if (options.orientation != 0) Check(TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<uint16_t>(options.orientation)), "the orientation");
    // TIFFSetField takes variable arguments, so the compiler converts nothing: the count must be
    // cast to the exact type libtiff reads, 32 bits here and 16 bits for the extra samples.
    if (!options.iccProfile.empty())
        Check(TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(options.iccProfile.size()), options.iccProfile.data()),
              "the profile");
    if (!options.extraSamples.empty())
        Check(TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(options.extraSamples.size()),
                           options.extraSamples.data()),
              "the extra samples");
    if (!options.colorMap.empty()) {
        // The map holds all reds, then all greens, then all blues, and libtiff wants a pointer to
        // each part. It reads 2^bits entries from each, so a 4-bit picture needs 48 values in all.
        const size_t entries = options.colorMap.size() / 3;
        Check(TIFFSetField(tiff, TIFFTAG_COLORMAP, options.colorMap.data(), options.colorMap.data() + entries,
                           options.colorMap.data() + 2 * entries),
              "the colour map");
    }
    // Together, the samples of a pixel count as a single plane and Block gets -1; separately, each
    // sample has a plane of its own.
    const int planes = options.planar ? picture.samples : 1;
    if (options.tileSide > 0) {
        Check(TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(options.tileSide)), "the tile width");
        Check(TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<uint32_t>(options.tileSide)), "the tile length");
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < picture.height; y += options.tileSide)
                for (int x = 0; x < picture.width; x += options.tileSide) {
                    // Tiles have full size even at the edges, where Block pads with zeros: a 40 x
                    // 30 picture with side 16 takes 3 x 2 tiles a plane. The copy also shields the
                    // picture, since libtiff may swap bytes within the buffer it is given. TIFF
                    // requires sides that are multiples of 16.
                    std::vector<uint8_t> tile =
                        Block(picture, options.planar ? plane : -1, x, y, options.tileSide, options.tileSide);
                    if (TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0,
                                      static_cast<uint16_t>(plane)) < 0)
                        throw std::runtime_error("libtiff refused a tile");
                }
    } else {
        Check(TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(options.rowsPerStrip)), "the rows per strip");
        // One plane is finished before the next begins, and rows go in order, because a compressed
        // strip can only be written from its start onwards.
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < picture.height; ++y) {
                std::vector<uint8_t> row = Block(picture, options.planar ? plane : -1, 0, y, picture.width, 1);
                if (TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane)) < 0)
                    throw std::runtime_error("libtiff refused a row");
            }
    }
}

}  // namespace

std::vector<uint8_t> EncodeTiff(const std::vector<TRasterPicture>& pages, const TTiffOptions& options) {
    TMemoryFile file;
    // Gives for example "wl" for a little-endian classic file or "wb8" for a big-endian BigTIFF.
    // The samples are handed over in machine order either way, and libtiff swaps them when the
    // file's order differs.
    const std::string mode = std::string("w") + (options.bigEndian ? "b" : "l") + (options.bigTiff ? "8" : "");
    TIFF* tiff = TIFFClientOpen("fixture", mode.c_str(), &file, &TMemoryFile::Read, &TMemoryFile::Write, &TMemoryFile::Seek,
                                &TMemoryFile::Close, &TMemoryFile::Size, &TMemoryFile::Map, &TMemoryFile::Unmap);
    if (tiff == nullptr) throw std::runtime_error("libtiff cannot write");
    try {
        for (const TRasterPicture& page : pages) {
            // TIFFWriteDirectory ends the page and starts an empty directory, so WritePage has to
            // set all tags again for the next page. The options are shared by all pages.
            WritePage(tiff, page, options);
            if (TIFFWriteDirectory(tiff) != 1) throw std::runtime_error("libtiff refused a directory");
        }
    } catch (...) {
        // The handle is not owned by any C++ object, so it is closed here before the exception
        // goes on. file is declared outside the try block and is still alive for whatever the
        // close writes.
        TIFFClose(tiff);
        throw;
    }
    // Closing flushes what libtiff still holds, so it must come before the bytes are returned.
    TIFFClose(tiff);
    return file.bytes;
}

std::vector<uint8_t> EncodeTiff(const TRasterPicture& picture, const TTiffOptions& options) {
    return EncodeTiff(std::vector<TRasterPicture>{picture}, options);
}

// Overwrites a value in the first directory of a classic little-endian file. A file that is too
// short, does not start with 'I' or has its directory past the end comes back unchanged, as does
// one without the tag. The entry's type and count stay as they were, so the tag should hold a
// single value; with several, the field is usually an offset to them.
std::vector<uint8_t> WithTiffTag(std::vector<uint8_t> tiff, uint16_t tag, uint32_t value) {
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(tiff[at] | tiff[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (tiff.size() < 8 || tiff[0] != 'I') return tiff;
    const size_t directory = u32(4);
    if (directory + 2 > tiff.size()) return tiff;
    const uint32_t entries = u16(directory);
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 100, entry 2 starts
        // at 100 + 2 + 24 = 126. Within an entry the tag is at 0, the type at 2, the count at 4
        // and the value at 8.
        const size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > tiff.size() || u16(entry) != tag) continue;
        const uint32_t type = u16(entry + 2);
        tiff[entry + 8] = static_cast<uint8_t>(value);
        tiff[entry + 9] = static_cast<uint8_t>(value >> 8);
        // A SHORT uses just the first two bytes of the value field, so a larger number loses its
        // upper half there: 70000 would be stored as 4464.
        if (type == TIFF_LONG) {
            tiff[entry + 10] = static_cast<uint8_t>(value >> 16);
            tiff[entry + 11] = static_cast<uint8_t>(value >> 24);
        }
    }
    return tiff;
}

// --- PNG ---------------------------------------------------------------------------------------

namespace {

// libpng does not allow its error handler to return. The jump lands at the setjmp in WritePng,
// which then returns false.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}
// The io pointer is the byte vector that WritePng registers with png_set_write_fn; libpng writes
// strictly forwards, so appending is enough.
void PngWrite(png_structp png, png_bytep data, size_t size) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes.insert(bytes.end(), data, data + size);
}
void PngFlush(png_structp) {}

uint32_t BigEndian32(const uint8_t* bytes) {
    // Each byte is widened before the shift, since a byte of 128 or more shifted by 24 would
    // overflow a signed int.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}
void PutBigEndian32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// libpng's part of writing, between its error guard and any C++ object: false when libpng refused.
bool WritePng(png_structp png, png_infop info, std::vector<uint8_t>* bytes, const TRasterPicture& picture,
              const TPngOptions& options, const std::vector<png_color>& palette, const std::vector<png_bytep>& rows) {
    // setjmp returns 0 when first called and 1 after PngFailed. The jump runs no destructors, so
    // objects that own memory, such as the palette and row vectors, are made by the caller; keep
    // them out of the code below.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, bytes, &PngWrite, &PngFlush);
    png_set_compression_level(png, options.compressionLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), picture.bits,
                 options.colourType, options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!options.paletteAlpha.empty())
        png_set_tRNS(png, info, options.paletteAlpha.data(), static_cast<int>(options.paletteAlpha.size()), nullptr);
    // A negative level means no transparent grey. The level is given at the picture's own depth,
    // so a 2-bit picture takes 0 to 3.
    if (options.transparentGray >= 0) {
        png_color_16 gray{};
        gray.gray = static_cast<png_uint_16>(options.transparentGray);
        png_set_tRNS(png, info, nullptr, 0, &gray);
    }
    if (!options.iccProfile.empty())
        png_set_iCCP(png, info, "profile", 0, options.iccProfile.data(), static_cast<png_uint_32>(options.iccProfile.size()));
    if (options.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Fixed point with 100000 standing for 1.0; zero or less leaves the chunk out.
    if (options.gamma > 0) png_set_gAMA_fixed(png, info, options.gamma);
    // The eight values are x and y of white, red, green and blue, in that order; a list of another
    // length is ignored.
    if (options.chromaticities.size() == 8) {
        const std::vector<double>& c = options.chromaticities;
        png_set_cHRM(png, info, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    if (!options.exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(options.exif.size()), const_cast<png_bytep>(options.exif.data()));
    // Writes the chunks that go before the image data, so the settings above have to be made
    // first.
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first. The swap tells libpng that the rows are
    // little-endian, which is how Put16 leaves them on a little-endian machine.
    if (picture.bits == 16) png_set_swap(png);
    // png_write_image makes all seven passes itself when Adam7 is on, so the same row pointers
    // serve both cases.
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const TRasterPicture& picture, const TPngOptions& options) {
    std::vector<png_color> palette;
    // Takes whole triples only: 7 bytes give two colours and the last byte is dropped.
    for (size_t i = 0; i + 2 < options.palette.size(); i += 3)
        palette.push_back({options.palette[i], options.palette[i + 1], options.palette[i + 2]});
    const size_t rowBytes = (static_cast<size_t>(picture.width) * picture.samples * picture.bits + 7) / 8;
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    // The rows point into picture.data without copying. The cast is for libpng's signature, which
    // lacks const; writing does not change the rows.
    for (int y = 0; y < picture.height; ++y) rows[y] = const_cast<png_bytep>(picture.data.data() + rowBytes * y);
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFailed, &PngWarned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && WritePng(png, info, &bytes, picture, options, palette, rows);
    // Runs on success and failure alike, before the throw, so that neither struct leaks; libpng
    // accepts null pointers here.
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::runtime_error("libpng refused the picture");
    return bytes;
}

std::vector<uint8_t> WithPngChunk(std::vector<uint8_t> png, const char* type, const std::vector<uint8_t>& body) {
    // Starts after the 8-byte signature. A chunk takes 12 bytes besides its data (length, type,
    // CRC), so the 13 bytes of IHDR lead from 8 to 33. The walk stops at the first IDAT, before
    // which the new chunk goes; without one it is added at the end.
    size_t at = 8;
    while (at + 8 <= png.size() && std::memcmp(png.data() + at + 4, "IDAT", 4) != 0) at += 12 + BigEndian32(png.data() + at);
    std::vector<uint8_t> chunk(12 + body.size());
    PutBigEndian32(chunk.data(), static_cast<uint32_t>(body.size()));
    std::memcpy(chunk.data() + 4, type, 4);
    if (!body.empty()) std::memcpy(chunk.data() + 8, body.data(), body.size());
    // The CRC covers the type and the body but not the length. It is right even for a senseless
    // body, so a reader gets as far as the content.
    PutBigEndian32(chunk.data() + 8 + body.size(),
                   static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + body.size()))));
    png.insert(png.begin() + static_cast<ptrdiff_t>(std::min(at, png.size())), chunk.begin(), chunk.end());
    return png;
}

// IHDR comes first in a PNG, so its fields have fixed places: width at 16, height at 20, CRC at
// 29. The CRC is computed over 17 bytes from offset 12, the type and the 13 data bytes. The length
// is not checked: the input must hold at least these 33 bytes.
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    PutBigEndian32(png.data() + 16, width);
    PutBigEndian32(png.data() + 20, height);
    PutBigEndian32(png.data() + 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian) {
    // The header, one IFD entry (tag 0x0112, SHORT, one value, the value padded to 4 bytes), no next IFD.
    const uint8_t o = static_cast<uint8_t>(orientation);
    // A SHORT sits at the start of its 4-byte field in either byte order: 0, o, 0, 0 here and o,
    // 0, 0, 0 below. The block is 26 bytes long and has no "Exif" prefix, which PNG's eXIf chunk
    // does not use.
    if (bigEndian) return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0, 0, 0, 0, 0};
    return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, o, 0, 0, 0, 0, 0, 0, 0};
}

// --- Sets --------------------------------------------------------------------------------------

namespace {

// Three tables one after another: red rises, green falls and blue is scattered. With 16 entries,
// index 1 gives 4369, 61166 and 40503. At least two entries are needed, or the division is by
// zero.
std::vector<uint16_t> GrayRamp16(int entries) {
    std::vector<uint16_t> map(3 * static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        map[i] = static_cast<uint16_t>(65535 * i / (entries - 1));
        map[entries + i] = static_cast<uint16_t>(65535 - 65535 * i / (entries - 1));
        map[2 * entries + i] = static_cast<uint16_t>((i * 40503) % 65536);
    }
    return map;
}

TTiffOptions Tiff(int photometric, int compression = COMPRESSION_NONE) {
    TTiffOptions options;
    options.photometric = photometric;
    options.compression = compression;
    return options;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min(size, bytes.size())));
}

}  // namespace

std::vector<TRasterFile> MakeTiffSamples() {
    std::vector<TRasterFile> files;
    const TRasterPicture rgb = TestRaster(40, 30, 3, false);
    files.push_back({"tiff-rgb.tif", EncodeTiff(rgb, Tiff(PHOTOMETRIC_RGB))});
    files.push_back({"tiff-rgb-lzw.tif", EncodeTiff(rgb, Tiff(PHOTOMETRIC_RGB, COMPRESSION_LZW))});
    files.push_back({"tiff-rgb-deflate.tif", EncodeTiff(rgb, Tiff(PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE))});
    files.push_back({"tiff-rgb-packbits.tif", EncodeTiff(rgb, Tiff(PHOTOMETRIC_RGB, COMPRESSION_PACKBITS))});
    TTiffOptions tiled = Tiff(PHOTOMETRIC_RGB, COMPRESSION_LZW);
    // 16 divides neither 40 nor 30, so the right column and the bottom row of tiles are partly
    // padding.
    tiled.tileSide = 16;
    files.push_back({"tiff-tiled.tif", EncodeTiff(rgb, tiled)});
    TTiffOptions planar = Tiff(PHOTOMETRIC_RGB, COMPRESSION_LZW);
    planar.planar = true;
    files.push_back({"tiff-planar.tif", EncodeTiff(rgb, planar)});
    planar.tileSide = 16;
    files.push_back({"tiff-planar-tiled.tif", EncodeTiff(rgb, planar)});
    files.push_back({"tiff-rgb16.tif", EncodeTiff(TestRaster(40, 30, 3, false, 16), Tiff(PHOTOMETRIC_RGB, COMPRESSION_LZW))});
    TTiffOptions alpha = Tiff(PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE);
    // Says that the fourth sample is alpha not multiplied into the colours; without it a reader
    // knows only that there is one sample more than RGB needs.
    alpha.extraSamples = {EXTRASAMPLE_UNASSALPHA};
    files.push_back({"tiff-rgba.tif", EncodeTiff(TestRaster(40, 30, 3, true), alpha)});
    files.push_back({"tiff-gray.tif", EncodeTiff(TestRaster(40, 30, 1, false), Tiff(PHOTOMETRIC_MINISBLACK))});
    // Group 4 fax coding takes 1-bit samples only. Under MINISWHITE a 0 bit is white, so light
    // parts of TestRaster, whose bits are 1, show as black.
    files.push_back({"tiff-bilevel.tif", EncodeTiff(TestRaster(40, 30, 1, false, 1), Tiff(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4))});
    TTiffOptions palette = Tiff(PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS);
    // Four bits index 16 entries, and the map must match that count.
    palette.colorMap = GrayRamp16(16);
    files.push_back({"tiff-palette4.tif", EncodeTiff(TestRaster(40, 30, 1, false, 4), palette)});
    TTiffOptions cmyk = Tiff(PHOTOMETRIC_SEPARATED, COMPRESSION_LZW);
    cmyk.iccProfile = PressCmykProfile();
    files.push_back({"tiff-cmyk-profile.tif", EncodeTiff(TestRaster(40, 30, 4, false), cmyk)});
    TTiffOptions turned = Tiff(PHOTOMETRIC_RGB, COMPRESSION_LZW);
    // Orientation 6 has to be turned 90 degrees clockwise for display, so the 40 x 30 picture
    // shows as 30 x 40.
    turned.orientation = 6;
    turned.iccProfile = DisplayP3Profile();
    files.push_back({"tiff-turned-p3.tif", EncodeTiff(rgb, turned)});
    TTiffOptions jpeg = Tiff(PHOTOMETRIC_RGB);
    jpeg.ycbcr = true;
    // With chroma halved both ways JPEG codes blocks of 16 x 16 pixels; 48 x 32 is exactly 3 x 2
    // of them.
    files.push_back({"tiff-ycbcr-jpeg.tif", EncodeTiff(TestRaster(48, 32, 3, false), jpeg)});
    files.push_back({"tiff-two-pages.tif", EncodeTiff({rgb, TestRaster(20, 60, 1, false)}, Tiff(PHOTOMETRIC_RGB))});
    return files;
}

std::vector<TRasterFile> MakeDamagedTiffFiles() {
    std::vector<TRasterFile> files;
    const TRasterPicture rgb = TestRaster(64, 48, 3, false);
    TTiffOptions oneStrip = Tiff(PHOTOMETRIC_RGB, COMPRESSION_LZW);
    // 48 rows are the whole height, so there is a single strip. Its offset and byte count then
    // stand in the directory entries themselves, where WithTiffTag can overwrite them.
    oneStrip.rowsPerStrip = 48;
    const std::vector<uint8_t> lzw = EncodeTiff(rgb, oneStrip);
    // A cut at 4 ends before the directory offset, and one at 8 leaves the bare header. The last
    // two depend on the encoded size, so their file names can change with the libtiff in use.
    for (const size_t at : {size_t{4}, size_t{8}, size_t{100}, lzw.size() / 2, lzw.size() - 10})
        files.push_back({"tiff-cut-at-" + std::to_string(at) + ".tif", Cut(lzw, at)});
    files.push_back({"tiff-strip-past-the-end.tif", WithTiffTag(lzw, TIFFTAG_STRIPOFFSETS, static_cast<uint32_t>(lzw.size() + 1000))});
    files.push_back({"tiff-strip-bytes-past-the-end.tif", WithTiffTag(lzw, TIFFTAG_STRIPBYTECOUNTS, 1u << 30)});
    files.push_back({"tiff-100000x100000.tif",
                     WithTiffTag(WithTiffTag(lzw, TIFFTAG_IMAGEWIDTH, 100000), TIFFTAG_IMAGELENGTH, 100000)});
    // A strip of zeros, a few hundred bytes of Deflate, claiming a picture of 400 and then of 144
    // million pixels: the first is beyond the limit, the second runs out of data after 48 rows.
    TRasterPicture zeros = rgb;
    std::fill(zeros.data.begin(), zeros.data.end(), 0);
    TTiffOptions deflate = Tiff(PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE);
    deflate.rowsPerStrip = 48;
    const std::vector<uint8_t> bomb = EncodeTiff(zeros, deflate);
    files.push_back({"tiff-deflate-bomb-20000x20000.tif",
                     WithTiffTag(WithTiffTag(bomb, TIFFTAG_IMAGEWIDTH, 20000), TIFFTAG_IMAGELENGTH, 20000)});
    // The rows per strip are raised along with the height so that the single strip still claims
    // the whole picture; at 48 rows a strip, 12000 rows would call for 250 strips.
    files.push_back({"tiff-deflate-12000x12000-of-48-rows.tif",
                     WithTiffTag(WithTiffTag(WithTiffTag(bomb, TIFFTAG_IMAGEWIDTH, 12000), TIFFTAG_IMAGELENGTH, 12000),
                                 TIFFTAG_ROWSPERSTRIP, 12000)});
    std::vector<uint8_t> garbage = lzw;
    // Starts after the 8-byte header, so the directory offset survives. The file must be at least
    // 208 bytes long.
    std::fill(garbage.begin() + 8, garbage.begin() + 8 + 200, uint8_t{0xFF});
    files.push_back({"tiff-lzw-garbage.tif", garbage});
    TTiffOptions tiled = Tiff(PHOTOMETRIC_RGB, COMPRESSION_LZW);
    tiled.tileSide = 16;
    const std::vector<uint8_t> tiles = EncodeTiff(rgb, tiled);
    files.push_back({"tiff-tiles-cut.tif", Cut(tiles, tiles.size() * 3 / 4)});
    // Kinds of samples no photograph has.
    TRasterPicture floats = rgb;
    floats.bits = 32;
    // The data is resized along with the depth, since Block computes its offsets from bits: 64 *
    // 48 * 3 samples of 4 bytes are 36864 bytes.
    floats.data.assign(static_cast<size_t>(rgb.width) * rgb.height * 3 * 4, 0);
    TTiffOptions floating = Tiff(PHOTOMETRIC_RGB);
    floating.sampleFormat = SAMPLEFORMAT_IEEEFP;
    files.push_back({"tiff-float.tif", EncodeTiff(floats, floating)});
    files.push_back({"tiff-lab.tif", EncodeTiff(rgb, Tiff(PHOTOMETRIC_CIELAB))});
    TRasterPicture twelve = rgb;
    twelve.bits = 12;
    twelve.data.assign(static_cast<size_t>(rgb.width) * rgb.height * 3 * 12 / 8, 0x5A);
    files.push_back({"tiff-12-bit.tif", EncodeTiff(twelve, Tiff(PHOTOMETRIC_RGB))});
    return files;
}

std::vector<TRasterFile> MakePngSamples() {
    std::vector<TRasterFile> files;
    TPngOptions options;
    files.push_back({"png-rgb.png", EncodePng(TestRaster(40, 30, 3, false), options)});
    options.colourType = PNG_COLOR_TYPE_RGBA;
    files.push_back({"png-rgba16.png", EncodePng(TestRaster(40, 30, 3, true, 16), options)});
    // options still has the RGBA colour type from the step before, so this adds interlacing to it.
    options.interlaced = true;
    files.push_back({"png-rgba-interlaced.png", EncodePng(TestRaster(40, 30, 3, true), options)});
    TPngOptions gray;
    gray.colourType = PNG_COLOR_TYPE_GRAY;
    // At 2 bits this is the third of four levels, which TestRaster makes from 8-bit levels 128 to
    // 191.
    gray.transparentGray = 2;
    files.push_back({"png-gray2-trns.png", EncodePng(TestRaster(40, 30, 1, false, 2), gray)});
    gray.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Switched off again because PNG forbids tRNS in colour types that have an alpha channel.
    gray.transparentGray = -1;
    files.push_back({"png-gray-alpha.png", EncodePng(TestRaster(40, 30, 1, true), gray)});
    TPngOptions palette;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    for (int i = 0; i < 16; ++i) palette.palette.insert(palette.palette.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7)});
    // Three alphas for 16 colours: PNG treats palette entries beyond the tRNS list as opaque.
    palette.paletteAlpha = {0, 128, 255};
    files.push_back({"png-palette4-trns.png", EncodePng(TestRaster(40, 30, 1, false, 4), palette)});
    TPngOptions profiled;
    profiled.iccProfile = DisplayP3Profile();
    profiled.exif = ExifBlock(6, true);
    files.push_back({"png-p3-turned.png", EncodePng(TestRaster(40, 30, 3, false), profiled)});
    TPngOptions gamma;
    gamma.gamma = 100000;
    gamma.chromaticities = {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
    files.push_back({"png-gamma-chrm.png", EncodePng(TestRaster(40, 30, 3, false), gamma)});
    return files;
}

std::vector<TRasterFile> MakeDamagedPngFiles() {
    std::vector<TRasterFile> files;
    TPngOptions options;
    const std::vector<uint8_t> png = EncodePng(TestRaster(64, 48, 3, false), options);
    // The first IDAT begins after the signature (8) and IHDR (25).
    const size_t data = 33;
    // The cuts fall in the signature (7), between width and height in IHDR (20), inside the type
    // of the first IDAT (39) and in its data (133). Then come the middle and, 30 bytes from the
    // end, a place before the last IDAT's CRC and the 12 bytes of IEND.
    for (const size_t at : {size_t{7}, size_t{20}, size_t{data + 6}, size_t{data + 100}, png.size() / 2, png.size() - 30})
        files.push_back({"png-cut-at-" + std::to_string(at) + ".png", Cut(png, at)});
    std::vector<uint8_t> badCrc = png;
    // The CRC follows the 8 bytes of length and type and the data itself. XOR with a nonzero value
    // is sure to change the byte, whatever it was.
    badCrc[data + 8 + BigEndian32(png.data() + data)] ^= 0x55;
    files.push_back({"png-idat-crc.png", badCrc});
    std::vector<uint8_t> longChunk = png;
    // Still below PNG's limit of 2^31 - 1, so the length is legal in itself and wrong only against
    // the file's size.
    PutBigEndian32(longChunk.data() + data, 0x7FFF0000);
    files.push_back({"png-idat-past-the-end.png", longChunk});
    files.push_back({"png-100000x100000.png", WithPngSize(png, 100000, 100000)});
    TPngOptions gray;
    gray.colourType = PNG_COLOR_TYPE_GRAY;
    TRasterPicture zeros = TestRaster(64, 48, 1, false);
    std::fill(zeros.data.begin(), zeros.data.end(), 0);
    const std::vector<uint8_t> small = EncodePng(zeros, gray);
    // WithPngSize renews the IHDR CRC, so the false size passes the checksum and has to be caught
    // by its value or by the shortage of data.
    files.push_back({"png-zlib-bomb-20000x20000.png", WithPngSize(small, 20000, 20000)});
    files.push_back({"png-12000x12000-of-48-rows.png", WithPngSize(small, 12000, 12000)});
    std::vector<uint8_t> garbage = png;
    // Skips 8 bytes of length and type and the 2-byte zlib header, so the stream still opens as
    // zlib and breaks inside the Deflate data.
    std::fill(garbage.begin() + data + 10, garbage.begin() + data + 60, uint8_t{0xA5});
    // The CRC made right, so that it is the compressed data that is broken.
    const uint32_t length = BigEndian32(garbage.data() + data);
    PutBigEndian32(garbage.data() + data + 8 + length,
                   static_cast<uint32_t>(crc32(0, garbage.data() + data + 4, static_cast<uInt>(4 + length))));
    files.push_back({"png-zlib-garbage.png", garbage});
    std::vector<uint8_t> depth = png;
    depth[24] = 3;  // no PNG has 3-bit samples
    // The depth is part of IHDR, so its CRC is renewed over the same 17 bytes as in WithPngSize;
    // otherwise the checksum would fail before the depth was looked at.
    PutBigEndian32(depth.data() + 29, static_cast<uint32_t>(crc32(0, depth.data() + 12, 17)));
    files.push_back({"png-3-bit.png", depth});
    return files;
}

}  // namespace kzm::fixtures
