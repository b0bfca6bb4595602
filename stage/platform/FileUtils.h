#pragma once

#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "stage/foundation/Data.h"
#include "stage/foundation/Value.h"

namespace stage {

// The one road from a file name to a full path and from a full path to bytes.
//
// A relative name is resolved by trying every search path, and within it every
// resolution directory, in list order; the first existing file wins and is kept in the
// full-path cache under the name as it was asked for. A filename lookup dictionary can
// replace a requested name before the search. Absolute names ("/...") are used as given.
//
// Process-wide singleton; the platform's subclass is created by getInstance(). Not
// reference counted. Main thread only (reading by absolute path is safe from any thread).
class FileUtils {
public:
    // The shared instance, created and initialised on first use; null when init fails.
    static FileUtils* getInstance();
    // Deletes the shared instance; the next getInstance() builds a fresh one.
    static void destroyInstance();
    // The shared instance if it exists now, else null; never creates one. Lets holders of
    // an old pointer (scripts) tell whether it is still the live instance.
    static FileUtils* existingInstance() { return s_sharedFileUtils; }

    virtual ~FileUtils();

    // Empties the full-path cache.
    virtual void purgeCachedEntries();

    // Whole file as text, up to its first zero byte; empty on failure.
    virtual std::string getStringFromFile(const std::string& filename);
    // Whole file as bytes, zero bytes kept; empty on failure or for an empty file.
    virtual std::string getDataForLua(const std::string& filename);
    // Whole file as bytes; a null Data when the name is empty or nothing could be read.
    virtual Data getDataFromFile(const std::string& filename);
    // Whole file read with the given fopen mode into a malloc'd buffer the caller frees.
    // *size gets the bytes read; null with *size 0 when the file cannot be read.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode,
                                       ssize_t* size);
    // One entry of a zip archive (the path is used as given, not searched), matched
    // case-sensitively, in a malloc'd buffer the caller frees. Null with *size 0 when
    // the archive or entry cannot be opened or its bytes do not match its header.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath,
                                              const std::string& filename, ssize_t* size);

    // Full path of a name: see the class comment. A name found nowhere comes back
    // unchanged (and is not cached); the empty name gives the empty string.
    virtual std::string fullPathForFilename(const std::string& filename);

    // Reads a property-list dictionary whose "metadata"/"version" is 1 and installs its
    // "filenames" map as the lookup dictionary. Anything else leaves the current one.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    // Replaces the lookup dictionary (requested name -> replacement) and empties the cache.
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

    // The folder of relativeFile (up to its last "/") followed by the looked-up filename.
    // No search and no existence test.
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    // Resolution directories ("hd/", "sd/", ...). Each entry is empty or ends in "/";
    // set adds the empty entry last unless one was given, and empties the cache.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Adds one directory first or last; the cache is kept.
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    // Search paths. Relative entries get the default resource root in front; each entry
    // is empty or ends in "/"; set adds the root last unless it is already there, and
    // empties the cache.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    // Adds one path first or last; duplicates allowed, the cache is kept.
    void addSearchPath(const std::string& path, bool front = false);
    virtual const std::vector<std::string>& getSearchPaths() const;

    // The folder where the game may write, ending in "/".
    virtual std::string getWritablePath() const = 0;

    // Whether the name resolves to an existing file (absolute names are tested as given).
    // Found names are cached.
    virtual bool isFileExist(const std::string& filename);
    // The full paths a lookup of the name tries, in the order it tries them, whether or
    // not they exist: for messages that say where a file was looked for. An absolute
    // name is its own one path; the empty name has none.
    std::vector<std::string> getSearchedPaths(const std::string& filename);
    // True when the path starts with "/".
    virtual bool isAbsolutePath(const std::string& path) const;

    // A stored flag that no lookup consults.
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify();

    // Property lists. The base class reads nothing and writes nothing.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    // Writes dict as an XML property list to fullPath (used as given); true on success.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    // The cache as it stands, requested name -> full path (for diagnostics).
    const std::unordered_map<std::string, std::string>& getFullPathCache() const {
        return _fullPathCache;
    }

protected:
    FileUtils();

    // Adds the default resource root to the search paths and the empty resolution
    // directory; true.
    virtual bool init();

    // The dictionary's replacement for a name, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;

    // Whether a path (absolute, or relative to the resource folder) names an existing file.
    virtual bool isFileExistInternal(const std::string& filename) const = 0;

    // Full path of filename within searchPath + (directory part of filename) + resolution
    // directory, or the empty string.
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath);

    // directory + filename when that exists, else the empty string.
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename);
    // The full path that directory + filename names, whether or not it exists.
    virtual std::string pathInDirectory(const std::string& directory, const std::string& filename) const;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    // Prefix of relative search paths; empty when relative paths mean the resource folder.
    std::string _defaultResRootPath;
    std::unordered_map<std::string, std::string> _fullPathCache;

    static FileUtils* s_sharedFileUtils;

private:
    // The one reading routine behind the three whole-file readers.
    Data getData(const std::string& filename, bool forString);
};

}  // namespace stage
