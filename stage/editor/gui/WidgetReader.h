#pragma once

#include <functional>
#include <string>

#include "stage/editor/gui/WidgetReaderProtocol.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/Types.h"
#include "stage/ui/Widget.h"

namespace editor {

// The option keys every widget has.
extern const char* P_IgnoreSize;
extern const char* P_SizeType;
extern const char* P_PositionType;
extern const char* P_SizePercentX;
extern const char* P_SizePercentY;
extern const char* P_PositionPercentX;
extern const char* P_PositionPercentY;
extern const char* P_AdaptScreen;
extern const char* P_Width;
extern const char* P_Height;
extern const char* P_Tag;
extern const char* P_ActionTag;
extern const char* P_TouchAble;
extern const char* P_Name;
extern const char* P_X;
extern const char* P_Y;
extern const char* P_ScaleX;
extern const char* P_ScaleY;
extern const char* P_Rotation;
extern const char* P_Visbile;
extern const char* P_ZOrder;
extern const char* P_LayoutParameter;
extern const char* P_Type;
extern const char* P_Gravity;
extern const char* P_RelativeName;
extern const char* P_RelativeToName;
extern const char* P_Align;
extern const char* P_MarginLeft;
extern const char* P_MarginRight;
extern const char* P_MarginTop;
extern const char* P_MarginDown;
extern const char* P_Opacity;
extern const char* P_ColorR;
extern const char* P_ColorG;
extern const char* P_ColorB;
extern const char* P_FlipX;
extern const char* P_FlipY;
extern const char* P_AnchorPointX;
extern const char* P_AnchorPointY;
extern const char* P_ResourceType;
extern const char* P_Path;

// Reads the properties every widget has, in both file forms; the base of the widget
// readers. Each reader is one shared object (made by its first request). A packed pass
// collects position, size, percents, colour, opacity and anchor in pending fields and
// applies them at its end; the fields a node does not carry are left alone there, so
// nothing passes from one widget to the next.
class WidgetReader : public stage::Ref, public WidgetReaderProtocol {
public:
    WidgetReader();
    ~WidgetReader() override = default;

    static WidgetReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void setColorPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

    static void setAnchorPointForWidget(stage::ui::Widget* widget, const rapidjson::Value& options);

    // The path of a JSON resource record; empty when `key` is absent or the type unknown.
    std::string getResourcePath(const rapidjson::Value& record, const std::string& key,
                                int type) const;
    // The path of a packed resource node (child 0); empty when shorter than 3 characters.
    std::string getResourcePath(CsbLoader* loader, stExpCsbNode* node, int type) const;
    // The type of a packed resource node (child 2); 0 when absent.
    int getResourceType(CsbLoader* loader, stExpCsbNode* node) const;

    std::function<int(const std::string&)> parseIntValue;
    std::function<bool(const std::string&)> parseBoolValue;
    std::function<float(const std::string&)> parseFloatValue;

protected:
    // A resource record's texture: its path and its type as the widgets take it.
    struct TextureRecord {
        std::string path;
        stage::ui::Widget::TextureResType type = stage::ui::Widget::TextureResType::LOCAL;
    };
    TextureRecord jsonTextureRecord(const rapidjson::Value& options, const char* key) const;
    TextureRecord csbTextureRecord(CsbLoader* loader, stExpCsbNode* node) const;
    // Three integer keys as a colour, each absent one `def`, each taken modulo 256.
    static stage::Color3B jsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                                    const stage::Color3B& def);
    // "capInsetsX", "capInsetsY", "capInsetsWidth", "capInsetsHeight" of a packed loop into
    // `insets`; true when the key was one of them.
    bool setCapInsetFromBinary(const std::string& key, const char* value, stage::Rect& insets) const;
    // The JSON cap insets: 0 for an absent origin, `size` for an absent width or height.
    static stage::Rect jsonCapInsets(const rapidjson::Value& options, float size);
    // The common and the additional common keys of a widget reader's packed loop.
    bool setCommonPropertyFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* child,
                                     const std::string& key, const char* value) {
        return setBasicPropertyFromBinary(widget, loader, child, key, value) ||
               setColorPropertyFromBinary(widget, key, value);
    }

    // Each child of a packed options node that is none of the common keys (those are
    // applied on the way), in the node's order, as (child, key, value).
    void forEachOwnPackedKey(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node,
                             const std::function<void(stExpCsbNode*, const std::string&, const char*)>& use);

    void beginSetBasicProperties(stage::ui::Widget* widget);
    void endSetBasicProperties(stage::ui::Widget* widget);
    // One child of a packed options node against the common keys; true when it matched.
    bool setBasicPropertyFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* child,
                                    const std::string& key, const char* value);
    // The same against the keys the widget readers add (opacity, colour, flips, anchor).
    bool setColorPropertyFromBinary(stage::ui::Widget* widget, const std::string& key, const char* value);
    void setLayoutParameterFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node);
    static void setLayoutParameterFromJson(stage::ui::Widget* widget, const rapidjson::Value& parameter);

    float pendingSizePercentX = 0;
    float pendingSizePercentY = 0;
    float pendingPositionPercentX = 0;
    float pendingPositionPercentY = 0;
    float pendingWidth = 0;
    float pendingHeight = 0;
    stage::Color3B pendingColor{0, 0, 0};
    int pendingOpacity = 255;
    stage::Vec2 pendingPosition;
    bool adaptScreen = false;
    stage::Vec2 pendingAnchorPoint;
    // Which of the collected keys the node of the running pass carried.
    bool hasSizePercentX = false;
    bool hasSizePercentY = false;
    bool hasPositionPercentX = false;
    bool hasPositionPercentY = false;
    bool hasWidth = false;
    bool hasHeight = false;

    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
