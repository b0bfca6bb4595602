// Linux implementation of the user defaults: the typed store is UserDefaultStore (a file
// in the writable folder, standing in for the platform's user-defaults domain) and the
// legacy XML file sits in the caches folder of FileUtilsLinux.
#include "stage/platform/UserDefault.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/AtomicFile.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/platform/linux/UserDefaultStore.h"

namespace stage {

UserDefault* UserDefault::_userDefault = nullptr;
// Empty until the first getInstance() call fills it in.
std::string UserDefault::_filePath;
bool UserDefault::_isFilePathInitialized = false;

namespace {

constexpr const char* kLegacyFileName = "UserDefault.xml";
constexpr const char* kStoreFileName = "UserDefault.store";

// 0, or the errno of the write that failed.
int saveDocument(tinyxml2::XMLDocument* document, const std::string& path) {
    tinyxml2::XMLPrinter printer;
    document->Print(&printer);
    // CStrSize() counts the closing zero byte, which does not belong in the file.
    return writeFileAtomically(path, std::string(printer.CStr(), printer.CStrSize() - 1)) ? 0 : errno;
}

// Stores a value read from the legacy file (the setter removes its entry from the file)
// and writes the store at once.
template <typename T, typename Setter>
T adopt(UserDefault* self, const char* key, T value, Setter setter) {
    (self->*setter)(key, value);
    // The setter has already removed the legacy entry, so without this write a crash could lose
    // the value from both files.
    self->flush();
    return value;
}

}  // namespace

UserDefault::UserDefault() {
    FileUtils* files = FileUtils::getInstance();
    // The store's name is appended without a separator, so the writable path has to end in a
    // slash, as "./" does.
    const std::string folder = files ? files->getWritablePath() : std::string("./");
    _store = new UserDefaultStore(folder + kStoreFileName);
}

UserDefault::~UserDefault() {
    delete _store;  // writes pending changes
}

UserDefault* UserDefault::getInstance() {
    // Comes before the instance is handed out, because getters and setters look into the legacy
    // file at this path.
    initXMLFilePath();
    if (!_userDefault) {
        // Every process exit that runs atexit handlers writes what the game stored.
        static bool exitHookInstalled = false;
        // The flag outlives destroyInstance(), so a later instance does not add a second handler.
        if (!exitHookInstalled) {
            // Reads the static pointer at exit: it flushes whichever instance is current, and does
            // nothing after destroyInstance().
            std::atexit([] {
                if (_userDefault)
                    _userDefault->flush();
            });
            exitHookInstalled = true;
        }
        _userDefault = new UserDefault();
    }
    return _userDefault;
}

// Clearing the pointer lets the next getInstance() make a new instance with a new store; pointers
// handed out before are no longer valid.
void UserDefault::destroyInstance() {
    delete _userDefault;
    _userDefault = nullptr;
}

const std::string& UserDefault::getXMLFilePath() {
    return _filePath;
}

// Tests by opening for reading, so a file that cannot be read counts as absent.
bool UserDefault::isXMLFileExist() {
    FILE* file = std::fopen(_filePath.c_str(), "r");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

void UserDefault::initXMLFilePath() {
    if (_isFilePathInitialized)
        return;
    std::string caches = FileUtilsLinux::getCachesPath();
    // Both "caches" and "caches/" give "caches/UserDefault.xml".
    if (!caches.empty() && caches.back() == '/')
        caches.pop_back();
    _filePath = caches + "/" + kLegacyFileName;
    _isFilePathInitialized = true;
}

// Reads and parses the whole file again at each call and returns the first child of the root whose
// name is the key. The element lives inside *document, which the caller must delete even when null
// comes back; *document itself is null when there was no key or no file.
tinyxml2::XMLElement* UserDefault::getXMLNodeForKey(const char* key,
                                                    tinyxml2::XMLDocument** document) {
    *document = nullptr;
    if (!key || !isXMLFileExist())
        return nullptr;
    auto* doc = new tinyxml2::XMLDocument();
    *document = doc;
    FileUtils* files = FileUtils::getInstance();
    const std::string text = files ? files->getStringFromFile(_filePath) : std::string();
    if (text.empty()) {
        log("can not read xml file");
        return nullptr;
    }
    doc->Parse(text.c_str(), text.size());
    tinyxml2::XMLElement* root = doc->RootElement();
    if (!root) {
        log("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* child = root->FirstChildElement();
    // No entry is left to move: the file goes, and later lookups end at isXMLFileExist().
    if (!child) {
        std::remove(_filePath.c_str());
        return nullptr;
    }
    for (; child; child = child->NextSiblingElement()) {
        if (std::string(child->Name()) == key)
            return child;
    }
    return nullptr;
}

// Takes over the document and frees it in every case; the element goes with it and must not be
// used afterwards. Without an element the file is left alone.
void UserDefault::deleteNode(tinyxml2::XMLDocument* document, tinyxml2::XMLElement* element) {
    if (document && element) {
        element->Parent()->DeleteChild(element);
        if (const int error = saveDocument(document, _filePath))
            log("UserDefault: cannot write '%s': %s", _filePath.c_str(), std::strerror(error));
    }
    delete document;
}

// True with the entry's text, leaving the entry in the file for the caller's setter to remove. An
// entry without text is removed here and counts as missing, so the getter falls back to the store.
// A null key finds nothing, hence the getters' own check afterwards.
bool UserDefault::takeLegacyText(const char* key, std::string* text) {
    tinyxml2::XMLDocument* document = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    // The text belongs to the document, so it is copied before the document is deleted.
    if (node && node->GetText()) {
        *text = node->GetText();
        delete document;  // the setter the caller runs removes the entry from the file
        return true;
    }
    deleteNode(document, node);
    return false;
}

// The getters look into the legacy file first, so an entry left there would hide a value set later
// under its key.
void UserDefault::removeLegacyEntry(const char* key) {
    tinyxml2::XMLDocument* document = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    deleteNode(document, node);
}

// Each getter: a legacy entry moves into the store (its setter removes it from the file)
// and its value comes back; otherwise the store's value, or the default.

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    std::string text;
    // Only the exact text "true" is true; "1" or "TRUE" gives false.
    if (takeLegacyText(key, &text))
        return adopt(this, key, text == "true", &UserDefault::setBoolForKey);
    if (!key)
        return defaultValue;
    auto entry = _store->get(key);
    return entry ? entry->toBool() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    std::string text;
    if (takeLegacyText(key, &text))
        // Leading digits as atoi reads them, saturating where atoi would overflow.
        return adopt(this, key, UserDefaultStore::Entry::fromString(text).toInt(),
                     &UserDefault::setIntegerForKey);
    if (!key)
        return defaultValue;
    auto entry = _store->get(key);
    return entry ? entry->toInt() : defaultValue;
}

float UserDefault::getFloatForKey(const char* key) {
    return getFloatForKey(key, 0.0f);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    std::string text;
    // atof reads as far as the text is a number: "0.5x" gives 0.5, and "abc" gives 0 rather than
    // the default.
    if (takeLegacyText(key, &text))
        return adopt(this, key, static_cast<float>(std::atof(text.c_str())),
                     &UserDefault::setFloatForKey);
    if (!key)
        return defaultValue;
    auto entry = _store->get(key);
    return entry ? entry->toFloat() : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key) {
    return getDoubleForKey(key, 0.0);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    std::string text;
    // As for floats, text that is no number gives 0 and the default is not used.
    if (takeLegacyText(key, &text))
        return adopt(this, key, std::atof(text.c_str()), &UserDefault::setDoubleForKey);
    if (!key)
        return defaultValue;
    auto entry = _store->get(key);
    return entry ? entry->toDouble() : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key) {
    return getStringForKey(key, std::string());
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::string text;
    // With T a reference, adopt() makes no copy of its own; what it returns refers to the local
    // text, which is copied into the result before it goes.
    if (takeLegacyText(key, &text))
        return adopt<const std::string&>(this, key, text, &UserDefault::setStringForKey);
    if (!key)
        return defaultValue;
    auto entry = _store->get(key);
    return entry ? entry->toString() : defaultValue;
}

// Each setter first removes a legacy entry of the key from the file.

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!key)
        return;
    removeLegacyEntry(key);
    _store->set(key, UserDefaultStore::Entry::fromBool(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!key)
        return;
    removeLegacyEntry(key);
    _store->set(key, UserDefaultStore::Entry::fromInt(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (!key)
        return;
    removeLegacyEntry(key);
    _store->set(key, UserDefaultStore::Entry::fromFloat(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (!key)
        return;
    removeLegacyEntry(key);
    _store->set(key, UserDefaultStore::Entry::fromDouble(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!key)
        return;
    removeLegacyEntry(key);
    _store->set(key, UserDefaultStore::Entry::fromString(value));
}

// The setters leave this to their caller; within this class only adopt() and the exit handler call
// it.
void UserDefault::flush() {
    _store->synchronize();
}

}  // namespace stage
