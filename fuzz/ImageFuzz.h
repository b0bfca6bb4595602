#pragma once

// Shared body of the image fuzz targets: the input goes through the full decoder (format
// detection, unwrapping) and through one format's decoder directly. Formats whose decoding
// depends on the GPU's compressed-texture support run twice: as if the GPU sampled none of
// those formats and as if it sampled them all. Runs that would repeat one another with the
// same bytes are skipped: they find nothing new and cost a decode each.
#include <cstddef>
#include <cstdint>

#include "stage/platform/Image.h"
#include "stage/platform/ImageGpuSupport.h"

namespace stage::fuzz {

using Decoder = bool (Image::*)(const unsigned char*, ssize_t);

enum class GpuDependence { NONE, DECODES_PER_GPU };

// format: the one the decoder reads; the direct call is skipped when the full decoder has
// already handed the same bytes to it.
inline void decodeImage(const uint8_t* data, size_t size, Decoder decoder, Image::Format format,
                        GpuDependence gpuDependence) {
    detail::ImageGpuSupport all;
    all.npot = all.pvrtc = all.etc = all.s3tc = all.atitc = all.bgra8888 = true;
    const detail::ImageGpuSupport none;
    const detail::ImageGpuSupport* const allPtr = &all;
    const bool detected = Image::detectFormat(data, ssize_t(size)) == format;
    for (const detail::ImageGpuSupport* gpu : {&none, allPtr}) {
        detail::setImageGpuSupportOverride(gpu);
        {
            Image image;
            image.initWithImageData(data, ssize_t(size));
        }
        if (!detected) {
            Image image;
            (image.*decoder)(data, ssize_t(size));
        }
        if (gpuDependence == GpuDependence::NONE) break;
    }
    detail::setImageGpuSupportOverride(nullptr);
}

}  // namespace stage::fuzz
