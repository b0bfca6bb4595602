#pragma once

namespace stage::detail {

// What the GPU samples natively, as far as the image decoder cares. Compressed formats
// the GPU lacks are decoded in software (or refused where there is no decoder).
struct ImageGpuSupport {
    bool npot = false;
    bool pvrtc = false;
    bool etc = false;
    bool s3tc = false;
    bool atitc = false;
    bool bgra8888 = false;
};

// The current answer: the configuration's capability queries, or the test override.
ImageGpuSupport queryImageGpuSupport();

// Replaces the answer (tests); null goes back to the configuration.
void setImageGpuSupportOverride(const ImageGpuSupport* support);

}  // namespace stage::detail
