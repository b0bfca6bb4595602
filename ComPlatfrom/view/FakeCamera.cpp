/*
 * Simulates a camera device in memory, with up to two lenses, a flash mode for each and one fixed
 * photo. Positions count from 1, and calls for a lens outside the range fail or do nothing.
 * Separate flags make opening, adding an input or locking fail independently, so each failure path
 * of the caller can be reached.
 */
#include "ComPlatfrom/view/FakeCamera.h"

#include "ComPlatfrom/kit/MainLoop.h"

#include <algorithm>

namespace stage::account {

std::shared_ptr<FakeCamera> FakeCamera::create(int lenses, bool backHasFlash, bool frontHasFlash,
                                               std::shared_ptr<Bitmap> photo) {
    std::shared_ptr<FakeCamera> camera(new FakeCamera());
    // A count of 5 becomes 2 and a negative one 0, which means no lens.
    camera->lenses_ = std::clamp(lenses, 0, 2);
    camera->backFlash_ = backHasFlash;
    camera->frontFlash_ = frontHasFlash;
    camera->photo_ = std::move(photo);
    return camera;
}

std::vector<int> FakeCamera::lensPositions() const {
    std::vector<int> positions;
    for (int i = 1; i <= lenses_; ++i) positions.push_back(i);
    return positions;
}

bool FakeCamera::hasFlash(int position) const {
    if (position < 1 || position > lenses_) return false;
    return position == 1 ? backFlash_ : frontFlash_;
}

bool FakeCamera::openInput(int position, std::string& error) {
    if (position < 1 || position > lenses_ || inputFails_) {
        error = "the lens cannot be opened";
        return false;
    }
    return true;
}

bool FakeCamera::canAddInput(int position) const { return position >= 1 && position <= lenses_ && !refusesInput_; }

bool FakeCamera::lockForConfiguration(int position) {
    if (lockRefused_ || position < 1 || position > lenses_) return false;
    locked_ = true;
    return true;
}

void FakeCamera::unlockForConfiguration(int) { locked_ = false; }

int FakeCamera::flashMode(int position) const {
    // Looks the mode up without inserting; a lens never set reports 0.
    auto it = flash_.find(position);
    return it == flash_.end() ? 0 : it->second;
}

void FakeCamera::setFlashMode(int position, int mode) {
    // A lens without flash ignores the change, so its mode stays 0.
    if (hasFlash(position)) flash_[position] = mode;
}

bool FakeCamera::captureStill(int position, Delivery done) {
    if (position < 1 || position > lenses_ || !running_) return false;
    ++stills_;
    std::shared_ptr<Bitmap> photo = photo_;
    // Posted rather than called, so the handler runs after this function has returned. The photo
    // pointer is captured now, and a null photo is delivered as null.
    MainLoop::main().post([done, photo]() { done(photo); });
    return true;
}

}  // namespace stage::account
