// In-process micro-benchmarks of the steps of one resize job, per photograph:
//   Decode        TJPEGImage decoding bytes it holds into a picture (the first CopyToBitmap)
//   DecodeBlocks  the same decoding with the memory source handing libjpeg 4096-byte blocks
//                 (/4096), 64 KB blocks as the job reads files (/65536) or the whole buffer at
//                 once (/0)
//   Orient        turning the decoded picture upright (EXIF orientation 6: a 90-degree turn)
//   DecodeRows    decoding row by row into a sink that drops the rows: every pixel converted by
//                 libjpeg, no full-size picture
//   DecodeResample  decoding and resampling as the job does them: rows to the row-stream
//                 resampler, and only the pixels it reads converted (for YCbCr photographs)
//   Resample      ResampleBitmap to 400 pixels high
//   ResampleCold  the same with the source out of the caches, as after decoding
//   StreamResample  the job's resampler, TRowStreamResampler, taking every row of a decoded
//                 picture in turn (rows out of the caches: in the job they were just decoded),
//                 into a fresh destination
//   StreamResampleReused  the same into one destination used again: its arithmetic alone
//   Encode        the 400-pixel picture to JPEG bytes at quality 100
//   WholeJob      ResizePhotograph on a file: read, decode, orient, resample, encode, write;
//                 /display-p3: the same photograph with a Display P3 profile embedded, so the
//                 reduced picture is converted to sRGB (the decision is made in the first
//                 iteration and kept, as in a run); on a synthetic 12 MP CMYK print file (YCCK,
//                 Adobe marker) without a profile and with a press profile (/press-cmyk)
//   ColourDecision  LittleCMS's decision on a profile, as for the first photograph of a run that
//                 carries it: read, transform made, and for RGB the sRGB test
//   ColourConversion  the conversion of a 12 MP photograph's reduced picture (533 x 400) to sRGB;
//                 /sampled for CMYK: of the pixels the resampler reads (what converting before
//                 resampling would cost)
// Photographs: see BenchPhotos.h (KZM_BENCH_PHOTOS).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchPhotos.h"
#include "IccFixtures.h"
#include "SyntheticPhoto.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/ReplacingFileStream.h"
#include "platform/Streams.h"
#include "processing/ColourProfile.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegImage.h"
#include "processing/JpegLibrary.h"
#include "processing/Orientation.h"
#include "processing/RawYccRows.h"
#include "processing/Reducer.h"
#include "processing/Resampler.h"
#include "processing/ResizeJob.h"

namespace {

using kzm::bench::BenchPhoto;

kzm::TBitmap Decode(const BenchPhoto& photo) {
    kzm::TMemoryStream stream;
    stream.WriteBuffer(photo.bytes.data(), photo.bytes.size());
    stream.SetPosition(0);
    kzm::TJPEGImage jpeg;
    jpeg.ReadFromStream(stream);
    kzm::TBitmap picture;
    jpeg.CopyToBitmap(picture);
    return picture;
}

kzm::TBitmap Reduce(kzm::TBitmap& source) {
    kzm::TBitmap reduced;
    reduced.SetHeight(kzm::kTargetHeight);
    reduced.SetWidth(kzm::ReducedWidth(kzm::kTargetHeight, source.Width(), source.Height()));
    kzm::ResampleBitmap(source, reduced);
    return reduced;
}

void SetPixelCounters(benchmark::State& state, const kzm::TBitmap& picture) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(picture.Width()) * picture.Height() / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// Times the decoding alone (CopyToBitmap's first request): the bytes are taken and the header read
// with the clock stopped, and the picture is let go with it stopped too.
void BM_Decode(benchmark::State& state, const BenchPhoto* photo) {
    for (auto _ : state) {
        state.PauseTiming();
        kzm::TMemoryStream stream;
        stream.WriteBuffer(photo->bytes.data(), photo->bytes.size());
        stream.SetPosition(0);
        auto jpeg = std::make_unique<kzm::TJPEGImage>();
        jpeg->ReadFromStream(stream);
        kzm::TBitmap picture;
        state.ResumeTiming();
        jpeg->CopyToBitmap(picture);
        benchmark::DoNotOptimize(picture.ScanLine(0));
        state.PauseTiming();
        jpeg.reset();
        picture = kzm::TBitmap();
        state.ResumeTiming();
    }
    SetPixelCounters(state, Decode(*photo));
}

// Decoding into a sink that drops every row: the decoder's share of the job.
class DroppingSink : public kzm::TPictureSink {
public:
    kzm::TRowRequest Begin(const kzm::TPictureHeader& picture) override {
        row_.resize(static_cast<size_t>(picture.width) * 3);
        return {};
    }
    uint8_t* RowTarget(int) noexcept override { return row_.data(); }
    bool RowDone(int) noexcept override {
        benchmark::DoNotOptimize(row_.data());
        return true;
    }

private:
    std::vector<uint8_t> row_;
};

// The job's reduction without the rest of the job: each decoded row to the reducer, which names the
// pixels it reads, so that the decoder makes only those.
class ResamplingSink : public kzm::TPictureSink {
public:
    kzm::TRowRequest Begin(const kzm::TPictureHeader& picture) override {
        reducer_.emplace(picture, kzm::kTargetHeight, kzm::TRowFormat::Bgr, false);
        return reducer_->Request();
    }
    uint8_t* RowTarget(int) noexcept override { return reducer_->RowTarget(); }
    bool RowDone(int) noexcept override {
        reducer_->RowDone();
        return true;
    }

private:
    std::optional<kzm::TReducer> reducer_;
};

template <class Sink>
void BM_DecodeInto(benchmark::State& state, const BenchPhoto* photo, std::optional<kzm::TYccConversion> conversion) {
    kzm::TMemoryStream stream;
    stream.WriteBuffer(photo->bytes.data(), photo->bytes.size());
    kzm::SetYccConversion(conversion);
    for (auto _ : state) {
        Sink sink;
        stream.SetPosition(0);
        kzm::DecodeJpeg(stream, stream.Size(), kzm::TDecodeSettings{}, sink);
    }
    kzm::SetYccConversion(std::nullopt);
}

void BM_Orient(benchmark::State& state, const BenchPhoto* photo) {
    const kzm::TBitmap decoded = Decode(*photo);
    for (auto _ : state) {
        kzm::TBitmap picture = decoded;  // shares the pixels; turning makes a new picture
        kzm::OrientBitmap(picture, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(picture.ScanLine(0));
    }
    SetPixelCounters(state, decoded);
}

void BM_Resample(benchmark::State& state, const BenchPhoto* photo) {
    kzm::TBitmap decoded = Decode(*photo);
    for (auto _ : state) {
        kzm::TBitmap reduced = Reduce(decoded);
        benchmark::DoNotOptimize(reduced.ScanLine(0));
    }
    SetPixelCounters(state, decoded);
}

// The same with the source's rows out of the caches, as they are in the job, where decoding has
// streamed tens of megabytes through since the first rows were written.
void BM_ResampleCold(benchmark::State& state, const BenchPhoto* photo) {
    kzm::TBitmap decoded = Decode(*photo);
    std::vector<uint8_t> evict(size_t{96} << 20, 1);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < evict.size(); i += 64) evict[i] = static_cast<uint8_t>(evict[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        kzm::TBitmap reduced = Reduce(decoded);
        benchmark::DoNotOptimize(reduced.ScanLine(0));
    }
    SetPixelCounters(state, decoded);
}

// The job's resampler taking every row of a decoded picture. Its destination is fresh memory in
// every iteration, as in the job (where it is fresh once per photograph), or, for the resampler's
// arithmetic alone, the same destination again.
void BM_StreamResample(benchmark::State& state, const BenchPhoto* photo, bool freshDestination) {
    const kzm::TBitmap decoded = Decode(*photo);
    const auto sized = [&] {
        kzm::TBitmap reduced;
        reduced.SetHeight(kzm::kTargetHeight);
        reduced.SetWidth(kzm::ReducedWidth(kzm::kTargetHeight, decoded.Width(), decoded.Height()));
        return reduced;
    };
    kzm::TBitmap reused = sized();
    for (auto _ : state) {
        kzm::TBitmap fresh = freshDestination ? sized() : kzm::TBitmap();
        kzm::TBitmap& reduced = freshDestination ? fresh : reused;
        kzm::TRowStreamResampler resampler(decoded.Width(), decoded.Height(), 1, reduced);
        for (int y = 0; y < decoded.Height(); ++y) resampler.TakeRow(decoded.ScanLine(y));
        benchmark::DoNotOptimize(reduced.ScanLine(0));
    }
    SetPixelCounters(state, decoded);
}

void BM_Encode(benchmark::State& state, const BenchPhoto* photo) {
    kzm::TBitmap decoded = Decode(*photo);
    const kzm::TBitmap reduced = Reduce(decoded);
    decoded = kzm::TBitmap();
    for (auto _ : state) {
        kzm::TJPEGImage jpeg;
        jpeg.CopyFromBitmap(reduced);
        jpeg.SetQuality(100);
        kzm::TMemoryStream out;
        jpeg.WriteToStream(out);
        benchmark::DoNotOptimize(out.Memory());
    }
    SetPixelCounters(state, reduced);
}

// A private folder for the job's files, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kzm-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void BM_WholeJob(benchmark::State& state, const BenchPhoto* photo) {
    ScratchFolder folder;
    const std::string path = folder.File("photo.jpg");
    {
        kzm::TReplacingFileStream file(path);
        file.WriteBuffer(photo->bytes.data(), photo->bytes.size());
        file.Commit();
    }
    for (auto _ : state) {
        const kzm::TResizeResult result = kzm::ResizePhotograph(path, kzm::kTargetHeight);
        if (result.outcome != kzm::TResizeOutcome::Written) state.SkipWithError("the job wrote nothing");
    }
}

// A synthetic 12 MP print file, converted to sRGB by plain inversion without a profile.
const BenchPhoto& CmykPhoto() {
    static const BenchPhoto photo{"synthetic-4000x3000-ycck", kzm::bench::EncodeSyntheticPhoto(4000, 3000, 92, "ycck", 1)};
    return photo;
}

BenchPhoto WithProfile(const BenchPhoto& photo, const std::vector<uint8_t>& profile, const std::string& name) {
    return {photo.name + "/" + name, kzm::fixtures::WithIccProfile(photo.bytes, profile)};
}

void BM_ColourDecision(benchmark::State& state, const std::vector<uint8_t>* profile, kzm::TProfiledPixels pixels) {
    for (auto _ : state) {
        const auto conversion = kzm::DecideColourConversion(*profile, pixels);
        if (!conversion) state.SkipWithError("the profile converts nothing");
        benchmark::DoNotOptimize(conversion.get());
    }
}

// Converting `count` pixels of the profile's layout (the pixels' values vary, as in a picture).
void BM_ColourConversion(benchmark::State& state, const std::vector<uint8_t>* profile, kzm::TProfiledPixels pixels,
                         size_t count) {
    const auto conversion = kzm::DecideColourConversion(*profile, pixels);
    if (!conversion) {
        state.SkipWithError("the profile converts nothing");
        return;
    }
    std::vector<uint8_t> in(count * (pixels == kzm::TProfiledPixels::Bgr ? 3 : 4)), out(count * 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    for (auto _ : state) {
        conversion->ToSrgb(in.data(), out.data(), count);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["pixels"] = static_cast<double>(count);
}

// How many pixels the resampler reads of a 4000 x 3000 picture reduced to 400 pixels high.
size_t SampledPixels() {
    kzm::TBitmap reduced;
    reduced.SetHeight(kzm::kTargetHeight);
    reduced.SetWidth(kzm::ReducedWidth(kzm::kTargetHeight, 4000, 3000));
    const kzm::TRowStreamResampler resampler(4000, 3000, 1, reduced);
    size_t rows = 0;
    for (const bool sampled : resampler.SampledRows()) rows += sampled ? 1 : 0;
    return rows * resampler.SampledColumns().size();
}

// Saving the copy as the job does: a new file beside the name, written, flushed to the disk and
// renamed over the copy of the iteration before.
void BM_Save(benchmark::State& state, const BenchPhoto* photo) {
    kzm::TBitmap decoded = Decode(*photo);
    kzm::TJPEGImage jpeg;
    jpeg.CopyFromBitmap(Reduce(decoded));
    jpeg.SetQuality(100);
    kzm::TMemoryStream copy;
    jpeg.WriteToStream(copy);
    ScratchFolder folder;
    const std::string path = folder.File("photo_kzm.jpg");
    for (auto _ : state) {
        kzm::TReplacingFileStream file(path);
        file.WriteBuffer(copy.Memory(), static_cast<size_t>(copy.Size()));
        file.Commit();
    }
    state.counters["KB"] = static_cast<double>(copy.Size()) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kzm::InitializeJpegCodec(0);
    std::vector<BenchPhoto> photos;
    try {
        photos = kzm::bench::LoadBenchPhotos();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kzm-bench: %s\n", error.what());
        return 1;
    }
    const std::vector<uint8_t> displayP3 = kzm::fixtures::DisplayP3Profile();
    const std::vector<uint8_t> pressCmyk = kzm::fixtures::PressCmykProfile();
    std::vector<BenchPhoto> profiled;
    profiled.reserve(photos.size() + 1);
    for (const BenchPhoto& photo : photos) profiled.push_back(WithProfile(photo, displayP3, "display-p3"));
    profiled.push_back(WithProfile(CmykPhoto(), pressCmyk, "press-cmyk"));
    for (const BenchPhoto& photo : photos) {
        const BenchPhoto* p = &photo;
        const std::string& name = photo.name;
        benchmark::RegisterBenchmark(("Decode/" + name).c_str(), BM_Decode, p)->Unit(benchmark::kMillisecond);
        using Conversion = kzm::TYccConversion;
        benchmark::RegisterBenchmark(("DecodeRows/" + name).c_str(), BM_DecodeInto<DroppingSink>, p, std::nullopt)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DecodeResample/" + name).c_str(), BM_DecodeInto<ResamplingSink>, p, std::nullopt)
            ->Unit(benchmark::kMillisecond);
        // Each way forced, for the cost figures the decoder chooses by.
        for (const auto& [way, conversion] : {std::pair{"LibraryRows", Conversion::LibraryRows},
                                              std::pair{"SampledPixels", Conversion::SampledPixels},
                                              std::pair{"WholeRows", Conversion::WholeRows}})
            benchmark::RegisterBenchmark(("DecodeResample" + std::string(way) + "/" + name).c_str(),
                                         BM_DecodeInto<ResamplingSink>, p, std::optional<Conversion>(conversion))
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Orient/" + name).c_str(), BM_Orient, p)->Arg(6)->Arg(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Resample/" + name).c_str(), BM_Resample, p)->Unit(benchmark::kMillisecond);
        // A fixed count: every iteration also streams 96 MB through the caches with the clock stopped.
        benchmark::RegisterBenchmark(("ResampleCold/" + name).c_str(), BM_ResampleCold, p)
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StreamResample/" + name).c_str(), BM_StreamResample, p, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StreamResampleReused/" + name).c_str(), BM_StreamResample, p, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Encode/" + name).c_str(), BM_Encode, p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Save/" + name).c_str(), BM_Save, p)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WholeJob/" + name).c_str(), BM_WholeJob, p)->Unit(benchmark::kMillisecond);
    }
    for (const BenchPhoto* photo : {&CmykPhoto()})
        benchmark::RegisterBenchmark(("WholeJob/" + photo->name).c_str(), BM_WholeJob, photo)->Unit(benchmark::kMillisecond);
    for (const BenchPhoto& photo : profiled)
        benchmark::RegisterBenchmark(("WholeJob/" + photo.name).c_str(), BM_WholeJob, &photo)->Unit(benchmark::kMillisecond);
    using Pixels = kzm::TProfiledPixels;
    benchmark::RegisterBenchmark("ColourDecision/display-p3", BM_ColourDecision, &displayP3, Pixels::Bgr)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColourDecision/press-cmyk", BM_ColourDecision, &pressCmyk, Pixels::InvertedInks)
        ->Unit(benchmark::kMillisecond);
    const size_t reducedPixels = static_cast<size_t>(kzm::ReducedWidth(kzm::kTargetHeight, 4000, 3000)) * kzm::kTargetHeight;
    benchmark::RegisterBenchmark("ColourConversion/display-p3", BM_ColourConversion, &displayP3, Pixels::Bgr, reducedPixels)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColourConversion/press-cmyk", BM_ColourConversion, &pressCmyk, Pixels::InvertedInks,
                                 reducedPixels)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColourConversion/press-cmyk/sampled", BM_ColourConversion, &pressCmyk,
                                 Pixels::InvertedInks, SampledPixels())
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kzm::FinalizeJpegCodec();
    return 0;
}
