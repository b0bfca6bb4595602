#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/TextAlignment.h"
#include "stage/ui/Widget.h"

#include <functional>
#include <string>

namespace stage::ui {

class UISTTextField;

// The single-line text input widget over an inner UISTTextField. A touch on the widget
// raises the keyboard, a touch elsewhere lowers it. Shows a placeholder while empty, can
// limit its length in characters and can show a mask instead of the text. The four
// input-method happenings are reported from the widget's per-frame update, on the frame
// after they happen, always in the order attach, detach, insert, delete.
class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    // The object factory's creator.
    static Ref* createInstance();

    TextField() = default;
    ~TextField() override;

    bool init() override;
    std::string getDescription() const override { return "TextField"; }
    // Also schedules the per-frame update that reports the events.
    void onEnter() override;
    void update(float delta) override;

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    // A name that names an existing file is used as a TrueType font file (falling back to
    // the system font when it is not a font); any other as a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    // Replaces the entered text, cut to the maximum length at a character boundary. Text
    // that is not valid UTF-8 is refused with a log line. With the mask on, the insert
    // event follows at the next update.
    void setText(const std::string& text);
    const std::string& getStringValue() const;
    // Characters the inner label shows (the placeholder while empty, the mask while on).
    int getStringLength() const;

    // A custom touch area of this size, anchored as the widget, while enabled.
    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    bool hitTest(const Vec2& worldPoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;

    // Lowers the keyboard if this field holds it.
    void didNotSelectSelf();
    void attachWithIME();

    // Nothing is cut when the limit is switched on; setMaxLength re-applies the text.
    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    // The inner field takes only one printable ASCII character; this widget stores and
    // returns whatever it was given (null as empty).
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }

    // The pending flags of the inner field.
    void setAttachWithIME(bool attach);
    bool getAttachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getDetachWithIME() const;
    void setInsertText(bool insert);
    bool getInsertText() const;
    void setDeleteBackward(bool deleteBackward);
    bool getDeleteBackward() const;

    // Replaces the event callback: (this field, event).
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

    void setTextAreaSize(const Size& size) { setContentSize(size); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    UISTTextField* getTextFieldRenderer() const { return _textFieldRenderer; }

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void attachWithIMEEvent();
    void detachWithIMEEvent();
    void insertTextEvent();
    void deleteBackwardEvent();
    void emit(EventType type);
    // After the inner field's size may have changed.
    void textChanged();

    UISTTextField* _textFieldRenderer = nullptr;  // protected child
    float _touchWidth = 0;
    float _touchHeight = 0;
    bool _useTouchArea = false;
    ccTextFieldCallback _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    int _fontType = 0;  // 0 system font, 1 TrueType file
};

}  // namespace stage::ui
