/*
 * Turns a binary .sbi document into a tree of nodes, with one animation manager per document. A
 * top-level load resets the cursor, then reads header, string table, sequences and node records in
 * that order, because the later parts name strings by index. Node records recurse depth first, and
 * a nested document is read by a child reader that shares the map from root nodes to managers. The
 * first bad read sets _failed; from then on primitive reads give zero or empty values and the load
 * returns null. The free functions at the end make stored positions, scales and sizes absolute.
 */
#include "stage/builder/SBReader.h"

#include "stage/builder/LabelNode.h"
#include "stage/builder/NodeLoader.h"
#include "stage/builder/NodeLoaderLibrary.h"
#include "stage/builder/NodeLoaderListener.h"
#include "stage/builder/SBFile.h"
#include "stage/builder/SBKeyframe.h"
#include "stage/builder/SBMemberVariableAssigner.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/text/Label.h"

#include <cinttypes>
#include <cstdint>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace builder {

float __sbResolutionScale = 1.0f;

namespace {

// The magic 69 62 63 63 read as one little-endian word.
constexpr uint32_t kSbiMagic = 0x63636269u;

// Restores a depth counter when a nested read ends, however it ends.
struct SbDepthGuard {
    explicit SbDepthGuard(int& depth) : depth(depth) { ++depth; }
    ~SbDepthGuard() { --depth; }
    int& depth;
};

}  // namespace

SBReader::SBReader(NodeLoaderLibrary* library, SBMemberVariableAssigner* assigner,
                   SBSelectorResolver* resolver, NodeLoaderListener* listener)
    : _nodeLoaderLibrary(library),
      _nodeLoaderListener(listener),
      _memberVariableAssigner(assigner),
      _selectorResolver(resolver) {
    STAGE_SAFE_RETAIN(_nodeLoaderLibrary);
    init();
}

// A child takes over the parent's library, listener, assigner, resolver, root path and document
// chain, but gets its own animation manager from init and no owner; readNestedDocument sets the
// owner afterwards. The chain is a copy, so what one child appends is not seen by its siblings.
SBReader::SBReader(SBReader* parent) {
    init();
    // A null parent (a script's nil) leaves a plain reader.
    if (!parent) return;
    _loadedSpriteSheets = parent->_loadedSpriteSheets;
    _nodeLoaderLibrary = parent->_nodeLoaderLibrary;
    _nodeLoaderListener = parent->_nodeLoaderListener;
    _memberVariableAssigner = parent->_memberVariableAssigner;
    _selectorResolver = parent->_selectorResolver;
    _sbRootPath = parent->_sbRootPath;
    _documentChain = parent->_documentChain;
    STAGE_SAFE_RETAIN(_nodeLoaderLibrary);
}

SBReader::SBReader() { init(); }

SBReader::~SBReader() {
    STAGE_SAFE_RELEASE(_owner);
    STAGE_SAFE_RELEASE(_nodeLoaderLibrary);
    STAGE_SAFE_RELEASE(_animationManager);
}

// setAnimationManager takes its own reference, so the one from new is dropped straight after.
// Besides the constructors, readNodeGraphFromData calls this to swap in a fresh manager; the
// window size is then a default that the caller's parent size replaces.
bool SBReader::init() {
    auto* manager = new SBAnimationManager();
    setAnimationManager(manager);
    manager->release();
    manager->setRootContainerSize(stage::Director::getInstance()->getWinSize());
    return true;
}

void SBReader::setAnimationManager(SBAnimationManager* manager) {
    STAGE_SAFE_RETAIN(manager);
    STAGE_SAFE_RELEASE(_animationManager);
    _animationManager = manager;
}

float SBReader::getResolutionScale() { return __sbResolutionScale; }
void SBReader::setResolutionScale(float scale) { __sbResolutionScale = scale; }

// --- file names ---

bool SBReader::endsWith(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    return text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string SBReader::lastPathComponent(const char* path) {
    std::string text = path ? path : "";
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string SBReader::deletePathExtension(const char* path) {
    std::string text = path ? path : "";
    size_t dot = text.rfind('.');
    // A name without any dot has no extension to remove.
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// --- reading ---

stage::Node* SBReader::readNodeGraphFromFile(const char* file) {
    return readNodeGraphFromFile(file, nullptr);
}

stage::Node* SBReader::readNodeGraphFromFile(const char* file, stage::Ref* owner) {
    return readNodeGraphFromFile(file, owner, stage::Director::getInstance()->getWinSize());
}

stage::Node* SBReader::readNodeGraphFromFile(const char* file, stage::Ref* owner,
                                             const stage::Size& parentSize) {
    if (!file || !*file) return nullptr;
    std::string name = file;
    // The suffix test is case-sensitive: "menu" becomes "menu.sbi" and "menu.sbi" stays, while
    // "menu.SBI" becomes "menu.SBI.sbi". The completed name also serves as the document name.
    if (!endsWith(name, ".sbi")) name += ".sbi";
    stage::FileUtils* files = stage::FileUtils::getInstance();
    auto data = std::make_shared<stage::Data>(files->getDataFromFile(files->fullPathForFilename(name)));
    return readNodeGraphFromData(data, owner, parentSize, name);
}

// _bytes points into the buffer that _data owns, so _data has to live as long as the read.
// Clearing _failed and the string table lets one reader load several documents in turn; an index
// must not reach a string of an earlier document.
void SBReader::beginReading(std::shared_ptr<stage::Data> data) {
    _data = std::move(data);
    _bytes = _data ? _data->getBytes() : nullptr;
    _size = _data && _bytes ? static_cast<long>(_data->getSize()) : 0;
    _currentByte = 0;
    _currentBit = 0;
    _failed = false;
    _stringCache.clear();
}

stage::Node* SBReader::readNodeGraphFromData(std::shared_ptr<stage::Data> data, stage::Ref* owner,
                                             const stage::Size& parentSize) {
    return readNodeGraphFromData(std::move(data), owner, parentSize, std::string());
}

// The manager is swapped before its name, size and owner are set, or these would land on the
// manager of the earlier document. The result is null on failure; on success the managers hang on
// the document roots as user objects.
stage::Node* SBReader::readNodeGraphFromData(std::shared_ptr<stage::Data> data, stage::Ref* owner,
                                             const stage::Size& parentSize, const std::string& documentName) {
    beginReading(std::move(data));
    // A manager that already animates an earlier document stays with that document's root;
    // this document gets a manager of its own (sharing one left it pointing at the first
    // root, which could be gone when the second document ran its sequences).
    if (_animationManager->getRootNode() != nullptr) init();
    _animationManager->setDocumentName(documentName);
    // The chain of documents being read starts at this one: a nested document naming it
    // is not read again, and the chain's length limit counts it.
    _documentChain.clear();
    if (!documentName.empty())
        _documentChain.push_back(stage::FileUtils::getInstance()->fullPathForFilename(documentName));
    STAGE_SAFE_RETAIN(owner);
    STAGE_SAFE_RELEASE(_owner);
    _owner = owner;
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->setOwner(owner);

    auto managers = std::make_shared<ManagerMap>();
    stage::Node* root = readFileWithCleanUp(true, managers);
    if (!root || _failed) {
        managers->clear();
        return nullptr;
    }
    // Managers are attached only after the whole tree is read, because readFileWithCleanUp has
    // just cleared the user objects of all nodes in it. Nested documents are in the map too, since
    // their readers insert into the same one.
    for (auto& entry : *managers) {
        entry.first->setUserObject(entry.second);
        if (_jsControlled) {
            _nodesWithAnimationManagers.pushBack(entry.first);
            _animationManagersForNodes.pushBack(entry.second);
        }
    }
    managers->clear();
    return root;
}

// The map must be set before readNodeGraph, since a nested document found there passes it on to
// its own reader. cleanUp is true for the top document alone: its pass also covers the nested
// trees, which are attached by then.
stage::Node* SBReader::readFileWithCleanUp(bool cleanUp, std::shared_ptr<ManagerMap> managers) {
    if (!readHeader()) return nullptr;
    if (!readStringCache()) return nullptr;
    if (!readSequences()) return nullptr;
    setAnimationManagers(std::move(managers));
    stage::Node* root = readNodeGraph(nullptr);
    if (!root || _failed) return nullptr;
    _animationManagers->insert(root, _animationManager);
    if (cleanUp) cleanUpNodeGraph(root);
    return root;
}

// Logs the reason and gives null for a repeat in the chain, too many open documents, unreadable
// data or a failed child. The child has its own _failed flag, so a broken nested document does not
// by itself end the reading of this one.
stage::Node* SBReader::readNestedDocument(const std::string& file, stage::Node* carrier) {
    std::string name = deletePathExtension((_sbRootPath + file).c_str()) + ".sbi";
    stage::FileUtils* files = stage::FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(name);
    // Full paths are compared, so two spellings of one file match when they resolve alike. Only
    // documents still open count: A holding B twice side by side loads B twice, while A holding B
    // holding A stops at the second A.
    for (const std::string& open : _documentChain) {
        if (open == fullPath) {
            stage::log("SBReader: nested document %s is already being read; not read again", name.c_str());
            return nullptr;
        }
    }
    if (_documentChain.size() >= static_cast<size_t>(kMaxDepth)) {
        stage::log("SBReader: documents nested too deeply at %s", name.c_str());
        return nullptr;
    }
    auto data = std::make_shared<stage::Data>(files->getDataFromFile(fullPath));
    if (data->isNull()) {
        stage::log("SBReader: nested document %s could not be read", name.c_str());
        return nullptr;
    }

    auto* child = new SBReader(this);
    child->autorelease();
    child->_documentChain.push_back(fullPath);
    // Node records of nested documents count towards one nesting limit for the whole load.
    child->_depth = _depth;
    child->_animationManager->setRootContainerSize(carrier->getContentSize());
    child->_animationManager->setDocumentName(name);
    child->beginReading(data);
    STAGE_SAFE_RETAIN(_owner);
    child->_owner = _owner;
    child->_animationManager->setOwner(_owner);
    child->_animationManager->setParentManagerName(_animationManager->getSelfName());

    stage::Node* root = child->readFileWithCleanUp(false, _animationManagers);
    if (!root) {
        stage::log("SBReader: nested document %s is not loaded", name.c_str());
        return nullptr;
    }
    int autoplay = child->_animationManager->getAutoPlaySequenceId();
    // An id of -1 means that no sequence starts by itself. A nested document's sequence is started
    // here; that of a top-level document is not started by this reader.
    if (autoplay != -1) child->_animationManager->runAnimationsForSequenceIdTweenDuration(autoplay, 0.0f);

    // With no owner to receive them, the nested document's owner callbacks and outlets are added
    // to this reader's lists, so they climb level by level to the outermost reader.
    if (_jsControlled && child->_jsControlled && !_owner) {
        const auto& names = child->_ownerCallbackNames;
        auto& nodes = child->_ownerCallbackNodes;
        auto& events = child->_ownerCallbackControlEvents;
        if (!names.empty() && !nodes.empty() && !events.empty()) {
            // Lists of unequal length are read up to the shortest: 3 names, 2 nodes and 3 events
            // pass on 2 entries.
            size_t count = std::min({names.size(), static_cast<size_t>(nodes.size()), events.size()});
            for (size_t i = 0; i < count; ++i) {
                addOwnerCallbackName(names[i]);
                addOwnerCallbackNode(nodes.at(static_cast<ssize_t>(i)));
                addOwnerCallbackControlEvents(events[i].asInt());
            }
        }
        const auto& outletNames = child->_ownerOutletNames;
        auto& outletNodes = child->_ownerOutletNodes;
        size_t outlets = std::min(outletNames.size(), static_cast<size_t>(outletNodes.size()));
        for (size_t i = 0; i < outlets; ++i) {
            addOwnerOutletName(outletNames[i]);
            addOwnerOutletNode(outletNodes.at(static_cast<ssize_t>(i)));
        }
    }
    return root;
}

void SBReader::cleanUpNodeGraph(stage::Node* node) {
    node->setUserObject(nullptr);
    for (stage::Node* child : node->getChildren()) cleanUpNodeGraph(child);
}

// --- primitive reads ---

void SBReader::fail(const char* what) {
    // The first failure is the one logged; callers higher up call fail again with broader
    // messages, which then stay silent.
    if (!_failed) stage::log("SBReader: %s at byte %d; the document is not loaded", what, _currentByte);
    _failed = true;
}

long SBReader::bytesLeft() const {
    if (_failed || _currentByte < 0 || _currentByte >= _size) return 0;
    return _size - _currentByte;
}

// Tests a count before memory is reserved or a loop runs. minBytes is the smallest size of one
// entry: 10 sequences at 6 bytes need 60 bytes left, or the document fails. A count is negative
// when an unsigned value in readInt passes INT_MAX.
bool SBReader::checkCount(int count, int minBytes) {
    if (_failed) return false;
    if (count < 0 || static_cast<long>(count) * minBytes > bytesLeft()) {
        fail("a count larger than the data left");
        return false;
    }
    return true;
}

bool SBReader::getBit() {
    if (_failed) return false;
    if (_currentByte < 0 || _currentByte >= _size) {
        fail("read past the end of the data");
        return false;
    }
    bool bit = (_bytes[_currentByte] & (1u << _currentBit)) != 0;
    if (++_currentBit >= 8) {
        _currentBit = 0;
        ++_currentByte;
    }
    return bit;
}

// Worked through for the byte 0x14, taken lowest bit first as 0, 0, 1, 0, 1: two zeros, the one,
// then the bits 01 make the value 5. Unsigned, that is 5 - 1 = 4; signed, it is 5 / 2 = 2,
// positive because 5 is odd. A value of 4 would be -2 signed, and a value of 1 gives 0 both ways.
int SBReader::readInt(bool isSigned) {
    // Elias gamma: N zero bits, a one bit, then N bits (most significant first).
    int zeros = 0;
    while (!getBit()) {
        if (_failed) return 0;
        if (++zeros > 31) {
            fail("an integer longer than 32 bits");
            return 0;
        }
    }
    uint64_t value = 1;
    for (int i = 0; i < zeros; ++i) {
        value = (value << 1) | (getBit() ? 1u : 0u);
        if (_failed) return 0;
    }
    // Integers end on a byte boundary: the rest of a started byte is skipped, which lets readByte
    // and the other byte reads ignore _currentBit.
    if (_currentBit != 0) {
        _currentBit = 0;
        ++_currentByte;
    }
    if (isSigned) {
        int64_t half = static_cast<int64_t>(value / 2);
        return static_cast<int>((value & 1) ? half : -half);
    }
    return static_cast<int>(static_cast<uint32_t>(value - 1));
}

unsigned char SBReader::readByte() {
    if (bytesLeft() < 1) {
        fail("read past the end of the data");
        return 0;
    }
    return _bytes[_currentByte++];
}

bool SBReader::readBool() { return readByte() != 0; }

// The tag byte keeps common values short: 0 to 3 need nothing more, and 4 is followed by a signed
// integer. Any other tag is followed by four bytes, least significant first, that form the bit
// pattern of the float. A failed tag read gives 0 and so returns 0.0f.
float SBReader::readFloat() {
    unsigned char tag = readByte();
    switch (tag) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return -1.0f;
        case 3: return 0.5f;
        case 4: return static_cast<float>(readInt(true));
        default: break;
    }
    if (bytesLeft() < 4) {
        fail("read past the end of the data");
        return 0.0f;
    }
    uint32_t bits = static_cast<uint32_t>(_bytes[_currentByte]) |
                    static_cast<uint32_t>(_bytes[_currentByte + 1]) << 8 |
                    static_cast<uint32_t>(_bytes[_currentByte + 2]) << 16 |
                    static_cast<uint32_t>(_bytes[_currentByte + 3]) << 24;
    _currentByte += 4;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The length is two bytes with the high byte first, the reverse of the order in readFloat: 0x01
// 0x02 means 258. It counts bytes, not characters.
std::string SBReader::readUTF8() {
    int high = readByte();
    int low = readByte();
    int length = high << 8 | low;
    if (_failed) return {};
    if (length > bytesLeft()) {
        fail("a string longer than the data left");
        return {};
    }
    std::string text(reinterpret_cast<const char*>(_bytes + _currentByte), static_cast<size_t>(length));
    _currentByte += length;
    return text;
}

std::string SBReader::readCachedString() {
    int index = readInt(false);
    if (_failed) return {};
    if (index < 0 || static_cast<size_t>(index) >= _stringCache.size()) {
        fail("a string index outside the string table");
        return {};
    }
    return _stringCache[static_cast<size_t>(index)];
}

// --- document parts ---

bool SBReader::readHeader() {
    // Data that is too short or has the wrong magic returns false without setting _failed; the
    // callers go by the null root.
    if (!_bytes || _size < 4) return false;
    uint32_t magic = static_cast<uint32_t>(_bytes[0]) | static_cast<uint32_t>(_bytes[1]) << 8 |
                     static_cast<uint32_t>(_bytes[2]) << 16 | static_cast<uint32_t>(_bytes[3]) << 24;
    if (magic != kSbiMagic) return false;
    _currentByte = 4;
    int version = readInt(false);
    // The whole header first: a document cut off after its version byte is a cut, not a
    // version (one byte of a version written wider reads as a small number).
    const bool jsControlled = readBool();
    if (_failed) return false;
    if (version != kVersion) {
        stage::log("WARNING! Incompatible sbi file version (file: %d reader: %d)", version, kVersion);
        return false;
    }
    // Stored only once the header is accepted. The flag decides the layout of later records, as
    // readNodeGraph reads a controller name only when it is set, and whether member names go to
    // script lists or to native assigners.
    _jsControlled = jsControlled;
    _animationManager->setJSControlled(_jsControlled);
    return true;
}

bool SBReader::readStringCache() {
    int count = readInt(false);
    // Every string takes at least its two length bytes.
    if (!checkCount(count, 2)) return false;
    _stringCache.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count && !_failed; ++i) _stringCache.push_back(readUTF8());
    return !_failed;
}

bool SBReader::readSequences() {
    int count = readInt(false);
    // Six bytes is the least a sequence takes: one each for duration, name index, id, chained id
    // and the two channel counts.
    if (!checkCount(count, 6)) return false;
    auto& sequences = _animationManager->getSequences();
    for (int i = 0; i < count; ++i) {
        auto* sequence = new SBSequence();
        sequence->setDuration(readFloat());
        sequence->setName(readCachedString().c_str());
        sequence->setSequenceId(readInt(false));
        sequence->setChainedSequenceId(readInt(true));
        bool channels = !_failed && readCallbackKeyframesForSeq(sequence) && readSoundKeyframesForSeq(sequence);
        if (channels) sequences.pushBack(sequence);
        sequence->release();
        if (!channels) return false;
    }
    _animationManager->setAutoPlaySequenceId(readInt(true));
    return !_failed;
}

// With no keyframes, no channel is set. A keyframe's value is the pair of name and target type, in
// this order; script-controlled documents also register a key made of type, colon and name, so
// type 2 with "done" gives "2:done". A channel cut short by a failure is dropped.
bool SBReader::readCallbackKeyframesForSeq(SBSequence* sequence) {
    int count = readInt(false);
    if (!checkCount(count, 3)) return false;
    if (count == 0) return true;
    auto* channel = new SBSequenceProperty();
    for (int i = 0; i < count && !_failed; ++i) {
        float time = readFloat();
        std::string name = readCachedString();
        int targetType = readInt(false);
        if (_failed) break;
        auto* keyframe = new SBKeyframe();
        keyframe->setTime(time);
        keyframe->setValue(stage::Value(stage::ValueVector{stage::Value(name), stage::Value(targetType)}));
        channel->getKeyframes().pushBack(keyframe);
        keyframe->release();
        if (_jsControlled)
            _animationManager->addKeyframeCallback(stage::Value(std::to_string(targetType) + ":" + name));
    }
    if (!_failed) sequence->setCallbackChannel(channel);
    channel->release();
    return !_failed;
}

// Each keyframe's value lists file, pitch, pan and gain, in the order they are stored. As with
// callbacks, the channel is set only when all its keyframes were read.
bool SBReader::readSoundKeyframesForSeq(SBSequence* sequence) {
    int count = readInt(false);
    if (!checkCount(count, 5)) return false;
    if (count == 0) return true;
    auto* channel = new SBSequenceProperty();
    for (int i = 0; i < count && !_failed; ++i) {
        float time = readFloat();
        std::string file = readCachedString();
        float pitch = readFloat();
        float pan = readFloat();
        float gain = readFloat();
        if (_failed) break;
        auto* keyframe = new SBKeyframe();
        keyframe->setTime(time);
        keyframe->setValue(stage::Value(stage::ValueVector{stage::Value(file), stage::Value(pitch),
                                                           stage::Value(pan), stage::Value(gain)}));
        channel->getKeyframes().pushBack(keyframe);
        keyframe->release();
    }
    if (!_failed) sequence->setSoundChannel(channel);
    channel->release();
    return !_failed;
}

SBKeyframe* SBReader::readKeyframe(PropertyType type) {
    const int number = static_cast<int>(type);
    if (number < static_cast<int>(PropertyType::POSITION) || number > static_cast<int>(PropertyType::FLOAT_XY)) {
        // As for a property of that type: the value's length is unknown, so nothing after
        // it can be read.
        stage::log("Unexpected property type: '%d'!\n", number);
        return nullptr;
    }
    auto* keyframe = new SBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());
    int easing = readInt(false);
    keyframe->setEasingType(static_cast<SBKeyframe::EasingType>(easing));
    // Types 2 to 7, CUBIC_IN through ELASTIC_INOUT, are followed by a float option. The others
    // have none, and reading one there would shift the rest of the document.
    if (easing >= 2 && easing <= 7) keyframe->setEasingOpt(readFloat());

    switch (type) {
        case PropertyType::POSITION:
        case PropertyType::SCALE_LOCK:
        case PropertyType::FLOAT_XY: {
            float x = readFloat();
            float y = readFloat();
            keyframe->setValue(stage::Value(stage::ValueVector{stage::Value(x), stage::Value(y)}));
            break;
        }
        case PropertyType::DEGREES: keyframe->setValue(stage::Value(readFloat())); break;
        case PropertyType::CHECK: keyframe->setValue(stage::Value(readBool())); break;
        case PropertyType::BYTE: keyframe->setValue(stage::Value(readByte())); break;
        case PropertyType::COLOR3: {
            unsigned char r = readByte();
            unsigned char g = readByte();
            unsigned char b = readByte();
            stage::ValueMap colour;
            colour["r"] = stage::Value(r);
            colour["g"] = stage::Value(g);
            colour["b"] = stage::Value(b);
            keyframe->setValue(stage::Value(std::move(colour)));
            break;
        }
        case PropertyType::SPRITEFRAME: {
            std::string sheet = readCachedString();
            std::string file = readCachedString();
            if (!_failed) keyframe->setObject(NodeLoader::loadSpriteFrame(this, sheet, file));
            break;
        }
        default: break;
    }
    return _failed ? nullptr : keyframe;
}

// readNodeGraph must have made _animatedProps first; the names of animated properties are gathered
// there for the record being read. If one sequence lists a property twice, the later entry
// replaces the earlier one in the map. The manager hears of the node only when at least one
// sequence is listed.
bool SBReader::readNodeAnimations(stage::Node* node) {
    int sequenceCount = readInt(false);
    if (!checkCount(sequenceCount, 2)) return false;
    SBAnimationManager::NodeSequences sequences;
    // Owns the properties while the map is built, so an early return lets go of them.
    stage::Vector<SBSequenceProperty*> keep;
    for (int i = 0; i < sequenceCount; ++i) {
        int sequenceId = readInt(false);
        int propertyCount = readInt(false);
        if (!checkCount(propertyCount, 3)) return false;
        for (int j = 0; j < propertyCount; ++j) {
            auto* property = new SBSequenceProperty();
            keep.pushBack(property);
            property->release();
            property->setName(readCachedString());
            property->setType(readInt(false));
            int keyframeCount = readInt(false);
            if (!checkCount(keyframeCount, 2)) return false;
            _animatedProps->insert(property->getName());
            for (int k = 0; k < keyframeCount; ++k) {
                SBKeyframe* keyframe = readKeyframe(static_cast<PropertyType>(property->getType()));
                if (!keyframe) return false;
                property->getKeyframes().pushBack(keyframe);
            }
            sequences[sequenceId][property->getName()] = property;
        }
    }
    if (sequenceCount > 0) _animationManager->addNode(node, sequences);
    return !_failed;
}

stage::Node* SBReader::readNodeGraph() { return readNodeGraph(nullptr); }

// Reads one record and, recursively, its children, and returns a node for the caller to attach. A
// placeholder is replaced before members are assigned and children are added, so both reach the
// final node. A null result fails the whole document, since records carry no length by which a bad
// one could be skipped.
stage::Node* SBReader::readNodeGraph(stage::Node* parent) {
    if (_failed) return nullptr;
    // The guard counts this level before the test, so exactly kMaxDepth levels pass. A nested
    // reader starts from its parent's count.
    SbDepthGuard depth(_depth);
    if (_depth > kMaxDepth) {
        fail("node records nested too deeply");
        return nullptr;
    }
    std::string className = readCachedString();
    std::string controllerName;
    if (_jsControlled) controllerName = readCachedString();
    int memberType = readInt(false);
    std::string memberName;
    if (memberType != 0) memberName = readCachedString();
    if (_failed) return nullptr;

    NodeLoader* loader = _nodeLoaderLibrary ? _nodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
    if (!loader) {
        stage::log("no corresponding node loader for %s", className.c_str());
        _failed = true;
        return nullptr;
    }
    stage::Node* node = loader->loadNode(parent, this);
    if (!node) {
        fail("a loader made no node");
        return nullptr;
    }
    if (!_animationManager->getRootNode()) _animationManager->setRootNode(node);
    if (_jsControlled && node == _animationManager->getRootNode()) {
        _animationManager->setDocumentControllerName(controllerName);
        // The manager's address in decimal serves as its name; the 20 digits of a 64-bit value fit
        // the buffer. It is set before the properties are parsed, because readNestedDocument hands
        // it to the child as the name of its parent.
        char self[32];
        std::snprintf(self, sizeof self, "%" PRIuPTR, reinterpret_cast<uintptr_t>(_animationManager));
        _animationManager->setSelfName(self);
    }

    // Made afresh for each record and dropped before the children are read, since the recursion
    // below uses the same member.
    _animatedProps = std::make_unique<std::set<std::string>>();
    if (!readNodeAnimations(node) || !loader->parseProperties(node, parent, this) || _failed) {
        _animatedProps.reset();
        fail("a node record could not be read");
        return nullptr;
    }

    bool nestedRecord = false;
    if (auto* file = dynamic_cast<SBFile*>(node)) {
        stage::Node* nested = file->getSBFileNode();
        if (nested) {
            // setSBFileNode(nullptr) below drops the placeholder's reference, which may be the
            // last one; this one carries the node until its parent takes it with addChild.
            nested->retain();
            nested->autorelease();
            // The nested root enters the tree instead of the placeholder, so it takes over the
            // record's placement in place of what its own document stored, and the record's
            // animations as well. When no nested root was loaded, the empty placeholder stays as
            // the node.
            nested->setPosition(file->getPosition());
            nested->setRotation(file->getRotation());
            nested->setScaleX(file->getScaleX());
            nested->setScaleY(file->getScaleY());
            nested->setTag(file->getTag());
            nested->setVisible(file->isVisible());
            _animationManager->moveAnimationsFromNode(file, nested);
            file->setSBFileNode(nullptr);
            if (_animationManager->getRootNode() == file) _animationManager->setRootNode(nested);
            node = nested;
            nestedRecord = true;
        }
    } else if (auto* placeholder = dynamic_cast<LabelNode*>(node)) {
        stage::Node* label = placeholder->createLabel();
        if (!label) {
            fail("a label could not be made");
            return nullptr;
        }
        _animationManager->moveAnimationsFromNode(placeholder, label);
        if (_animationManager->getRootNode() == placeholder) _animationManager->setRootNode(label);
        node = label;
    }

    // By now the node has its properties, but this record's children are not yet read and the node
    // is not yet attached to its parent.
    if (memberType != 0) assignMember(node, memberType, memberName, nestedRecord);
    assignCustomProperties(node, loader);
    _animatedProps.reset();

    int childCount = readInt(false);
    if (!checkCount(childCount, 3)) return nullptr;
    for (int i = 0; i < childCount; ++i) {
        stage::Node* child = readNodeGraph(node);
        if (!child) {
            fail("a child record could not be read");
            return nullptr;
        }
        node->addChild(child);
    }

    // The nested document's own reader has already announced its root, so it is not announced
    // twice. Otherwise the call comes after the children, innermost first, and a node that listens
    // itself takes the place of the reader's listener.
    if (!nestedRecord) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node))
            listener->nodeLoaded(node, loader);
        else if (_nodeLoaderListener)
            _nodeLoaderListener->nodeLoaded(node, loader);
    }
    return node;
}

// Script-controlled documents gather names in lists: a nested root's name goes to its own manager,
// type 1 to the document's lists and other types to the owner's. Native ones pick a target, type 2
// the owner and type 1 the document root; with no target nothing is assigned. The target is asked
// first, and the reader's assigner only if the target did not take the node.
void SBReader::assignMember(stage::Node* node, int memberType, const std::string& memberName,
                            bool nestedRecord) {
    if (_jsControlled) {
        if (nestedRecord) {
            if (SBAnimationManager* nested = _animationManagers ? _animationManagers->at(node) : nullptr)
                nested->setMemberNameOfParent(memberName);
        } else if (memberType == 1) {
            _animationManager->addDocumentOutletName(memberName);
            _animationManager->addDocumentOutletNode(node);
        } else {
            addOwnerOutletName(memberName);
            addOwnerOutletNode(node);
        }
        return;
    }
    stage::Ref* target = nullptr;
    if (memberType == 2)
        target = _owner;
    else if (memberType == 1)
        target = _animationManager->getRootNode();
    if (!target) return;
    bool assigned = false;
    if (auto* assigner = dynamic_cast<SBMemberVariableAssigner*>(target))
        assigned = assigner->assignMemberVariable(target, memberName.c_str(), node);
    if (!assigned && _memberVariableAssigner)
        _memberVariableAssigner->assignMemberVariable(target, memberName.c_str(), node);
}

// Applies to native documents and to nodes that are assigners themselves; the reader's assigner
// gets a property only after such a node has returned false for it.
void SBReader::assignCustomProperties(stage::Node* node, NodeLoader* loader) {
    stage::ValueMap& custom = loader->getCustomProperties();
    if (custom.empty() || _jsControlled) return;
    auto* assigner = dynamic_cast<SBMemberVariableAssigner*>(node);
    if (!assigner) return;
    for (const auto& entry : custom) {
        if (!assigner->assignCustomProperty(node, entry.first.c_str(), entry.second) && _memberVariableAssigner)
            _memberVariableAssigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
    }
}

// --- script lists ---

void SBReader::addOwnerCallbackNode(stage::Node* node) {
    if (node) _ownerCallbackNodes.pushBack(node);
}

void SBReader::addDocumentCallbackName(const std::string& name) {
    _animationManager->addDocumentCallbackName(name);
}

void SBReader::addDocumentCallbackNode(stage::Node* node) { _animationManager->addDocumentCallbackNode(node); }

void SBReader::addDocumentCallbackControlEvents(int events) {
    _animationManager->addDocumentCallbackControlEvents(events);
}

void SBReader::addOwnerOutletNode(stage::Node* node) {
    if (node) _ownerOutletNodes.pushBack(node);
}

stage::ValueVector SBReader::getOwnerCallbackNames() const { return sbStringValues(_ownerCallbackNames); }

stage::ValueVector SBReader::getOwnerOutletNames() const { return sbStringValues(_ownerOutletNames); }

// --- conversions ---

namespace {
// A percentage of a container length in whole units. Values come from the file: past the
// range of int they saturate, and not-a-number gives 0, rather than convert out of range.
float sbWholePercent(float value, float of) {
    // The fraction is cut towards zero: 12.5 percent of 250 is 31.25 and gives 31.
    double whole = std::trunc(static_cast<double>(of * value / 100.0f));
    if (std::isnan(whole)) return 0.0f;
    return static_cast<float>(std::clamp(whole, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
}  // namespace

// In a 480 by 320 container the point (10, 20) becomes (10, 300) from the top left, (470, 300)
// from the top right and (470, 20) from the bottom right; (50, 25) as a percentage becomes (240,
// 80). A type that matches no case gives the origin.
stage::Vec2 getAbsolutePosition(const stage::Vec2& pt, SBReader::PositionType type,
                                const stage::Size& containerSize, const std::string& /*propName*/) {
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (type) {
        case SBReader::PositionType::RELATIVE_BOTTOM_LEFT: return pt;
        case SBReader::PositionType::RELATIVE_TOP_LEFT: return {pt.x, h - pt.y};
        case SBReader::PositionType::RELATIVE_TOP_RIGHT: return {w - pt.x, h - pt.y};
        case SBReader::PositionType::RELATIVE_BOTTOM_RIGHT: return {w - pt.x, pt.y};
        case SBReader::PositionType::PERCENT:
            return {sbWholePercent(pt.x, w), sbWholePercent(pt.y, h)};
        case SBReader::PositionType::MULTIPLY_RESOLUTION:
            return {pt.x * __sbResolutionScale, pt.y * __sbResolutionScale};
    }
    return {0.0f, 0.0f};
}

// Sets the scale outright, whatever the node had before. With a resolution scale of 2, a stored
// 0.5 becomes 1 under MULTIPLY_RESOLUTION; for other types it stays 0.5.
void setRelativeScale(stage::Node* node, float scaleX, float scaleY, SBReader::ScaleType type,
                      const std::string& /*propName*/) {
    if (type == SBReader::ScaleType::MULTIPLY_RESOLUTION) {
        scaleX *= __sbResolutionScale;
        scaleY *= __sbResolutionScale;
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

// For 50 by 20 in a 480 by 320 container, type 1 gives 240 by 64, type 2 gives 430 by 300, type 3
// gives 240 by 20 and type 4 gives 50 by 64. Type 5 follows the resolution scale, and an unknown
// type is logged and leaves the size as it was.
stage::Size getAbsoluteSize(float width, float height, int sizeType, const stage::Size& container) {
    const auto percent = sbWholePercent;
    switch (sizeType) {
        case 0: return {width, height};
        case 1: return {percent(width, container.width), percent(height, container.height)};
        case 2: return {container.width - width, container.height - height};
        case 3: return {percent(width, container.width), height};
        case 4: return {width, percent(height, container.height)};
        case 5: return {width * __sbResolutionScale, height * __sbResolutionScale};
        default: stage::log("Unknown SB type."); return {width, height};
    }
}

}  // namespace builder
