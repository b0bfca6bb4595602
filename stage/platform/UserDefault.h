#pragma once

#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace stage {

class UserDefaultStore;

// The persistent key-value store for small settings (flags, counters, scores, strings,
// version codes). Values live in the platform's typed store; entries of the older XML
// file ("UserDefault.xml" in the caches folder) move into the store the first time their
// key is read and leave the file whenever their key is read or written.
//
// Keys are UTF-8; a null key reads as absent (the default comes back) and stores nothing.
// Main thread only.
class UserDefault {
public:
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);

    // Writes the store to disk now (setters only change it in memory; it is also written
    // when the instance is destroyed and when the process exits normally).
    void flush();

    // Computes the legacy file path (first call only) and creates the instance if needed.
    static UserDefault* getInstance();
    // Writes pending changes and deletes the instance.
    static void destroyInstance();
    // The instance if it exists now, else null; never creates one. Lets holders of an old
    // pointer (scripts) tell whether it is still the live instance.
    static UserDefault* existingInstance() { return _userDefault; }
    static const std::string& getXMLFilePath();
    // True when the legacy file can be opened for reading.
    static bool isXMLFileExist();

    // The typed store behind this instance, for callers that keep values of their own
    // kinds (the account platform's list); one store per file, or writes would be lost.
    UserDefaultStore* store() const { return _store; }
    // Computes the legacy file path once per process.
    static void initXMLFilePath();

private:
    UserDefault();
    ~UserDefault();

    // The legacy entry named key, or null. *document receives the parsed file (null when
    // there is none) and is released by deleteNode.
    static tinyxml2::XMLElement* getXMLNodeForKey(const char* key,
                                                  tinyxml2::XMLDocument** document);
    // Removes element (if any) from the file, saving it, and releases the document.
    static void deleteNode(tinyxml2::XMLDocument* document, tinyxml2::XMLElement* element);

    // Reads a legacy entry's text into the store and returns true with *text set; false
    // when the key has no legacy entry with text (an entry without text is removed).
    bool takeLegacyText(const char* key, std::string* text);

    // Removes the key's legacy entry, if any, from the file.
    static void removeLegacyEntry(const char* key);

    UserDefaultStore* _store;

    static UserDefault* _userDefault;
    static std::string _filePath;
    static bool _isFilePathInitialized;
};

}  // namespace stage
