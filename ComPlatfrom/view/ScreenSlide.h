#pragma once
// The slides of a full-screen child over its host screen (the album's cropper and camera,
// the camera's cropper): the host travels one screen with the child on it, then both are
// put back so that the child ends where it was placed. Leaving runs the same backwards and
// removes the child at the end.
namespace stage::account {

class View;

class ScreenSlide {
public:
    static constexpr double kDuration = 0.3;
    // In from the right edge / out to the right edge.
    static void enterFromRight(View* host, View* child);
    static void exitToRight(View* host, View* child);
    // In from the top edge / out through the top edge.
    static void enterFromTop(View* host, View* child);
    static void exitToTop(View* host, View* child);

private:
    static void enter(View* host, View* child, double dx, double dy);
    static void exit(View* host, View* child, double dx, double dy);
};

}  // namespace stage::account
