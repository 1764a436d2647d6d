/*
 * Rows go through the encoder into file_, which Finish flushes and TakeName then commits, in that
 * order.
 */
#include "processing/CopyWriter.h"

#include "platform/ReplacingFileStream.h"
#include "processing/JpegRowEncoder.h"

namespace kzm {

TCopyWriter::TCopyWriter(const TCopyPlace& place, int width, int height)
    : path_(place.path),
      file_(std::make_unique<TReplacingFileStream>(*place.folder, place.name, place.path, place.permissions,
                                                   place.photograph, place.readers)),
      encoder_(std::make_unique<TJpegRowEncoder>(*file_, width, height, kCopyQuality)) {}

// Both types the header only declares are complete here, as unique_ptr needs to delete them.
TCopyWriter::~TCopyWriter() = default;

void TCopyWriter::WriteRow(const uint8_t* bgr) { encoder_->WriteRow(bgr); }

void TCopyWriter::Finish() {
    encoder_->Finish();
    // Neither WriteRow nor Finish may be called after this, as encoder_ is null.
    encoder_.reset();
    file_->Flush();
}

void TCopyWriter::TakeName() { file_->Commit(); }

}  // namespace kzm
