#pragma once
// A window of the account kit laid over the game: a root view with a level, a root
// controller and a cached picture. Its own alpha and transform apply to the whole picture
// when it is composited, without drawing it again.
#include "ComPlatfrom/kit/View.h"

#include <cstdint>
#include <memory>

namespace stage::account {

class Controller;

class Window : public View {
public:
    static constexpr int kLevelNormal = 0;
    static constexpr int kLevelAlert = 2000;

    static std::shared_ptr<Window> create(const Rect& frame);
    ~Window() override;

    int windowLevel() const { return level_; }
    void setWindowLevel(int level);
    // The root controller's view fills the window.
    void setRootViewController(const std::shared_ptr<Controller>& controller);
    std::shared_ptr<Controller> rootViewController() const { return root_; }
    // Shows the window and makes it the key window; viewDidAppear follows from the loop.
    void makeKeyAndVisible();
    void resignKeyWindow();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }
    // Takes the window off the screen.
    void removeFromSuperview() override;

    // The picture of the window's content at `scale` pixels per point: drawn again only
    // when something in it changed or one of its views is animating.
    std::shared_ptr<Bitmap> picture(double scale);
    void markDirty() { dirty_ = true; }
    bool needsRender() const;
    // How many times the picture was drawn.
    uint64_t renderCount() const { return renderCount_; }
    uint64_t showOrder() const { return showOrder_; }

private:
    friend class WindowServer;
    explicit Window(const Rect& frame) : View(frame) {}
    int level_ = kLevelNormal;
    std::shared_ptr<Controller> root_;
    bool visible_ = false;
    bool dirty_ = true;
    double pictureScale_ = 0;
    std::shared_ptr<Bitmap> picture_;
    uint64_t renderCount_ = 0;
    uint64_t showOrder_ = 0;
};

}  // namespace stage::account
