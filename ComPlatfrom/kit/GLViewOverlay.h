#pragma once
// Lays the kit's windows over the game's GL view: touches and keyboard text go to the
// window server first, the windows' pictures are composited over each frame, and the
// kit's run loop turns once per frame. Installed when the first window is shown.
#include "stage/platform/linux/STEAGLView.h"

#include <memory>
#include <vector>

namespace stage::account {

class Bitmap;

class GLViewOverlay : public STOverlayWindows {
public:
    static void install();

    bool overlayTouch(Phase phase, intptr_t id, float x, float y) override;
    bool overlayWantsText() override;
    bool overlayInsertText(const std::string& text) override;
    bool overlayCommitText(const std::string& text) override;
    bool overlayDeleteBackward() override;
    void overlayPictures(const stage::Rect& viewBounds, float pixelsPerPoint, std::vector<Picture>& out) override;
    void overlayFrame() override;

private:
    std::vector<std::shared_ptr<Bitmap>> shown_;
};

}  // namespace stage::account
