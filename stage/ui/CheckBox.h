#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/ui/Widget.h"

#include <array>
#include <functional>
#include <string>

namespace stage {
class Sprite;
}

namespace stage::ui {

// A two-state toggle drawn from five sprites: the background, the background while
// pressed, the check mark (front cross), and disabled versions of the background and the
// cross. Each completed tap toggles the selection after the touch callback has run and
// reports it through the event callback. Only the background image sizes the box.
class CheckBox : public Widget {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    // Null when the box cannot be made. Empty names leave that sprite without an image.
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled,
                            TextureResType texType = TextureResType::LOCAL);
    // The object factory's creator.
    static Ref* createInstance();

    CheckBox();
    ~CheckBox() override;

    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    std::string getDescription() const override { return "CheckBox"; }

    // The five loads in the renderer order, each with `texType`.
    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    // Each ignores an empty name; only the background resizes the box.
    void loadTextureBackGround(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);

    // Raises no event; shows or hides the front cross (never the disabled cross).
    void setSelectedState(bool selected);
    bool getSelectedState() const { return _isSelected; }
    // Replaces the event callback: (this box, SELECTED or UNSELECTED) after each tap.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    Sprite* getBackGroundRenderer() const { return _renderers[kBackGround]; }
    Sprite* getBackGroundSelectedRenderer() const { return _renderers[kBackGroundSelected]; }
    Sprite* getFrontCrossRenderer() const { return _renderers[kFrontCross]; }
    Sprite* getBackGroundDisabledRenderer() const { return _renderers[kBackGroundDisabled]; }
    Sprite* getFrontCrossDisabledRenderer() const { return _renderers[kFrontCrossDisabled]; }

    static ObjectFactory::TInfo __Type;

protected:
    // The renderers in field order (also the add order and the fitting order).
    enum Part { kBackGround, kBackGroundSelected, kFrontCross, kBackGroundDisabled, kFrontCrossDisabled, kParts };
    bool hasRenderers() const;

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void cancelUpEvent() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void loadPart(Part part, const std::string& name, TextureResType texType);
    void selectedEvent();
    void unSelectedEvent();

    std::array<Sprite*, kParts> _renderers{};  // protected children
    bool _isSelected = true;
    ccCheckBoxCallback _checkBoxEventCallback;
    std::array<TextureResType, kParts> _texTypes{};
    std::array<std::string, kParts> _fileNames;
    std::array<bool, kParts> _rendererAdaptDirty{true, true, true, true, true};
};

}  // namespace stage::ui
