#pragma once

// Shared body of the image fuzz targets: the input goes through the full decoder (format
// detection, unwrapping) and through one format's decoder directly, once as if the GPU
// sampled no compressed format and once as if it sampled them all.
#include <cstddef>
#include <cstdint>

#include "stage/platform/Image.h"
#include "stage/platform/ImageGpuSupport.h"

namespace stage::fuzz {

using Decoder = bool (Image::*)(const unsigned char*, ssize_t);

inline void decodeImage(const uint8_t* data, size_t size, Decoder decoder) {
    detail::ImageGpuSupport all;
    const detail::ImageGpuSupport* allPtr = &all;
    all.npot = all.pvrtc = all.etc = all.s3tc = all.atitc = all.bgra8888 = true;
    const detail::ImageGpuSupport none;
    for (const detail::ImageGpuSupport* gpu : {&none, allPtr}) {
        detail::setImageGpuSupportOverride(gpu);
        {
            Image image;
            image.initWithImageData(data, ssize_t(size));
        }
        {
            Image image;
            (image.*decoder)(data, ssize_t(size));
        }
    }
    detail::setImageGpuSupportOverride(nullptr);
}

}  // namespace stage::fuzz
