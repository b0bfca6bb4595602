/*
 * Reports which texture features the GPU supports, from a stored override while one is set,
 * otherwise by asking Configuration afresh on each call.
 */
#include "stage/platform/ImageGpuSupport.h"

#include <atomic>

#include "stage/foundation/Configuration.h"

namespace stage::detail {

namespace {
std::atomic<const ImageGpuSupport*> gOverride{nullptr};
ImageGpuSupport gOverrideValue;
}  // namespace

ImageGpuSupport queryImageGpuSupport() {
    if (const ImageGpuSupport* o = gOverride.load()) return *o;
    const Configuration* configuration = Configuration::getInstance();
    ImageGpuSupport support;
    support.npot = configuration->supportsNPOT();
    support.pvrtc = configuration->supportsPVRTC();
    support.etc = configuration->supportsETC();
    support.s3tc = configuration->supportsS3TC();
    support.atitc = configuration->supportsATITC();
    support.bgra8888 = configuration->supportsBGRA8888();
    return support;
}

void setImageGpuSupportOverride(const ImageGpuSupport* support) {
    if (support) {
        // Keeps a copy, so the caller's struct need not outlive this call.
        gOverrideValue = *support;
        gOverride.store(&gOverrideValue);
    } else {
        // A null pointer alone switches queries back to Configuration; the copied value stays
        // behind unread.
        gOverride.store(nullptr);
    }
}

}  // namespace stage::detail
