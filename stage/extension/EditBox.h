#pragma once

#include "stage/extension/ControlButton.h"
#include "stage/foundation/IMEDelegate.h"

#include <string>

namespace stage::extension {

class EditBoxImpl;
class Scale9Sprite;

// A one-line text input: a button whose background shows the box, two labels that show
// the text or the placeholder while the user is not typing, and a native field of the
// platform over the box while he is. Reports "began", "changed", "ended" and "return" to
// one script handler.
class EditBox : public ControlButton, public IMEDelegate {
public:
    enum class KeyboardReturnType { DEFAULT = 0, DONE, SEND, SEARCH, GO };
    enum class InputMode { ANY = 0, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag { PASSWORD = 0, SENSITIVE, INITIAL_CAPS_WORD, INITIAL_CAPS_SENTENCE, INTIAL_CAPS_ALL_CHARACTERS };

    // Null when the box cannot be initialised; the pressed and disabled backgrounds are
    // optional.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    EditBox();
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg);

    // One kind-9 script handler per box, called with (event name, box).
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    // Null is ignored.
    void setText(const char* text);
    const char* getText();
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder();
    void setInputMode(InputMode inputMode);
    // The stored value (0 for a new box; the implementation then has no limit).
    void setMaxLength(int maxLength);
    int getMaxLength();
    void setInputFlag(InputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);

    // ---- Node overrides ----
    void setPosition(const Vec2& pos) override;
    using Node::setPosition;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onExit() override;

    // ---- keyboard notices ----
    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

    void touchDownAction(Ref* sender, Control::EventType controlEvent);
    EditBoxImpl* getImpl() const { return _editBoxImpl; }

protected:
    void updatePosition(float dt);
    // The box's rectangle in world space.
    Rect worldRect();

    EditBoxImpl* _editBoxImpl = nullptr;
    InputMode _editBoxInputMode = InputMode::SINGLE_LINE;
    InputFlag _editBoxInputFlag = InputFlag::INTIAL_CAPS_ALL_CHARACTERS;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    int _maxLength = 0;
    float _adjustHeight = 0;
    int _scriptEditBoxHandler = 0;
};

}  // namespace stage::extension
