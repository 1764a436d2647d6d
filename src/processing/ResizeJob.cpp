#include "processing/ResizeJob.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/MulDiv.h"
#include "platform/ReplacingFileStream.h"
#include "processing/ColourConversionCache.h"
#include "processing/InkResampler.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegImage.h"
#include "processing/JpegRowEncoder.h"
#include "processing/Orientation.h"
#include "processing/PhotographDecoder.h"
#include "processing/Resampler.h"

namespace kzm {

std::string OutputFileName(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.')) + kOutputSuffix;
}

int ReducedWidth(int targetHeight, int width, int height) {
    // A photograph more than 800 times as high as it is wide would round to no columns at all;
    // it keeps one.
    const int reduced = MulDiv(targetHeight, width, height);
    return reduced < 1 ? 1 : reduced;
}

namespace {

// The decoded rows of a photograph, fed to the resampler as they come, so that a JPEG
// photograph's file and full-size picture are never held whole (for a 24 MP photograph, 72 MB of
// pixels less to allocate and fill). The orientation its rows are stored in and its colour
// profile come with the header; its upright height decides whether there is anything to make.
// Rows of a photograph that is not taller are decoded and dropped: it is only checked for being
// readable. 8-bit rows take their palette colours first. A photograph whose profile converts it
// (ColourConversionFor) is converted to sRGB once reduced: a colour one in its blue, green, red, a
// CMYK one from its inks, which are resampled as they are.
//
// The copy may also be written while the photograph is decoded (StreamCopy): each row of the copy
// is encoded as soon as it is made, straight into the copy's new file, so neither the copy's picture
// nor its encoded bytes are held whole (fresh memory costs more to touch than encoding takes, for
// photographs of a few megapixels). Only rows that come top to bottom can be streamed: a photograph
// stored upright or mirrored, in colour or gray, not converted from inks. Any other, or a copy whose
// file cannot be opened, makes the whole picture as before, for the saving half to meet the same
// checks and errors.
class ResamplingRowSink : public TRowSink {
public:
    explicit ResamplingRowSink(int targetHeight) : targetHeight_(targetHeight) {}

    // Opens the copy's new file when the photograph turns out to be taller, or gives null.
    using TCopyOpener = std::function<std::unique_ptr<TReplacingFileStream>()>;
    void StreamCopy(TCopyOpener open) { openCopy_ = std::move(open); }

    void Header(const TPictureHeader& header) override {
        orientation_ = header.orientation;
        const TStoredColours colours = header.colours;
        // A gray photograph keeps its levels, whatever profile it carries.
        if (colours == TStoredColours::Gray) return;
        const TProfiledPixels pixels = colours == TStoredColours::Colour ? TProfiledPixels::Bgr
                                       : colours == TStoredColours::Inks ? TProfiledPixels::Inks
                                                                         : TProfiledPixels::InvertedInks;
        conversion_ = ColourConversionFor(header.iccProfile, pixels);
        inks_ = conversion_ && pixels != TProfiledPixels::Bgr;
    }
    bool TakesInks() const override { return inks_; }

    void Start(int width, int height, TPixelFormat format, std::vector<TPaletteEntry> palette) override {
        width_ = width;
        eightBit_ = format == TPixelFormat::pf8bit;
        palette_ = std::move(palette);
        const bool swapsAxes = SwapsAxes(orientation_);
        const int uprightWidth = swapsAxes ? height : width;
        const int uprightHeight = swapsAxes ? width : height;
        if (uprightHeight > targetHeight_) {
            const int reducedWidth = ReducedWidth(targetHeight_, uprightWidth, uprightHeight);
            if (!inks_ && StartStreaming(reducedWidth)) {
                resampler_.emplace(width, height, orientation_, reducedWidth, targetHeight_);
                if (conversion_) converted_.resize(static_cast<size_t>(reducedWidth) * 3);
            } else {
                reduced_.SetHeight(targetHeight_);
                reduced_.SetWidth(reducedWidth);
                if (inks_)
                    inkResampler_.emplace(width, height, orientation_, reduced_.Width(), reduced_.Height());
                else
                    resampler_.emplace(width, height, orientation_, reduced_);
            }
        }
        if (inks_ || eightBit_ || !resampler_) scratch_.resize(static_cast<size_t>(width) * (inks_ ? 4 : 3));
    }
    uint8_t* RowTarget(int) override {
        return inks_ || eightBit_ || !resampler_ ? scratch_.data() : resampler_->NextRow();
    }
    void RowDone(int) override {
        if (inkResampler_) inkResampler_->TakeRow(scratch_.data());
        if (!resampler_) return;
        if (eightBit_) PaletteRowToBgr(scratch_.data(), width_, palette_, resampler_->NextRow());
        resampler_->RowDone();
        if (encoder_) EncodeMadeRows();
    }

    // The resampler reads two rows around each of its sample positions, and two columns of
    // those; a photograph that is not taller is read for nothing but its readability.
    bool SamplesFewPixels() const override { return true; }
    bool Sampled(const std::vector<bool>*& rows, const std::vector<int>*& columns) const override {
        if (eightBit_) return false;
        rows = resampler_ ? &resampler_->SampledRows() : &none_;
        columns = resampler_ ? &resampler_->SampledColumns() : &noColumns_;
        return true;
    }

    bool Taller() const { return resampler_ || inkResampler_; }
    // The copy is being written as the photograph is decoded.
    bool Streaming() const { return encoder_ != nullptr; }
    // Writing the streamed copy failed: what the decoding raised is the saving's error.
    bool SavingFailed() const { return savingFailed_; }
    // Once every row is in: the streamed copy's last bytes, its flush and its name. Raises what
    // encoding and saving raise.
    void FinishCopy() {
        encoder_->Finish();
        copy_->Commit();
    }
    bool Finished() const {
        return resampler_ ? resampler_->Finished() : inkResampler_ && inkResampler_->Finished();
    }
    // The finished copy's picture, in sRGB.
    TBitmap Reduced() {
        if (inkResampler_) {
            std::vector<uint8_t> inks(static_cast<size_t>(reduced_.Width()) * 4);
            for (int y = 0; y < reduced_.Height(); ++y) {
                inkResampler_->ReducedRow(y, inks.data());
                conversion_->ToSrgb(inks.data(), reduced_.ScanLine(y), static_cast<size_t>(reduced_.Width()));
            }
        } else if (conversion_) {
            conversion_->PictureToSrgb(reduced_);
        }
        return reduced_;
    }

private:
    bool StartStreaming(int reducedWidth) {
        if (!openCopy_ || !TRowStreamResampler::RowsComeInOrder(orientation_)) return false;
        // A copy that cannot be opened here is left to the saving half, which meets the same
        // failure and reports it.
        try {
            copy_ = openCopy_();
            if (copy_) encoder_ = std::make_unique<TJpegRowEncoder>(*copy_, reducedWidth, targetHeight_, kOutputQuality);
        } catch (...) {
            encoder_.reset();
        }
        if (!encoder_) copy_.reset();
        return encoder_ != nullptr;
    }
    void EncodeMadeRows() {
        try {
            for (; encodedRows_ < resampler_->RowsMade(); ++encodedRows_) {
                const uint8_t* row = resampler_->MadeRow(encodedRows_);
                if (conversion_) {
                    conversion_->ToSrgb(row, converted_.data(), converted_.size() / 3);
                    row = converted_.data();
                }
                encoder_->WriteRow(row);
            }
        } catch (...) {
            savingFailed_ = true;
            throw;
        }
    }

    int targetHeight_;
    int orientation_ = 1;
    std::shared_ptr<const TColourConversion> conversion_;  // none: the pixels are used as they are
    bool inks_ = false;  // the rows are inks, converted through the profile once reduced
    int width_ = 0;
    bool eightBit_ = false;
    std::vector<TPaletteEntry> palette_;
    std::vector<uint8_t> scratch_;
    TBitmap reduced_;
    std::optional<TRowStreamResampler> resampler_;
    std::optional<TInkResampler> inkResampler_;
    TCopyOpener openCopy_;
    std::unique_ptr<TReplacingFileStream> copy_;  // the streamed copy's new file
    std::unique_ptr<TJpegRowEncoder> encoder_;    // writes into copy_, so goes first
    int encodedRows_ = 0;
    std::vector<uint8_t> converted_;  // a made row in sRGB, for a photograph with a profile
    bool savingFailed_ = false;
    const std::vector<bool> none_;
    const std::vector<int> noColumns_;
};

// The mode bits of a photograph's copy. Whoever may not read the photograph may not read its copy
// either. The owner may always write the copy, so that a read-only photograph does not give a
// read-only copy that blocks every later Resize of it.
unsigned CopyPermissions(unsigned photographPermissions) { return (photographPermissions & 0666) | 0200; }

}  // namespace

bool LoadJpegFile(TBitmap& picture, const std::string& directory, const std::string& fileName) {
    if (fileName.empty()) return false;
    try {
        TFileStream file(directory + fileName, TFileMode::OpenReadShareDenyWrite);
        TBitmap decoded;
        TBitmapRowSink sink(decoded);
        DecodeJpeg(file, file.Size(), DefaultJPEGSettings, sink);
        // Stored sideways or mirrored by the camera: turned upright before anything measures it.
        OrientBitmap(decoded, sink.Orientation());
        picture = std::move(decoded);
        return true;
    } catch (...) {
        return false;
    }
}

bool SaveJpegFile(const TBitmap& picture, const std::string& directory, const std::string& fileName, int quality,
                  unsigned permissions) {
    if (!MakeDirectoryPath(directory)) return false;
    TJPEGImage jpeg;
    jpeg.CopyFromBitmap(picture);
    jpeg.SetQuality(static_cast<unsigned>(quality));
    jpeg.WriteToFile(directory + fileName, permissions);
    return true;
}

bool MakeDirectoryPath(const std::string& directory) {
    if (directory.empty()) throw EInOutError::CannotCreateDirectory();
    std::string path = directory;
    if (path.back() == '/') path.pop_back();
    // The root ("/", left empty by the step above) always exists; it plays the part of a
    // drive root on the desktop this rule came from.
    if (path.empty() || DirectoryExists(path)) return true;
    const std::string parent = ExtractFilePath(path);
    if (!parent.empty() && !MakeDirectoryPath(parent)) return false;
    return CreateDir(path) || DirectoryExists(path);
}

namespace {

// The reading half, for ReducePhotograph and ResizePhotograph: with streamCopy, the copy is written
// while the photograph is decoded where it can be (rows.Streaming() afterwards), and is not kept in
// the result.
TReducedPhotograph ReadAndReduce(const std::string& path, ResamplingRowSink& rows, bool streamCopy) {
    TReducedPhotograph photograph;
    photograph.directory = ExtractFilePath(path);
    const std::string fileName = ExtractFileName(path);
    // A path ending in '/' names no file: there is nothing to read.
    if (fileName.empty()) return photograph;
    // The photograph is resampled while it is decoded, read through its orientation: the bytes of
    // its upright picture resampled (LoadJpegFile's, for a JPEG one). One that does not decode is
    // passed over whatever its size.
    unsigned permissions = 0;
    TSharedFolder folder;
    std::optional<TFileIdentity> identity;
    TFileReaders readers;
    try {
        TOpenedPhotograph opened = OpenPhotograph(path);
        permissions = opened.file.Permissions();
        folder = std::move(opened.folder);
        if (opened.FoundUnder(OutputFileName(fileName))) identity = opened.identity;
        readers = opened.readers;
        // A path without a folder part gives no folder to save into: the saving half says so.
        if (streamCopy && !photograph.directory.empty() && folder) {
            rows.StreamCopy([&] {
                const std::string name = OutputFileName(fileName);
                return std::make_unique<TReplacingFileStream>(*folder, name, photograph.directory + name,
                                                              CopyPermissions(permissions), identity, readers);
            });
        }
        DecodePhotograph(opened.file, opened.file.Size(), rows);
    } catch (...) {
        // A copy that could not be written fails the job, however the photograph would have ended.
        if (rows.SavingFailed()) throw;
        return photograph;
    }
    if (!rows.Taller()) {
        photograph.outcome = TResizeOutcome::NotTaller;
        return photograph;
    }
    if (!rows.Finished()) return photograph;
    photograph.outcome = TResizeOutcome::Written;
    if (!rows.Streaming()) photograph.reduced = rows.Reduced();
    photograph.outputName = OutputFileName(fileName);
    photograph.permissions = CopyPermissions(permissions);
    // The copy goes where the photograph was found, and may not take the photograph's place.
    photograph.folder = std::move(folder);
    photograph.original = identity;
    photograph.readers = std::move(readers);
    return photograph;
}

}  // namespace

TReducedPhotograph ReducePhotograph(const std::string& path, int targetHeight) {
    ResamplingRowSink rows(targetHeight);
    return ReadAndReduce(path, rows, false);
}

void EncodeAhead(TReducedPhotograph& photograph) {
    if (photograph.outcome != TResizeOutcome::Written) return;
    auto copy = std::make_shared<TJPEGImage>();
    copy->CopyFromBitmap(photograph.reduced);
    copy->SetQuality(kOutputQuality);
    try {
        copy->Encode();
    } catch (...) {
        return;
    }
    photograph.encoded = std::move(copy);
}

TResizeResult SaveReducedCopy(const TReducedPhotograph& photograph) {
    TResizeResult result;
    result.outcome = photograph.outcome;
    if (photograph.outcome != TResizeOutcome::Written) return result;
    // A path without a folder part is read from the current folder but gives no folder to save
    // into, as MakeDirectoryPath refuses an empty path.
    if (photograph.directory.empty()) throw EInOutError::CannotCreateDirectory();
    const std::string path = photograph.directory + photograph.outputName;
    if (!photograph.folder) throw EFCreateError(path);
    // What holds the name is checked, and the new file made beside it, before the copy is encoded
    // (unless it was encoded ahead).
    TReplacingFileStream file(*photograph.folder, photograph.outputName, path, photograph.permissions,
                              photograph.original, photograph.readers);
    if (photograph.encoded) {
        photograph.encoded->WriteToStream(file);
    } else {
        TJPEGImage jpeg;
        jpeg.CopyFromBitmap(photograph.reduced);
        jpeg.SetQuality(kOutputQuality);
        jpeg.WriteToStream(file);
    }
    file.Commit();
    result.outputPath = path;
    return result;
}

TResizeResult ResizePhotograph(const std::string& path, int targetHeight) {
    // Writing the copy while reading saves fresh memory for its picture and its encoded bytes, but
    // encoding between the photograph's rows costs a little more than encoding a whole picture in
    // one go. A thread keeps the memory of a copy it made whole (LargeMemory) for its next one, so
    // only until a thread has written its first copy are copies written while read: a one-photograph
    // run, and the start of each batch thread. A photograph passed over leaves that chance unused.
    static thread_local bool madeACopy = false;
    ResamplingRowSink rows(targetHeight);
    const TReducedPhotograph photograph = ReadAndReduce(path, rows, !madeACopy);
    if (photograph.outcome == TResizeOutcome::Written) madeACopy = true;
    if (!rows.Streaming() || photograph.outcome != TResizeOutcome::Written) return SaveReducedCopy(photograph);
    rows.FinishCopy();
    return {TResizeOutcome::Written, photograph.directory + photograph.outputName};
}

}  // namespace kzm
