// Writes HEIF files made with libheif's encoders:
//   kzm-make-heif samples DIR          the small sample and damaged files of tools/HeifFixtures
//                                      (fuzz seeds; tests make their own)
//   kzm-make-heif encode IN.jpg OUT [--avif] [--quality N] [--fast] [--grid TILE]
//                                      a JPEG photograph, upright, as a HEIC (or AVIF) file (a
//                                      grid of TILE-pixel HEVC tiles with --grid), for
//                                      benchmarks and for looking at a copy beside its original
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "HeifFixtures.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "processing/JpegDecoder.h"
#include "processing/Orientation.h"

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

int Usage() {
    std::fprintf(stderr, "Usage: kzm-make-heif samples DIR\n"
                         "       kzm-make-heif encode IN.jpg OUT [--avif] [--quality N] [--fast] [--grid TILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "samples") {
            for (const auto& file : kzm::fixtures::MakeHeifSamples()) Write(args[1] + "/heif-" + file.name, file.bytes);
            for (const auto& file : kzm::fixtures::MakeDamagedHeifFiles()) Write(args[1] + "/heif-" + file.name, file.bytes);
            return 0;
        }
        if (args.size() >= 3 && args[0] == "encode") {
            kzm::fixtures::THeifOptions options;
            int gridTile = 0;
            for (size_t i = 3; i < args.size(); ++i) {
                if (args[i] == "--avif") options.av1 = true;
                else if (args[i] == "--fast") options.fast = true;
                else if (args[i] == "--quality" && i + 1 < args.size()) options.quality = std::atoi(args[++i].c_str());
                else if (args[i] == "--grid" && i + 1 < args.size()) gridTile = std::atoi(args[++i].c_str());
                else return Usage();
            }
            // The photograph upright, a gray one in its gray colours.
            kzm::TBitmap picture;
            {
                kzm::TFileStream file(args[1], kzm::TFileMode::OpenReadShareDenyWrite);
                kzm::TBitmapSink sink(picture);
                kzm::DecodeJpeg(file, file.Size(), kzm::TDecodeSettings{}, sink);
                kzm::OrientBitmap(picture, sink.Orientation());
            }
            picture.SetPixelFormat(kzm::TPixelFormat::pf24bit);
            std::vector<uint8_t> rgb;
            rgb.reserve(static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height()) * 3);
            for (int y = 0; y < picture.Height(); ++y) {
                const uint8_t* row = picture.ScanLine(y);
                for (int x = 0; x < picture.Width(); ++x) {
                    rgb.push_back(row[x * 3 + 2]);
                    rgb.push_back(row[x * 3 + 1]);
                    rgb.push_back(row[x * 3]);
                }
            }
            Write(args[2], gridTile > 0 ? kzm::fixtures::EncodeHeifGrid(rgb, picture.Width(), picture.Height(), gridTile, options)
                                        : kzm::fixtures::EncodeHeif(rgb, picture.Width(), picture.Height(), false, options));
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kzm-make-heif: %s\n", error.what());
        return 1;
    }
    return Usage();
}
