/*
 * Builds small valid JPEG files in memory and turns them into damaged or extreme ones by editing
 * bytes, pairing each result with the outcome expected of it. The sound files come from the
 * project's own encoder or straight from libjpeg. The editing helpers find their place by walking
 * the marker segments, take a file by value or const reference and return a changed copy, so one
 * base file can feed many rows. Positions found in a file hold only for that file or a copy
 * changed without moving bytes: an insertion or removal ahead of them makes them stale.
 */
#include "robustness/BrokenFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

#include "support/TestSupport.h"

namespace kzm::test {
namespace {

// The largest size_t, which no real offset can reach, stands for "not found". Arithmetic on it
// wraps round: npos + 4 is 3, which looks like an ordinary index.
constexpr size_t npos = static_cast<size_t>(-1);

// A libjpeg compression object writing into a buffer that libjpeg allocates; both are released
// with this holder. The standard error manager is good enough here: every input is generated.
class LibjpegEncoder {
public:
    LibjpegEncoder() {
        // The error manager must be in place before jpeg_create_compress, which already reports
        // its errors through it. The standard one ends the process on a fatal error instead of
        // returning or throwing.
        cinfo_.err = jpeg_std_error(&error_);
        jpeg_create_compress(&cinfo_);
        // libjpeg keeps the addresses of buffer_ and size_, not their values, and allocates the
        // memory itself because buffer_ starts as null.
        jpeg_mem_dest(&cinfo_, &buffer_, &size_);
    }
    ~LibjpegEncoder() {
        jpeg_destroy_compress(&cinfo_);
        // Destroying the compressor does not release the output memory, which belongs to the
        // caller of jpeg_mem_dest and comes from malloc, hence free and not delete.
        std::free(buffer_);
    }
    // A copy would free the same buffer twice, and its compressor would still point at the members
    // of the first object.
    LibjpegEncoder(const LibjpegEncoder&) = delete;
    LibjpegEncoder& operator=(const LibjpegEncoder&) = delete;
    jpeg_compress_struct& Info() { return cinfo_; }
    // Valid only after jpeg_finish_compress, which is when libjpeg stores the final buffer address
    // and length in the two members.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(buffer_, buffer_ + size_); }

private:
    jpeg_error_mgr error_{};
    jpeg_compress_struct cinfo_{};
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
};

// JPEG header numbers are stored high byte first: 440 (0x01B8) becomes 0x01, 0xB8. A position
// outside the file throws std::out_of_range.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<uint8_t>(value & 0xFF);
}

// A size beyond the end gives the whole file, so the subtraction-free callers need no check of
// their own.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min(size, bytes.size())));
}

// The mask is XORed in, so the result depends on the byte already there: mask 0x08 turns a 0xC0
// marker code into 0xC8, and mask 0x01 turns a precision of 8 into 9.
std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, size_t at, uint8_t mask) {
    bytes.at(at) ^= mask;
    return bytes;
}

// The file without the segment at `at` (marker and body).
std::vector<uint8_t> WithoutSegment(std::vector<uint8_t> bytes, size_t at) {
    // The length field counts its own two bytes but not the two marker bytes, hence the extra 2 in
    // the erase: a stored length of 67 removes 69 bytes.
    const size_t length = (static_cast<size_t>(bytes.at(at + 2)) << 8) | bytes.at(at + 3);
    bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + 2 + length));
    return bytes;
}

std::vector<uint8_t> WithoutAllSegments(std::vector<uint8_t> bytes, uint8_t marker) {
    // The search starts again from the top after each removal, because erasing shifts everything
    // behind it. It ends since each pass takes one match away; segments after the first scan
    // header are not reached.
    for (size_t at = FindSegment(bytes, marker); at != npos; at = FindSegment(bytes, marker))
        bytes = WithoutSegment(std::move(bytes), at);
    return bytes;
}

// Inserts raw bytes just after the start-of-image marker.
std::vector<uint8_t> InsertedAfterSoi(std::vector<uint8_t> bytes, const std::vector<uint8_t>& insert) {
    // The file needs at least its two start bytes; when it has just those, the insert becomes the
    // rest of the file.
    bytes.insert(bytes.begin() + 2, insert.begin(), insert.end());
    return bytes;
}

// An APP1 Exif segment around a little-endian TIFF body.
std::vector<uint8_t> ExifSegment(const std::vector<uint8_t>& tiff) {
    const uint8_t head[] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    std::vector<uint8_t> segment(sizeof head + tiff.size());
    std::copy(std::begin(head), std::end(head), segment.begin());
    std::copy(tiff.begin(), tiff.end(), segment.begin() + sizeof head);
    // The two zeros after the marker are filled in once the total is known. An 8-byte TIFF body
    // makes 18 bytes in all and a stored length of 16. The field is 16 bits wide, so the segment
    // must not exceed 65537 bytes.
    PutU16(segment, 2, static_cast<uint16_t>(segment.size() - 2));
    return segment;
}

// Flips one bit in each of `count` bytes spread evenly over the first scan's entropy-coded data
// (up to the first marker that is not a restart marker).
std::vector<uint8_t> WithEntropyDamage(std::vector<uint8_t> bytes, int count) {
    const size_t start = FirstScanData(bytes);
    size_t end = start;
    // A 0xFF followed by 0x00 is a data byte, and 0xD0 to 0xD7 are restart markers, so both are
    // walked over. In a progressive file the stop is at the marker segment that follows the first
    // scan, so later scans stay intact.
    while (end + 1 < bytes.size() &&
           !(bytes[end] == 0xFF && bytes[end + 1] != 0x00 && (bytes[end + 1] < 0xD0 || bytes[end + 1] > 0xD7)))
        ++end;
    for (int i = 1; i <= count; ++i) {
        // Dividing by count + 1 keeps clear of both ends: 2500 bytes and a count of 24 give
        // offsets 100, 200, up to 2400. The data must be longer than count, or positions repeat
        // and a second flip undoes the first. Skipped positions are not replaced, so fewer than
        // count bytes may change.
        const size_t at = start + (end - start) * static_cast<size_t>(i) / static_cast<size_t>(count + 1);
        // Never make or break a marker: leave 0xFF bytes and their neighbours alone.
        if (bytes[at] == 0xFF || bytes[at - 1] == 0xFF || (bytes[at] ^ 0x10) == 0xFF) continue;
        // Bit 0x10 turns 0xEF into 0xFF, which is why the check above also looks at the result of
        // the flip.
        bytes[at] ^= 0x10;
    }
    return bytes;
}

std::vector<uint8_t> TestJpeg(int width, int height) { return EncodeJpeg(MakeTestPicture(width, height), 90); }

}  // namespace

// The order of the libjpeg calls matters: the input colour space has to be known before the
// defaults are chosen, the defaults overwrite earlier settings, and the progression script is
// built from the final components. The same options give the same picture, as nothing here is
// random.
std::vector<uint8_t> EncodeWithLibjpeg(const TLibjpegOptions& options) {
    LibjpegEncoder encoder;
    jpeg_compress_struct& cinfo = encoder.Info();
    cinfo.image_width = static_cast<JDIMENSION>(options.width);
    cinfo.image_height = static_cast<JDIMENSION>(options.height);
    switch (options.colour) {
        case TJpegColour::Gray:
            cinfo.input_components = 1;
            cinfo.in_color_space = JCS_GRAYSCALE;
            break;
        case TJpegColour::YCbCr:
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            break;
        case TJpegColour::Cmyk:
        case TJpegColour::Ycck:
            cinfo.input_components = 4;
            cinfo.in_color_space = JCS_CMYK;
            break;
        case TJpegColour::TwoComponents:
            cinfo.input_components = 2;
            // An unknown colour space makes libjpeg store the samples without conversion, the way
            // to get a file with two components.
            cinfo.in_color_space = JCS_UNKNOWN;
            break;
    }
    jpeg_set_defaults(&cinfo);
    // Defaults for CMYK input would store CMYK. Choosing YCCK resets the component settings and
    // the Adobe marker flag, so it has to come before both are adjusted.
    if (options.colour == TJpegColour::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (options.colour == TJpegColour::Cmyk || options.colour == TJpegColour::Ycck)
        cinfo.write_Adobe_marker = options.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.colour == TJpegColour::YCbCr) {
        // Only the luma's factors change; the chroma components keep the 1 x 1 that the defaults
        // gave them.
        cinfo.comp_info[0].h_samp_factor = options.lumaSampling[0];
        cinfo.comp_info[0].v_samp_factor = options.lumaSampling[1];
    }
    if (options.progressive) jpeg_simple_progression(&cinfo);
    // Set after the defaults, which put the interval back to 0.
    cinfo.restart_interval = static_cast<unsigned>(options.restartInterval);
    jpeg_start_compress(&cinfo, TRUE);

    const int components = cinfo.input_components;
    std::vector<JSAMPLE> row(static_cast<size_t>(options.width * components));
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own. All rows
    // must be written before jpeg_finish_compress, which treats missing rows as an error.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < options.width; ++x) {
            for (int c = 0; c < components; ++c) {
                // A slanted ramp with a different slope for each component, wrapping at 256: for
                // component 0 at x = 40, y = 40 it is 120 + 200 = 320, stored as 64.
                const auto varying = static_cast<JSAMPLE>((x * (3 + c) + y * (5 - c) + 40 * c) & 0xFF);
                row[static_cast<size_t>(x * components + c)] =
                    components == 4 && !options.varyInks ? options.inks[c] : varying;
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    return encoder.Bytes();
}

// The offset returned is that of the marker's 0xFF byte, so the length is at +2 and the body at
// +4.
size_t FindSegment(const std::vector<uint8_t>& jpeg, uint8_t marker) {
    size_t at = 2;
    // Four bytes must remain, since the marker and its length are both read. A byte other than
    // 0xFF where a marker should be ends the walk as not found.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t code = jpeg[at + 1];
        // The match is tested before the stop at the scan header, which is what lets a caller
        // search for 0xDA itself.
        if (code == marker) return at;
        if (code == 0xDA || code == 0xD9) return npos;  // scan data or end: no more header segments
        at += 2 + ((static_cast<size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    }
    return npos;
}

// A scan header for three components has a stored length of 12, so its data begins 14 bytes after
// the marker. Throwing instead of returning npos lets callers use the result directly.
size_t FirstScanData(const std::vector<uint8_t>& jpeg) {
    const size_t sos = FindSegment(jpeg, 0xDA);
    if (sos == npos) throw std::runtime_error("no scan in generated JPEG");
    return sos + 2 + ((static_cast<size_t>(jpeg[sos + 2]) << 8) | jpeg[sos + 3]);
}

// Only the header changes; the scan data still belongs to the small picture. Baseline (0xC0) and
// progressive (0xC2) frames are handled, others throw. In the frame header the height comes before
// the width, after the length and the precision byte.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    size_t sof = FindSegment(jpeg, 0xC0);
    if (sof == npos) sof = FindSegment(jpeg, 0xC2);
    if (sof == npos) throw std::runtime_error("no frame header in generated JPEG");
    PutU16(jpeg, sof + 5, height);
    PutU16(jpeg, sof + 7, width);
    return jpeg;
}

std::vector<uint8_t> WithExtraScans(const std::vector<uint8_t>& progressive, int extraScans) {
    const size_t sof = FindSegment(progressive, 0xC2);
    if (sof == npos) throw std::runtime_error("not a progressive JPEG");
    const uint8_t components = progressive.at(sof + 9);
    // A DC refinement scan over every component (Ss = Se = 0, Ah = 1, Al = 0) with no data: the
    // decoder warns about the bogus progression and the missing data and goes on, but still
    // walks every block of the picture once per scan.
    std::vector<uint8_t> scan = {0xFF, 0xDA, 0, static_cast<uint8_t>(6 + 2 * components), components};
    for (uint8_t c = 0; c < components; ++c) {
        // Each component takes three bytes in the frame header (id, sampling, quantisation table),
        // hence the step of 3. The ids are copied because a scan may only name components the
        // frame declares.
        scan.push_back(progressive.at(sof + 10 + 3 * c));  // the component's id
        scan.push_back(0x00);
    }
    scan.insert(scan.end(), {0x00, 0x00, 0x10});
    // The input must end with its end marker: the last two bytes are dropped unseen and written
    // again after the added scans.
    std::vector<uint8_t> bytes(progressive.begin(), progressive.end() - 2);  // without the end marker
    bytes.reserve(bytes.size() + scan.size() * static_cast<size_t>(extraScans) + 2);
    for (int i = 0; i < extraScans; ++i) bytes.insert(bytes.end(), scan.begin(), scan.end());
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

// Names must be unique and hold only letters, digits and hyphens: the test suite turns hyphens
// into underscores and uses the rest as test names.
std::vector<TBrokenFixture> MakeBrokenFixtures() {
    using E = TExpected;
    const std::vector<uint8_t> baseline = TestJpeg(48, 440);
    // libjpeg's simple progression gives a YCbCr picture ten scans, so the row with 100 scans adds
    // 90.
    const std::vector<uint8_t> progressive = EncodeWithLibjpeg({.progressive = true});
    const std::vector<uint8_t> tiny = TestJpeg(8, 8);
    // These offsets are taken from baseline and used only on it, which must have all four segments
    // ahead of its scan data.
    const size_t sof = FindSegment(baseline, 0xC0);
    const size_t dqt = FindSegment(baseline, 0xDB);
    const size_t dht = FindSegment(baseline, 0xC4);
    const size_t sos = FindSegment(baseline, 0xDA);
    const size_t data = FirstScanData(baseline);
    // Leaves out the two-byte end marker, so the quarter and half cuts are fractions of the
    // picture data alone.
    const size_t dataSize = baseline.size() - 2 - data;

    std::vector<TBrokenFixture> fixtures = {
        // Sound files around the damaged ones, so the table shows both sides of each line.
        {"valid-baseline", baseline, E::Resized},
        {"valid-progressive", progressive, E::Resized},
        {"valid-gray", EncodeWithLibjpeg({.colour = TJpegColour::Gray}), E::Resized},
        {"valid-400-high", TestJpeg(48, 400), E::NotTaller},
        {"valid-restart-markers", EncodeWithLibjpeg({.restartInterval = 2}), E::Resized},

        // Cut short: inside the header nothing can be done; once the picture data has begun,
        // the rest is filled in and the file ends as if it were complete.
        {"empty", {}, E::FailsToDecode},
        {"truncated-1-byte", Cut(baseline, 1), E::RefusedAtHeader},
        {"truncated-in-quantisation-table", Cut(baseline, dqt + 20), E::RefusedAtHeader},
        {"truncated-in-frame-header", Cut(baseline, sof + 8), E::RefusedAtHeader},
        {"truncated-after-scan-header", Cut(baseline, data), E::Resized},
        {"truncated-at-quarter-of-data", Cut(baseline, data + dataSize / 4), E::Resized},
        {"truncated-at-half-of-data", Cut(baseline, data + dataSize / 2), E::Resized},
        {"truncated-before-end-marker", Cut(baseline, baseline.size() - 2), E::Resized},
        {"truncated-progressive-after-first-scans", Cut(progressive, progressive.size() / 3), E::Resized},

        // Single flipped bits in the header.
        {"flipped-start-marker", Flipped(baseline, 1, 0x01), E::RefusedAtHeader},
        {"flipped-precision-9-bit", Flipped(baseline, sof + 4, 0x01), E::RefusedAtHeader},
        {"flipped-component-count", Flipped(baseline, sof + 9, 0x01), E::RefusedAtHeader},
        {"flipped-quantisation-table-number", Flipped(baseline, dqt + 4, 0x04), E::RefusedAtHeader},
        {"flipped-huffman-table-number", Flipped(baseline, dht + 4, 0x04), E::RefusedAtHeader},
        {"flipped-scan-component-id", Flipped(baseline, sos + 5, 0x04), E::RefusedAtHeader},
        {"zeroed-height", WithClaimedSize(baseline, 48, 0), E::RefusedAtHeader},
        {"zeroed-width", WithClaimedSize(baseline, 0, 440), E::RefusedAtHeader},
        // Flipped bits in the picture data: the library works around them.
        {"flipped-entropy-bits", WithEntropyDamage(baseline, 24), E::Resized},
        {"flipped-entropy-bits-progressive", WithEntropyDamage(progressive, 24), E::Resized},
        {"flipped-entropy-bits-restart-markers", WithEntropyDamage(EncodeWithLibjpeg({.restartInterval = 2}), 24),
         E::Resized},

        // Wrong or missing markers.
        {"wrong-marker-png-signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D}, E::RefusedAtHeader},
        {"wrong-marker-start-then-end", {0xFF, 0xD8, 0xFF, 0xD9}, E::RefusedAtHeader},
        {"wrong-marker-garbage-after-start", InsertedAfterSoi(Cut(baseline, 2), std::vector<uint8_t>(1000, 0x00)),
         E::RefusedAtHeader},
        {"wrong-marker-segment-length-1", [&] {
             auto bytes = baseline;
             PutU16(bytes, dqt + 2, 1);  // a quantisation table segment shorter than its own length field
             return bytes;
         }(), E::RefusedAtHeader},
        {"wrong-marker-reserved-frame-type", Flipped(baseline, sof + 1, 0x08), E::RefusedAtHeader},
        {"missing-huffman-tables", WithoutAllSegments(baseline, 0xC4), E::Resized},  // standard tables apply
        {"missing-quantisation-tables", WithoutAllSegments(baseline, 0xDB), E::FailsToDecode},
        {"trailing-garbage", [&] {
             auto bytes = baseline;
             // The filler has no 0xFF byte, so it cannot be taken for another marker.
             bytes.insert(bytes.end(), 5000, 0xA5);
             return bytes;
         }(), E::Resized},
        {"many-comment-segments", [&] {
             std::vector<uint8_t> comments;
             // A stored length of 2 is an empty comment, four bytes in the file, so the header
             // grows by 80,000 bytes that carry nothing.
             for (int i = 0; i < 20000; ++i) comments.insert(comments.end(), {0xFF, 0xFE, 0x00, 0x02});
             return InsertedAfterSoi(baseline, comments);
         }(), E::Resized},
        {"damaged-exif-offset", InsertedAfterSoi(baseline, ExifSegment({'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF})),
         E::Resized},
        {"damaged-exif-entry-count", InsertedAfterSoi(baseline, ExifSegment({'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF})),
         E::Resized},

        // Claimed sizes far beyond any photograph, in files of a few hundred bytes.
        {"huge-49157x27397", WithClaimedSize(tiny, 49157, 27397), E::RefusedAtHeader},
        {"huge-65535x65535", WithClaimedSize(tiny, 65535, 65535), E::RefusedAtHeader},
        {"huge-just-over-limit-20000x15001", WithClaimedSize(tiny, 20000, 15001), E::RefusedAtHeader},

        // Many scans: up to the limit they decode, beyond it the file is refused.
        {"scans-100", WithExtraScans(progressive, 100 - 10), E::Resized},
        {"scan-bomb-5000-scans", WithExtraScans(WithClaimedSize(EncodeWithLibjpeg({.width = 16, .height = 16,
                                                                                     .progressive = true}),
                                                                  1024, 1024),
                                                 5000),
         E::FailsToDecode},

        // Processes this 8-bit library does not decode.
        {"12-bit-extended", [&] {
             auto bytes = Flipped(baseline, sof + 1, 0x01);  // SOF0 -> SOF1, extended sequential
             // The frame type and the precision change together, because a baseline frame allows
             // only 8 bits while an extended one also allows 12.
             bytes.at(sof + 4) = 12;
             return bytes;
         }(), E::RefusedAtHeader},
        {"lossless", Flipped(baseline, sof + 1, 0x03), E::RefusedAtHeader},  // SOF0 -> SOF3

        // Four-component files become colour pictures; two components are refused.
        {"cmyk-with-adobe-marker", EncodeWithLibjpeg({.colour = TJpegColour::Cmyk, .inks = {0, 255, 255, 255}}),
         E::Resized},
        {"cmyk-without-adobe-marker",
         EncodeWithLibjpeg({.colour = TJpegColour::Cmyk, .adobeMarker = false, .inks = {255, 0, 0, 0}}), E::Resized},
        {"ycck-with-adobe-marker", EncodeWithLibjpeg({.colour = TJpegColour::Ycck, .inks = {0, 255, 255, 255}}),
         E::Resized},
        {"two-components", EncodeWithLibjpeg({.colour = TJpegColour::TwoComponents}), E::FailsToDecode},
    };
    return fixtures;
}

// The scan bomb adds 20000 headers of 14 bytes, about 280 KB, yet each asks for a walk over 4096 x
// 4096 pixels. The last file claims exactly 300,000,000 pixels and is expected to be accepted, so
// running it costs the work of a full-size picture.
std::vector<TBrokenFixture> MakeBombFixtures() {
    const std::vector<uint8_t> tiny = TestJpeg(8, 8);
    const std::vector<uint8_t> tinyProgressive = EncodeWithLibjpeg({.width = 16, .height = 16, .progressive = true});
    return {
        {"bomb-49157x27397", WithClaimedSize(tiny, 49157, 27397), TExpected::RefusedAtHeader},
        {"bomb-20000-scans-4096x4096", WithExtraScans(WithClaimedSize(tinyProgressive, 4096, 4096), 20000),
         TExpected::FailsToDecode},
        {"bomb-inside-limit-20000x15000", WithClaimedSize(tiny, 20000, 15000), TExpected::Resized},
    };
}

}  // namespace kzm::test
