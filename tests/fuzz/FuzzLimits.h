#pragma once
// The fuzz targets pass over pictures larger than a megapixel before decoding them: the codec
// accepts up to 300 megapixels, and a few hundred bytes that claim that much cost seconds and
// gigabytes each run, which would drown the fuzzer in slow runs and memory reports. What is left
// out is only size; every code path is reached with small pictures.
namespace kzm::fuzz {

inline bool SmallEnough(int width, int height) {
    return static_cast<long long>(width) * height <= 1024 * 1024;
}

}  // namespace kzm::fuzz
