/*
 * Builds a demo layer of coloured squares and text sprites and wraps it in a scene. Frame updates
 * move the square and blink the caret, touches move finger squares and leave marks, and typed
 * input edits one string. Text changes go through refreshTexts, which makes new sprites and swaps
 * them in through replace. The layer owns the nodes as its children; the member pointers only find
 * them again.
 */
#include "DemoScene.h"

#include "stage/foundation/FontDefinition.h"
#include "stage/foundation/IMEDelegate.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/GLView.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/Director.h"
#include "stage/scene/Layer.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/Scene.h"
#include "stage/scene/Sprite.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace stage {

namespace {

constexpr size_t kMaxMarks = 12;
constexpr size_t kMaxTyped = 400;

// A sprite showing `text` in the system font, anchored at its top-left corner.
Sprite* textSprite(const std::string& text, int size, const Color3B& colour) {
    FontDefinition def;
    def.fontName = "DejaVu Sans";
    def.fontSize = size;
    def.fontFillColor = colour;
    auto* texture = new Texture2D();
    Sprite* sprite = nullptr;
    // A blank stands in for empty text, so the texture is made from at least one character. If it
    // cannot be made the sprite stays null, and callers have to check for that.
    if (texture->initWithString(text.empty() ? " " : text.c_str(), def)) sprite = Sprite::createWithTexture(texture);
    // Gives up the reference that new created; from here on the texture lives only as long as the
    // sprite holds it.
    texture->release();
    if (sprite) sprite->setAnchorPoint(Vec2(0, 1));
    return sprite;
}

LayerColor* square(float side, const Color4B& colour) {
    LayerColor* layer = LayerColor::create(colour, side, side);
    // With the anchor respected and centred, setPosition places the middle of the square, so it
    // can be put straight onto a touch point.
    layer->ignoreAnchorPointForPosition(false);
    layer->setAnchorPoint(Vec2(0.5f, 0.5f));
    return layer;
}

class DemoLayer : public Layer, public IMEDelegate {
public:
    STAGE_CREATE_FUNC(DemoLayer);

    bool init() override {
        if (!Layer::init()) return false;
        const Size size = getContentSize();
        addChild(LayerColor::create(Color4B(20, 26, 44, 255)));
        // Taking 80 off each dimension and starting at (40, 40) leaves a margin of 40 on all four
        // sides.
        _panel = LayerColor::create(Color4B(51, 77, 128, 110), size.width - 80, size.height - 80);
        _panel->setPosition(40, 40);
        addChild(_panel);
        _square = square(60, Color4B(255, 166, 51, 255));
        // The drawing order numbers go up from the background and panel (default), through lift
        // marks 1, this square 2 and texts 3, to finger squares 4.
        addChild(_square, 2);

        if (Sprite* title = textSprite("Stage", 48, Color3B(255, 255, 255))) {
            title->setPosition(60, size.height - 60);
            addChild(title, 3);
            // Kept for placing the hint, so it must be set before refreshTexts runs below; without
            // a title it stays 0.
            _titleHeight = title->getContentSize().height;
        }
        setTouchEnabled(true);
        scheduleUpdate();
        refreshTexts();
        return true;
    }

    void update(float dt) override {
        _time += dt;
        const Size size = getContentSize();
        const float pulse = 0.5f + 0.5f * std::sin(_time * 2.0f);
        // The sine is scaled to 0..1 first, so the opacity swings between 90 and 130.
        _panel->setOpacity(static_cast<GLubyte>(90 + 40 * pulse));
        // The travel is the width less both 40 margins and the square's own side of 60. For a
        // width of 960 it is 820, so the centre runs from 70 to 890 and the edges just meet the
        // panel's.
        const float span = size.width - 80 - 60;
        // The phase runs from 0 to 2 and its second half is mirrored: at time 1 it is 0.5, halfway
        // out, and at time 3 it is 1.5, halfway back. One round trip takes 4 seconds.
        const float phase = std::fmod(_time * 0.5f, 2.0f);
        _square->setPosition(70 + span * (phase < 1 ? phase : 2 - phase), size.height * 0.5f + 80 * std::sin(_time * 3.0f));
        // The caret blinks twice a second.
        const bool caret = _keyboardShown && static_cast<int>(_time * 2) % 2 == 0;
        // This runs every frame, while new text textures are only worth making when the caret
        // flips.
        if (caret != _caretShown) {
            _caretShown = caret;
            refreshTexts();
        }
    }

    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override {
        for (Touch* t : touches) {
            // The reference points into the map, where a new id starts as null; assigning to it
            // below stores the square. An id already present just has its square moved.
            LayerColor*& finger = _fingers[t->getID()];
            if (!finger) {
                finger = square(40, Color4B(77, 255, 102, 230));
                addChild(finger, 4);
            }
            finger->setPosition(t->getLocation());
        }
        // A click asks for the keyboard, as a text field would.
        if (attachWithIME()) {
            if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(true);
        }
    }
    void onTouchesMoved(const std::vector<Touch*>& touches, Event*) override {
        for (Touch* t : touches) {
            auto found = _fingers.find(t->getID());
            if (found != _fingers.end()) found->second->setPosition(t->getLocation());
        }
    }
    void onTouchesEnded(const std::vector<Touch*>& touches, Event*) override { lift(touches); }
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event*) override { lift(touches); }

    // ---- typing ----
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override {
        _typed.append(text, length);
        // Keeps the newest 400 bytes: 398 held plus 5 new make 403, so the first 3 go.
        if (_typed.size() > kMaxTyped) _typed.erase(0, _typed.size() - kMaxTyped);
        refreshTexts();
    }
    void deleteBackward() override {
        // Drop one whole UTF-8 character.
        while (!_typed.empty()) {
            const unsigned char last = static_cast<unsigned char>(_typed.back());
            _typed.pop_back();
            // Continuation bytes look like 10xxxxxx, so popping goes on until another kind of byte
            // has been removed. For "é" (C3 A9), A9 is a continuation and C3 ends the loop.
            if ((last & 0xC0) != 0x80) break;
        }
        refreshTexts();
    }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override {
        _keyboardShown = true;
        refreshTexts();
    }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override {
        _keyboardShown = false;
        refreshTexts();
    }

private:
    // Shared by ended and cancelled touches. A touch with no finger square still leaves a mark.
    void lift(const std::vector<Touch*>& touches) {
        for (Touch* t : touches) {
            auto found = _fingers.find(t->getID());
            if (found != _fingers.end()) {
                // The node and its map entry go together, since the entry would otherwise point at
                // a node the layer has let go.
                found->second->removeFromParent();
                _fingers.erase(found);
            }
            LayerColor* mark = square(12, Color4B(102, 230, 128, 204));
            mark->setPosition(t->getLocation());
            addChild(mark, 1);
            _marks.push_back(mark);
            // The thirteenth mark pushes out the oldest, from the layer and from the list alike.
            if (_marks.size() > kMaxMarks) {
                _marks.front()->removeFromParent();
                _marks.erase(_marks.begin());
            }
        }
    }

    // Replaces a text sprite (textures of text are made once per change).
    void replace(Sprite*& slot, Sprite* next, const Vec2& position) {
        if (slot) slot->removeFromParent();
        slot = next;
        if (slot) {
            slot->setPosition(position);
            addChild(slot, 3);
        }
    }

    void refreshTexts() {
        const Size size = getContentSize();
        // The title's top is at height - 60, so this puts the hint's top 10 below the title's
        // bottom edge.
        replace(_hint,
                textSprite(_keyboardShown ? "Type away. Backspace deletes, Return breaks the line."
                                          : "Click anywhere, then type.",
                           20, Color3B(200, 220, 255)),
                Vec2(60, size.height - 70 - _titleHeight));
        Sprite* typed = textSprite(_typed + (_caretShown ? "|" : ""), 26, Color3B(255, 240, 160));
        // Sprites hang from their top edge, so adding the height pins the bottom at 60 and more
        // lines grow upwards: a height of 30 puts the top at 90.
        replace(_typedText, typed, Vec2(60, 60 + (typed ? typed->getContentSize().height : 0)));
    }

    LayerColor* _panel = nullptr;
    LayerColor* _square = nullptr;
    Sprite* _hint = nullptr;
    Sprite* _typedText = nullptr;
    float _titleHeight = 0;
    std::map<int, LayerColor*> _fingers;  // touch id -> its mark, children of this layer
    std::vector<LayerColor*> _marks;      // where touches lifted, newest last
    std::string _typed;
    bool _keyboardShown = false;
    bool _caretShown = false;
    float _time = 0;
};

}  // namespace

Scene* DemoScene::create() {
    Scene* scene = Scene::create();
    DemoLayer* layer = DemoLayer::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

}  // namespace stage
