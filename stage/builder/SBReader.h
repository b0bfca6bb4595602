#pragma once

#include "stage/builder/SBAnimationManager.h"
#include "stage/foundation/Data.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace stage {
class Node;
}

namespace builder {

class NodeLoader;
class NodeLoaderLibrary;
class NodeLoaderListener;
class SBMemberVariableAssigner;
class SBSelectorResolver;
class SBKeyframe;

extern float __sbResolutionScale;

// Reads one builder document (".sbi") into a tree of nodes and its animation manager.
// Documents come from downloaded packages: every read checks the bytes left, and the first
// fault (a read past the end, a string index outside the cache, a count the data cannot
// hold, nesting too deep) stops the load, which then returns null.
class SBReader : public stage::Ref {
public:
    enum class PropertyType {
        POSITION = 0,
        SIZE,
        POINT,
        POINT_LOCK,
        SCALE_LOCK,
        DEGREES,
        INTEGER,
        FLOAT,
        FLOAT_VAR,
        CHECK,
        SPRITEFRAME,
        TEXTURE,
        BYTE,
        COLOR3,
        COLOR4F_VAR,
        FLIP,
        BLEND_MODE,
        FNT_FILE,
        TEXT,
        FONT_TTF,
        INTEGER_LABELED,
        BLOCK,
        ANIMATION,
        SBFILE,
        STRING,
        BLOCK_CONTROL,
        FLOAT_SCALE,
        FLOAT_XY,
    };
    enum class FloatType { _0 = 0, _1, MINUS1, _05, INTEGER, FULL };
    enum class PlatformType { ALL = 0, IOS, MAC };
    enum class TargetType { NONE = 0, DOCUMENT_ROOT, OWNER };
    enum class PositionType {
        RELATIVE_BOTTOM_LEFT = 0,
        RELATIVE_TOP_LEFT,
        RELATIVE_TOP_RIGHT,
        RELATIVE_BOTTOM_RIGHT,
        PERCENT,
        MULTIPLY_RESOLUTION,
    };
    enum class SizeType {
        ABSOLUTE = 0,
        PERCENT,
        RELATIVE_CONTAINER,
        HORIZONTAL_PERCENT,
        VERTICAL_PERCENT,
        MULTIPLY_RESOLUTION,
    };
    enum class ScaleType { ABSOLUTE = 0, MULTIPLY_RESOLUTION };

    // The format version this reader understands.
    static constexpr int kVersion = 5;
    // Deepest nesting of node records, and of documents inside documents.
    static constexpr int kMaxDepth = 256;

    using ManagerMap = stage::Map<stage::Node*, SBAnimationManager*>;

    SBReader(NodeLoaderLibrary* library, SBMemberVariableAssigner* assigner = nullptr,
             SBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    explicit SBReader(SBReader* parent);
    SBReader();
    ~SBReader() override;

    bool init();

    stage::Node* readNodeGraphFromFile(const char* file);
    stage::Node* readNodeGraphFromFile(const char* file, stage::Ref* owner);
    stage::Node* readNodeGraphFromFile(const char* file, stage::Ref* owner, const stage::Size& parentSize);
    stage::Node* readNodeGraphFromData(std::shared_ptr<stage::Data> data, stage::Ref* owner,
                                       const stage::Size& parentSize);
    // The same for the bytes of the file named (as looked for), which the manager's log
    // lines name.
    stage::Node* readNodeGraphFromData(std::shared_ptr<stage::Data> data, stage::Ref* owner,
                                       const stage::Size& parentSize, const std::string& documentName);
    stage::Node* readFileWithCleanUp(bool cleanUp, std::shared_ptr<ManagerMap> managers);
    // Reads the nested document named by a SBFile property into the load (null when it is
    // missing, unreadable, or already being read further up: a document naming itself).
    stage::Node* readNestedDocument(const std::string& file, stage::Node* carrier);

    static bool endsWith(const std::string& text, const std::string& ending);
    static std::string lastPathComponent(const char* path);
    static std::string deletePathExtension(const char* path);

    // Points the reader at a document's bytes, from byte 0, bit 0, with no fault yet.
    void beginReading(std::shared_ptr<stage::Data> data);

    // Primitive reads. After a fault they return zero values and the load fails.
    int readInt(bool isSigned);
    float readFloat();
    bool readBool();
    unsigned char readByte();
    std::string readUTF8();
    std::string readCachedString();
    bool getBit();

    bool readHeader();
    bool readStringCache();
    bool readSequences();
    stage::Node* readNodeGraph(stage::Node* parent);
    stage::Node* readNodeGraph();
    // Null after a fault, or for a type number no property has (logged; nothing is read).
    SBKeyframe* readKeyframe(PropertyType type);
    bool readCallbackKeyframesForSeq(SBSequence* sequence);
    bool readSoundKeyframesForSeq(SBSequence* sequence);
    void cleanUpNodeGraph(stage::Node* node);

    // Fails the load: logs the first fault only; later reads return zero values.
    void fail(const char* what);
    bool hasFailed() const { return _failed; }
    // Fails unless count elements of at least minBytes each could fit in the bytes left.
    bool checkCount(int count, int minBytes = 1);
    // Bytes from the current position to the end of the data.
    long bytesLeft() const;

    const std::string& getSBRootPath() const { return _sbRootPath; }
    void setSBRootPath(const char* path) { _sbRootPath = path ? path : ""; }
    SBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(SBAnimationManager* manager);
    std::shared_ptr<ManagerMap> getAnimationManagers() const { return _animationManagers; }
    void setAnimationManagers(std::shared_ptr<ManagerMap> managers) { _animationManagers = std::move(managers); }
    SBSelectorResolver* getSBSelectorResolver() const { return _selectorResolver; }
    SBMemberVariableAssigner* getSBMemberVariableAssigner() const { return _memberVariableAssigner; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _nodeLoaderLibrary; }
    std::set<std::string>* getAnimatedProperties() { return _animatedProps.get(); }
    std::set<std::string>& getLoadedSpriteSheet() { return _loadedSpriteSheets; }
    stage::Ref* getOwner() const { return _owner; }
    bool isJSControlled() const { return _jsControlled; }
    const std::vector<std::string>& getStringCache() const { return _stringCache; }

    static float getResolutionScale();
    static void setResolutionScale(float scale);

    void addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.emplace_back(name); }
    void addOwnerCallbackNode(stage::Node* node);
    void addOwnerCallbackControlEvents(int events) { _ownerCallbackControlEvents.emplace_back(events); }
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(stage::Node* node);
    void addDocumentCallbackControlEvents(int events);
    void addOwnerOutletName(const std::string& name) { _ownerOutletNames.emplace_back(name); }
    void addOwnerOutletNode(stage::Node* node);
    stage::ValueVector getOwnerCallbackNames() const;
    stage::Vector<stage::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    stage::ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }
    stage::ValueVector getOwnerOutletNames() const;
    stage::Vector<stage::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    stage::Vector<stage::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    stage::Vector<SBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

private:
    bool readNodeAnimations(stage::Node* node);
    void assignMember(stage::Node* node, int memberType, const std::string& memberName, bool nestedRecord);
    void assignCustomProperties(stage::Node* node, NodeLoader* loader);

    std::shared_ptr<stage::Data> _data;
    const unsigned char* _bytes = nullptr;
    long _size = 0;
    int _currentByte = -1;
    int _currentBit = -1;
    bool _failed = false;
    int _depth = 0;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    stage::Ref* _owner = nullptr;
    SBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<ManagerMap> _animationManagers;
    std::unique_ptr<std::set<std::string>> _animatedProps;
    NodeLoaderLibrary* _nodeLoaderLibrary = nullptr;
    NodeLoaderListener* _nodeLoaderListener = nullptr;
    SBMemberVariableAssigner* _memberVariableAssigner = nullptr;
    SBSelectorResolver* _selectorResolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    stage::Vector<stage::Node*> _ownerOutletNodes;
    stage::Vector<stage::Node*> _nodesWithAnimationManagers;
    stage::Vector<SBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    stage::Vector<stage::Node*> _ownerCallbackNodes;
    stage::ValueVector _ownerCallbackControlEvents;
    std::string _sbRootPath;
    bool _jsControlled = false;
    // Full paths of the documents this reader's document is nested in, its own last.
    std::vector<std::string> _documentChain;
};

// Conversions shared by the reader, the loaders and the animation manager.
stage::Vec2 getAbsolutePosition(const stage::Vec2& pt, SBReader::PositionType type,
                                const stage::Size& containerSize, const std::string& propName);
void setRelativeScale(stage::Node* node, float scaleX, float scaleY, SBReader::ScaleType type,
                      const std::string& propName);
// The size table: a size read with its type against the container.
stage::Size getAbsoluteSize(float width, float height, int sizeType, const stage::Size& containerSize);

}  // namespace builder
