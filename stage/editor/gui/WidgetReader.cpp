/*
 * Reads the properties that widgets have in common and writes them to a widget, from a JSON
 * dictionary or from a packed node tree. The JSON path looks each key up by name and sets the
 * widget directly. The packed path walks the child nodes in stored order, so values that belong
 * together are gathered in pending members and written when the pass ends: beginSetBasicProperties
 * first, then the key matchers for each child, then endSetBasicProperties. Those members live in
 * the one shared reader object, so a pass has to end before the same reader starts on another
 * widget. The remaining helpers turn resource records, colours and cap insets into values for
 * derived readers.
 */
#include "stage/editor/gui/WidgetReader.h"

#include <cstdlib>

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/foundation/Utils.h"
#include "stage/scene/Director.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "stage/ui/Widget.h"

namespace editor {

// These spellings are part of the file format. The packed matchers compare them with the stored
// key as whole, case-sensitive text, so a changed letter makes the value go unread without an
// error.
const char* P_IgnoreSize = "ignoreSize";
const char* P_SizeType = "sizeType";
const char* P_PositionType = "positionType";
const char* P_SizePercentX = "sizePercentX";
const char* P_SizePercentY = "sizePercentY";
const char* P_PositionPercentX = "positionPercentX";
const char* P_PositionPercentY = "positionPercentY";
const char* P_AdaptScreen = "adaptScreen";
const char* P_Width = "width";
const char* P_Height = "height";
const char* P_Tag = "tag";
// All lower case, unlike the keys around it, and it has to stay so to match.
const char* P_ActionTag = "actiontag";
const char* P_TouchAble = "touchAble";
const char* P_Name = "name";
const char* P_X = "x";
const char* P_Y = "y";
const char* P_ScaleX = "scaleX";
const char* P_ScaleY = "scaleY";
const char* P_Rotation = "rotation";
const char* P_Visbile = "visible";
const char* P_ZOrder = "ZOrder";
const char* P_LayoutParameter = "layoutParameter";
const char* P_Type = "type";
const char* P_Gravity = "gravity";
const char* P_RelativeName = "relativeName";
const char* P_RelativeToName = "relativeToName";
const char* P_Align = "align";
const char* P_MarginLeft = "marginLeft";
const char* P_MarginRight = "marginRight";
const char* P_MarginTop = "marginTop";
const char* P_MarginDown = "marginDown";
const char* P_Opacity = "opacity";
const char* P_ColorR = "colorR";
const char* P_ColorG = "colorG";
const char* P_ColorB = "colorB";
const char* P_FlipX = "flipX";
const char* P_FlipY = "flipY";
const char* P_AnchorPointX = "anchorPointX";
const char* P_AnchorPointY = "anchorPointY";
const char* P_ResourceType = "resourceType";
const char* P_Path = "path";

using stage::ui::LinearLayoutParameter;
using stage::ui::RelativeLayoutParameter;
using stage::ui::Widget;

// Registers the reader with the object factory by name during static initialization, so it can be
// requested by the string alone.
stage::ObjectFactory::TInfo WidgetReader::__Type("WidgetReader", &WidgetReader::createInstance);

namespace {

// Enumerations stored as integers; a value outside the enumeration reads as its first one.
Widget::SizeType widgetSizeTypeOf(int v) {
    // Only 1 selects percent; 0, 2 and -1 alike give absolute.
    return v == 1 ? Widget::SizeType::PERCENT : Widget::SizeType::ABSOLUTE;
}
Widget::PositionType widgetPositionTypeOf(int v) {
    return v == 1 ? Widget::PositionType::PERCENT : Widget::PositionType::ABSOLUTE;
}
LinearLayoutParameter::LinearGravity widgetGravityOf(int v) {
    // The last enumerator is the upper bound of the check below. An enumerator added after it
    // would be read as 0 until this line names the new last one.
    const int last = int(LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);
    return LinearLayoutParameter::LinearGravity(v >= 0 && v <= last ? v : 0);
}
RelativeLayoutParameter::RelativeAlign widgetAlignOf(int v) {
    // Same bound as for gravity: a stored value of last + 1 or -1 becomes 0 instead of an
    // enumerator that does not exist.
    const int last = int(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_RIGHTALIGN);
    return RelativeLayoutParameter::RelativeAlign(v >= 0 && v <= last ? v : 0);
}

}  // namespace

// The three parsers are public std::function members, so the text conversion can be replaced on a
// reader without touching the matchers that call them.
WidgetReader::WidgetReader() {
    parseIntValue = [](const std::string& text) { return std::atoi(text.c_str()); };
    // Goes through parseIntValue at each call, so a replaced integer parser takes effect here too.
    // Only text that parses to 1 is true: "1" is, while "0", "2" and "true" (which atoi reads as
    // 0) are not.
    parseBoolValue = [this](const std::string& text) { return parseIntValue(text) == 1; };
    parseFloatValue = [](const std::string& text) { return float(stage::utils::atof(text.c_str())); };
}

// Created on the first call and kept from then on. Callers share the object and its pending
// members, so they must not delete it.
WidgetReader* WidgetReader::getInstance() {
    static WidgetReader* instance = new WidgetReader();
    return instance;
}

// Hands the factory the shared reader, not a new one, so each request by name reaches the same
// object as getInstance.
stage::Ref* WidgetReader::createInstance() { return getInstance(); }

// Sets the widget key by key, without the pending members. Apart from ignoreSize, visible and
// layoutParameter, the values are set whether or not the dictionary has the key, so an absent key
// replaces what the widget had. Colour, opacity, anchor and flips are not handled here; a caller
// that wants them also calls setColorPropsFromJsonDictionary.
void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // Tested for presence first, so that a dictionary without the key leaves the widget's own
    // setting; visible is treated the same way below.
    if (dict->checkObjectExist_json(options, P_IgnoreSize))
        widget->ignoreContentAdaptWithSize(dict->getBooleanValue_json(options, P_IgnoreSize));
    widget->setSizeType(widgetSizeTypeOf(dict->getIntValue_json(options, P_SizeType)));
    widget->setPositionType(widgetPositionTypeOf(dict->getIntValue_json(options, P_PositionType)));
    widget->setSizePercent(stage::Vec2(dict->getFloatValue_json(options, P_SizePercentX),
                                       dict->getFloatValue_json(options, P_SizePercentY)));
    widget->setPositionPercent(stage::Vec2(dict->getFloatValue_json(options, P_PositionPercentX),
                                           dict->getFloatValue_json(options, P_PositionPercentY)));
    stage::Size size;
    // With adaptScreen set, the window size at load time replaces the stored width and height,
    // which are then not even read.
    if (dict->getBooleanValue_json(options, P_AdaptScreen)) {
        size = stage::Director::getInstance()->getWinSize();
    } else {
        size = stage::Size(dict->getFloatValue_json(options, P_Width), dict->getFloatValue_json(options, P_Height));
    }
    widget->setContentSize(size);
    widget->setTag(dict->getIntValue_json(options, P_Tag));
    widget->setActionTag(dict->getIntValue_json(options, P_ActionTag));
    widget->setTouchEnabled(dict->getBooleanValue_json(options, P_TouchAble));
    widget->setName(dict->getStringValue_json(options, P_Name, "default"));
    widget->setPosition(stage::Vec2(dict->getFloatValue_json(options, P_X), dict->getFloatValue_json(options, P_Y)));
    // An absent scale has to read as 1, because 0 would shrink the widget to nothing.
    widget->setScaleX(dict->getFloatValue_json(options, P_ScaleX, 1.0f));
    widget->setScaleY(dict->getFloatValue_json(options, P_ScaleY, 1.0f));
    widget->setRotation(dict->getFloatValue_json(options, P_Rotation));
    if (dict->checkObjectExist_json(options, P_Visbile))
        widget->setVisible(dict->getBooleanValue_json(options, P_Visbile));
    widget->setLocalZOrder(dict->getIntValue_json(options, P_ZOrder));
    const rapidjson::Value& parameter = dict->getSubDictionary_json(options, P_LayoutParameter);
    // Anything but an object here leaves the widget's present layout parameter in place.
    if (parameter.IsObject()) setLayoutParameterFromJson(widget, parameter);
}

// Type 1 builds a linear parameter and type 2 a relative one, the same numbers as in the packed
// form. Each reads only its own keys; the margins are common to both and are set once after the
// switch.
void WidgetReader::setLayoutParameterFromJson(Widget* widget, const rapidjson::Value& parameter) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    stage::ui::LayoutParameter* result = nullptr;
    switch (dict->getIntValue_json(parameter, P_Type)) {
        case 2: {
            RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
            relative->setRelativeName(dict->getStringValue_json(parameter, P_RelativeName, ""));
            relative->setRelativeToWidgetName(dict->getStringValue_json(parameter, P_RelativeToName, ""));
            relative->setAlign(widgetAlignOf(dict->getIntValue_json(parameter, P_Align)));
            result = relative;
            break;
        }
        case 1: {
            LinearLayoutParameter* linear = LinearLayoutParameter::create();
            linear->setGravity(widgetGravityOf(dict->getIntValue_json(parameter, P_Gravity)));
            result = linear;
            break;
        }
        // Leaves before the margins are read: without a known type there is no parameter to hold
        // them, and the widget keeps the one it has.
        default: return;
    }
    // The arguments go in the order left, top, right, bottom, with marginDown as the bottom one.
    result->setMargin(stage::ui::Margin(
        dict->getFloatValue_json(parameter, P_MarginLeft), dict->getFloatValue_json(parameter, P_MarginTop),
        dict->getFloatValue_json(parameter, P_MarginRight), dict->getFloatValue_json(parameter, P_MarginDown)));
    widget->setLayoutParameter(result);
}

// Opacity is written only when its key is there, but the colour is always written: a dictionary
// without colour keys turns the widget white.
void WidgetReader::setColorPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // The cast keeps the low eight bits, so a stored 300 becomes 44 and 256 becomes 0.
    if (dict->checkObjectExist_json(options, P_Opacity))
        widget->setOpacity(uint8_t(dict->getIntValue_json(options, P_Opacity)));
    widget->setColor(jsonColor(options, P_ColorR, P_ColorG, P_ColorB, stage::Color3B(255, 255, 255)));
    setAnchorPointForWidget(widget, options);
    const bool flipX = dict->getBooleanValue_json(options, P_FlipX);
    const bool flipY = dict->getBooleanValue_json(options, P_FlipY);
    widget->setFlippedX(flipX);
    widget->setFlippedY(flipY);
}

// Replaces only the axes the dictionary has. With a current anchor of (0.5, 0.5) and only
// anchorPointX stored as 0, the result is (0, 0.5); with neither key the widget is not touched at
// all.
void WidgetReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const bool hasX = dict->checkObjectExist_json(options, P_AnchorPointX);
    const bool hasY = dict->checkObjectExist_json(options, P_AnchorPointY);
    if (!hasX && !hasY) return;
    const stage::Vec2& current = widget->getAnchorPoint();
    widget->setAnchorPoint(stage::Vec2(hasX ? dict->getFloatValue_json(options, P_AnchorPointX, current.x) : current.x,
                                       hasY ? dict->getFloatValue_json(options, P_AnchorPointY, current.y) : current.y));
}

// Starts a packed pass. Position, opacity and anchor are taken from the widget, so writing them
// back at the end changes nothing when the node lacks their keys. Colour is the exception: it
// starts as white, so a node with only colorR 10 ends as (10, 255, 255).
void WidgetReader::beginSetBasicProperties(Widget* widget) {
    pendingPosition = widget->getPosition();
    pendingColor = stage::Color3B(255, 255, 255);
    widget->setColor(pendingColor);
    pendingOpacity = widget->getOpacity();
    pendingAnchorPoint = widget->getAnchorPoint();
    adaptScreen = false;
    // The pending percents and sizes keep the numbers of the previous widget; only these flags
    // stop them from being used. A new pending value without a starting value from the widget
    // needs a flag cleared here.
    hasSizePercentX = hasSizePercentY = hasPositionPercentX = hasPositionPercentY = false;
    hasWidth = hasHeight = false;
}

// Ends a packed pass by writing the gathered values. Colour, opacity, position and anchor are
// written unconditionally, so anything a derived reader set on the widget directly for these
// during the pass is overwritten; it has to change the pending members instead.
void WidgetReader::endSetBasicProperties(Widget* widget) {
    // Both axes go through one setter, so an axis the node lacks is filled from the widget. For
    // example, a stored positionPercentX of 0.25 on a widget at (0, 0.5) gives (0.25, 0.5).
    if (hasPositionPercentX || hasPositionPercentY) {
        const stage::Vec2& current = widget->getPositionPercent();
        widget->setPositionPercent(stage::Vec2(hasPositionPercentX ? pendingPositionPercentX : current.x,
                                               hasPositionPercentY ? pendingPositionPercentY : current.y));
    }
    if (hasSizePercentX || hasSizePercentY) {
        const stage::Vec2& current = widget->getSizePercent();
        widget->setSizePercent(stage::Vec2(hasSizePercentX ? pendingSizePercentX : current.x,
                                           hasSizePercentY ? pendingSizePercentY : current.y));
    }
    const stage::Size current = widget->getContentSize();
    stage::Size size(hasWidth ? pendingWidth : current.width, hasHeight ? pendingHeight : current.height);
    if (adaptScreen) size = stage::Director::getInstance()->getWinSize();
    widget->setColor(pendingColor);
    // Wraps modulo 256 as in the JSON path: 256 becomes 0 and -1 becomes 255.
    widget->setOpacity(uint8_t(pendingOpacity & 0xff));
    // Without a stored size the widget keeps its own. The ignore flag is asked for only now, after
    // the whole node has been read, so ignoreSize counts even when it is stored after width and
    // height.
    if ((hasWidth || hasHeight || adaptScreen) && !widget->isIgnoreContentAdaptWithSize())
        widget->setContentSize(size);
    widget->setPosition(pendingPosition);
    widget->setAnchorPoint(pendingAnchorPoint);
}

// Matches one child against the basic keys. Single values are set on the widget at once; those
// that need a partner, such as x and y, wait in the pending members, so calls belong between
// beginSetBasicProperties and endSetBasicProperties. The value must not be null, as it is read as
// a C string.
bool WidgetReader::setBasicPropertyFromBinary(Widget* widget, CsbLoader* loader, stExpCsbNode* child,
                                              const std::string& key, const char* value) {
    if (key == P_IgnoreSize) {
        widget->ignoreContentAdaptWithSize(parseBoolValue(value));
    } else if (key == P_SizeType) {
        widget->setSizeType(widgetSizeTypeOf(parseIntValue(value)));
    } else if (key == P_PositionType) {
        widget->setPositionType(widgetPositionTypeOf(parseIntValue(value)));
    } else if (key == P_SizePercentX) {
        pendingSizePercentX = parseFloatValue(value);
        // Records that the number belongs to this node; without the flag endSetBasicProperties
        // would ignore it.
        hasSizePercentX = true;
    } else if (key == P_SizePercentY) {
        pendingSizePercentY = parseFloatValue(value);
        hasSizePercentY = true;
    } else if (key == P_PositionPercentX) {
        pendingPositionPercentX = parseFloatValue(value);
        hasPositionPercentX = true;
    } else if (key == P_PositionPercentY) {
        pendingPositionPercentY = parseFloatValue(value);
        hasPositionPercentY = true;
    } else if (key == P_Width) {
        pendingWidth = parseFloatValue(value);
        hasWidth = true;
    } else if (key == P_Height) {
        pendingHeight = parseFloatValue(value);
        hasHeight = true;
    } else if (key == P_Tag) {
        widget->setTag(parseIntValue(value));
    } else if (key == P_ActionTag) {
        widget->setActionTag(parseIntValue(value));
    } else if (key == P_TouchAble) {
        widget->setTouchEnabled(parseBoolValue(value));
    } else if (key == P_Name) {
        // An empty stored name becomes "default", the fallback the JSON path passes for an absent
        // one. A node without the key leaves the widget's name alone.
        widget->setName(value[0] == '\0' ? "default" : value);
    } else if (key == P_X) {
        pendingPosition.x = parseFloatValue(value);
    } else if (key == P_Y) {
        pendingPosition.y = parseFloatValue(value);
    } else if (key == P_ScaleX) {
        widget->setScaleX(parseFloatValue(value));
    } else if (key == P_ScaleY) {
        widget->setScaleY(parseFloatValue(value));
    } else if (key == P_Rotation) {
        widget->setRotation(parseFloatValue(value));
    } else if (key == P_Visbile) {
        widget->setVisible(parseBoolValue(value));
    } else if (key == P_ZOrder) {
        widget->setLocalZOrder(parseIntValue(value));
    } else if (key == P_LayoutParameter) {
        // This property is a subtree: its data is in the child's own children, so the node is
        // passed on and the value is not used.
        setLayoutParameterFromBinary(widget, loader, child);
    } else {
        // Tells the caller that the key is still unclaimed, so that it can try the next set of
        // keys.
        return false;
    }
    return true;
}

// Follows the same contract as setBasicPropertyFromBinary: flips are set at once, while opacity,
// colour channels and anchor axes wait for endSetBasicProperties.
bool WidgetReader::setColorPropertyFromBinary(Widget* widget, const std::string& key, const char* value) {
    if (key == P_Opacity) {
        // Stays a full int here; endSetBasicProperties cuts it to eight bits.
        pendingOpacity = parseIntValue(value);
    } else if (key == P_ColorR) {
        pendingColor.r = uint8_t(parseIntValue(value));
    } else if (key == P_ColorG) {
        pendingColor.g = uint8_t(parseIntValue(value));
    } else if (key == P_ColorB) {
        pendingColor.b = uint8_t(parseIntValue(value));
    } else if (key == P_FlipX) {
        widget->setFlippedX(parseBoolValue(value));
    } else if (key == P_FlipY) {
        widget->setFlippedY(parseBoolValue(value));
    } else if (key == P_AnchorPointX) {
        pendingAnchorPoint.x = parseFloatValue(value);
    } else if (key == P_AnchorPointY) {
        pendingAnchorPoint.y = parseFloatValue(value);
    } else {
        return false;
    }
    return true;
}

// The children may come in any order, and gravity or a margin can precede the type. So both kinds
// of parameter are filled during the loop, and the type picks one of them afterwards.
void WidgetReader::setLayoutParameterFromBinary(Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    stage::ui::Margin margin;
    // Matches neither kind, so a node without a type leaves the widget's layout parameter as it
    // was.
    int type = -1;
    stExpCsbNode* children = node->GetChildArray(loader);
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        const char* value = children[i].GetValue(loader);
        if (key == P_Type) {
            type = parseIntValue(value);
        } else if (key == P_Gravity) {
            linear->setGravity(widgetGravityOf(parseIntValue(value)));
        } else if (key == P_RelativeName) {
            relative->setRelativeName(value);
        } else if (key == P_RelativeToName) {
            relative->setRelativeToWidgetName(value);
        } else if (key == P_Align) {
            relative->setAlign(widgetAlignOf(parseIntValue(value)));
        } else if (key == P_MarginLeft) {
            margin.left = parseFloatValue(value);
        } else if (key == P_MarginTop) {
            margin.top = parseFloatValue(value);
        } else if (key == P_MarginRight) {
            margin.right = parseFloatValue(value);
        } else if (key == P_MarginDown) {
            margin.bottom = parseFloatValue(value);
        }
    }
    // Margins are gathered apart from the two parameters because a margin key does not tell which
    // kind it is for.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (type == 2) {
        widget->setLayoutParameter(relative);
    } else if (type == 1) {
        widget->setLayoutParameter(linear);
    }
}

// Runs a whole pass with the basic keys only; an opacity, colour, flip or anchor key in the node
// has no effect here. A null or childless node still goes through begin and end, which leaves the
// widget white.
void WidgetReader::setPropsFromBinary(Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    beginSetBasicProperties(widget);
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        // The result is dropped on purpose of the loop's simple contract: a key that matches
        // nothing is skipped.
        setBasicPropertyFromBinary(widget, loader, &children[i], key, children[i].GetValue(loader));
    }
    endSetBasicProperties(widget);
}

std::string WidgetReader::getResourcePath(const rapidjson::Value& record, const std::string& key, int type) const {
    const char* path = DictionaryHelper::getInstance()->getStringValue_json(record, key.c_str(), "");
    // No name names no file (not the file's folder).
    if (path[0] == '\0') return std::string();
    // Type 1 is a texture name within a plist, so no folder is put before it. Type 0 is a file
    // relative to the folder GUIReader holds at the time of the call: with "ui/" there, "ok.png"
    // becomes "ui/ok.png".
    if (type == 1) return path;
    if (type == 0) return GUIReader::getInstance()->getFilePath() + path;
    return std::string();
}

// Works by position, not by key: the path is the first child, whatever its name. Types are treated
// as in the JSON overload.
std::string WidgetReader::getResourcePath(CsbLoader* loader, stExpCsbNode* node, int type) const {
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    if (children == nullptr || node->GetChildNum() < 1) return std::string();
    const std::string path = children[0].GetValue(loader);
    // "ab" counts as no path, while "a.b" passes.
    if (path.size() < 3) return std::string();
    if (type == 1) return path;
    if (type == 0) return GUIReader::getInstance()->getFilePath() + path;
    return std::string();
}

int WidgetReader::getResourceType(CsbLoader* loader, stExpCsbNode* node) const {
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    // The type is the third child, so a node with fewer than three reads as 0, a local file.
    if (children == nullptr || node->GetChildNum() < 3) return 0;
    return parseIntValue(children[2].GetValue(loader));
}

// The loop for derived readers. It neither begins nor ends a pass, so the caller puts it between
// beginSetBasicProperties and endSetBasicProperties; otherwise the common keys land in pending
// members that are stale or never applied. With a null node the callback is not called.
void WidgetReader::forEachOwnPackedKey(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node,
                                       const std::function<void(stExpCsbNode*, const std::string&, const char*)>& use) {
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        stExpCsbNode* child = &children[i];
        const std::string key = child->GetName(loader);
        const char* value = child->GetValue(loader);
        // Common keys are taken first, so a derived reader cannot receive a key of its own that
        // has the same name as one of them.
        if (setCommonPropertyFromBinary(widget, loader, child, key, value)) continue;
        // The key is a local string of this iteration; a callback that needs it later has to copy
        // it.
        use(child, key, value);
    }
}

WidgetReader::TextureRecord WidgetReader::jsonTextureRecord(const rapidjson::Value& options, const char* key) const {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const rapidjson::Value& record = dict->getSubDictionary_json(options, key);
    const int type = dict->getIntValue_json(record, P_ResourceType);
    TextureRecord texture;
    texture.path = getResourcePath(record, P_Path, type);
    // Other types gave an empty path: nothing is loaded whatever the type.
    texture.type = type == 1 ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL;
    return texture;
}

WidgetReader::TextureRecord WidgetReader::csbTextureRecord(CsbLoader* loader, stExpCsbNode* node) const {
    const int type = getResourceType(loader, node);
    TextureRecord texture;
    // The path is resolved with the raw type, before the next line narrows it to two values. A
    // type of 5 gives an empty path with LOCAL; resolving from the narrowed type would turn it
    // into a file path.
    texture.path = getResourcePath(loader, node, type);
    texture.type = type == 1 ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL;
    return texture;
}

// Writes one field per call into the caller's rectangle. Fields whose keys never come keep what
// the caller put there, so it has to start with its defaults and use the rectangle only after the
// loop.
bool WidgetReader::setCapInsetFromBinary(const std::string& key, const char* value, stage::Rect& insets) const {
    if (key == "capInsetsX") {
        insets.origin.x = parseFloatValue(value);
    } else if (key == "capInsetsY") {
        insets.origin.y = parseFloatValue(value);
    } else if (key == "capInsetsWidth") {
        insets.size.width = parseFloatValue(value);
    } else if (key == "capInsetsHeight") {
        insets.size.height = parseFloatValue(value);
    } else {
        return false;
    }
    return true;
}

// Width and height fall back separately: with size 1 and only capInsetsWidth stored as 20, the
// extent is 20 by 1.
stage::Rect WidgetReader::jsonCapInsets(const rapidjson::Value& options, float size) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    return stage::Rect(dict->getFloatValue_json(options, "capInsetsX"), dict->getFloatValue_json(options, "capInsetsY"),
                       dict->getFloatValue_json(options, "capInsetsWidth", size),
                       dict->getFloatValue_json(options, "capInsetsHeight", size));
}

// Each channel falls back on its own. With a white default and only the green key stored as 300,
// the result is (255, 44, 255).
stage::Color3B WidgetReader::jsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                                       const stage::Color3B& def) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    return stage::Color3B(uint8_t(dict->getIntValue_json(options, r, def.r)),
                          uint8_t(dict->getIntValue_json(options, g, def.g)),
                          uint8_t(dict->getIntValue_json(options, b, def.b)));
}

}  // namespace editor
