/*
 * Resolves file names to full paths and reads whole files and zip entries into memory. The
 * whole-file readers resolve their name through the shared instance's fullPathForFilename, which
 * answers from the cache or tries each search path with each resolution directory; zip archives
 * are opened by the path as given. The search lists, the lookup dictionary and the cache are
 * shared state: cached paths depend on the other three, so replacing one of those as a whole also
 * clears the cache. init has to run before a search, because empty lists yield no candidates.
 */
#include "stage/platform/FileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <unzip.h>

namespace stage {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

// The popup flag is process-wide and survives destroyInstance().
static bool s_popupNotify = true;

namespace {

// An empty path stays empty instead of becoming "/", which would turn a relative prefix into the
// root folder.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A name cut after its last "/": the folder part (empty or ending in "/") and the file.
struct NameParts {
    std::string folder;
    std::string file;
};

// "img/hero.png" gives "img/" and "hero.png". The slash stays with the folder, so the two parts
// joined again give the original name.
NameParts splitName(const std::string& filename) {
    const size_t pos = filename.find_last_of('/');
    if (pos == std::string::npos)
        return {std::string(), filename};
    return {filename.substr(0, pos + 1), filename.substr(pos + 1)};
}

// An open stdio file that closes itself.
struct File {
    FILE* fp = nullptr;
    // A failed open leaves fp null; users test it before reading, and the destructor then has
    // nothing to close.
    File(const std::string& path, const char* mode) : fp(std::fopen(path.c_str(), mode)) {}
    ~File() {
        if (fp)
            std::fclose(fp);
    }
    // A copy would close the same FILE a second time.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

// Length of an open regular file, or -1. Folders and devices are refused: seeking to
// the end of them gives no meaningful length.
long regularFileLength(FILE* fp) {
    // Asks about the open handle, not the path, so the file that is checked is the one that is
    // read.
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    if (std::fseek(fp, 0, SEEK_END) != 0)
        return -1;
    long length = std::ftell(fp);
    // Rewinds as part of the measurement: the callers read from the current position and need it
    // at the first byte.
    if (length < 0 || std::fseek(fp, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

}  // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    // Without this reset, existingInstance() would keep returning the deleted object.
    s_sharedFileUtils = nullptr;
}

bool FileUtils::init() {
    // Copies the root as it is now, so a subclass has to set _defaultResRootPath before this runs.
    // The empty resolution below makes a search try the plain folder.
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() { _fullPathCache.clear(); }

// ---------------------------------------------------------------------------------------
// Reading

Data FileUtils::getData(const std::string& filename, bool forString) {
    Data ret;
    if (filename.empty())
        return ret;

    FileUtils* shared = getInstance();
    const std::string fullPath = shared ? shared->fullPathForFilename(filename)
                                        : fullPathForFilename(filename);

    File file(fullPath, forString ? "rt" : "rb");
    if (!file.fp)
        return ret;
    const long length = regularFileLength(file.fp);
    if (length < 0)
        return ret;

    // The extra byte in text mode holds the terminator that getStringFromFile relies on. It is not
    // counted in the size given to the Data.
    const size_t capacity = static_cast<size_t>(length) + (forString ? 1 : 0);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity > 0 ? capacity : 1));
    if (!buffer)
        return ret;
    const size_t readSize = std::fread(buffer, 1, static_cast<size_t>(length), file.fp);
    if (forString)
        buffer[readSize] = '\0';

    // An empty file leaves ret untouched, so callers see the same result as for a failed read.
    // Only in that case is the buffer freed here.
    if (readSize > 0)
        ret.fastSet(buffer, static_cast<ssize_t>(readSize));
    else
        std::free(buffer);
    return ret;
}

Data FileUtils::getDataFromFile(const std::string& filename) { return getData(filename, false); }

std::string FileUtils::getStringFromFile(const std::string& filename) {
    Data data = getData(filename, true);
    if (data.isNull())
        return std::string();
    // The buffer holds a zero byte after the last byte read: the text ends at the first one.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

std::string FileUtils::getDataForLua(const std::string& filename) {
    Data data = getData(filename, false);
    if (data.isNull())
        return std::string();
    return std::string(reinterpret_cast<const char*>(data.getBytes()),
                       static_cast<size_t>(data.getSize()));
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode,
                                      ssize_t* size) {
    if (size)
        *size = 0;
    if (filename.empty() || !mode)
        return nullptr;

    // Resolves through the shared instance even when called on another object, so its search lists
    // and cache apply. This object's own are used only when there is no shared instance.
    FileUtils* shared = getInstance();
    const std::string fullPath = shared ? shared->fullPathForFilename(filename)
                                        : fullPathForFilename(filename);
    File file(fullPath, mode);
    if (!file.fp)
        return nullptr;
    const long length = regularFileLength(file.fp);
    if (length < 0)
        return nullptr;

    // malloc(0) may return null, which would look like a failure. With at least one byte, an empty
    // file gives a valid buffer and size 0.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (!buffer)
        return nullptr;
    const size_t readSize = std::fread(buffer, 1, static_cast<size_t>(length), file.fp);
    // Fewer bytes than the measured length is not an error in itself: *size reports what was read.
    // Only a stream error discards the buffer.
    if (std::ferror(file.fp)) {
        std::free(buffer);
        return nullptr;
    }
    if (size)
        *size = static_cast<ssize_t>(readSize);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath,
                                             const std::string& filename, ssize_t* size) {
    if (size)
        *size = 0;
    if (zipFilePath.empty())
        return nullptr;

    unzFile zip = unzOpen(zipFilePath.c_str());
    if (!zip)
        return nullptr;

    unsigned char* buffer = nullptr;
    uLong declared = 0;
    bool ok = false;
    // Runs once; each break jumps to the shared cleanup below. ok becomes true only as the last
    // step, so leaving early frees the buffer and returns null.
    do {
        if (unzLocateFile(zip, filename.c_str(), 1 /* case-sensitive */) != UNZ_OK)
            break;
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        declared = info.uncompressed_size;

        // Read in chunks rather than trusting the declared size for one allocation: a
        // damaged header must not make us allocate what the entry never delivers.
        size_t capacity = 0;
        size_t total = 0;
        bool readFailed = false;
        while (total < declared) {
            // Grows only when full, doubling from 64 KiB and capped at the declared size: an entry
            // of 100000 bytes gets 65536, then 100000. The cap also means the loop can never read
            // past that size.
            if (total == capacity) {
                size_t grown = capacity ? capacity * 2 : 64 * 1024;
                if (grown > declared)
                    grown = declared;
                auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
                // A failed realloc leaves the old block valid, and buffer still points to it, so
                // the cleanup below can free it.
                if (!bigger) {
                    readFailed = true;
                    break;
                }
                buffer = bigger;
                capacity = grown;
            }
            const size_t want = capacity - total;
            // unzReadCurrentFile returns its count as an int, so a single request is kept to 1
            // GiB, which fits.
            const unsigned chunk = want > (1u << 30) ? (1u << 30) : static_cast<unsigned>(want);
            const int got = unzReadCurrentFile(zip, buffer + total, chunk);
            if (got <= 0) {
                // An error, or the entry ended before its declared size.
                readFailed = true;
                break;
            }
            total += static_cast<size_t>(got);
        }
        // Closing after a complete read checks the entry's CRC.
        const int closeResult = unzCloseCurrentFile(zip);
        // Tested only after the close, so the entry is closed on failed reads too.
        if (readFailed || total != declared || closeResult != UNZ_OK)
            break;
        if (!buffer) {
            // An empty entry: hand back a valid buffer of size 0.
            buffer = static_cast<unsigned char*>(std::malloc(1));
            if (!buffer)
                break;
        }
        ok = true;
    } while (false);
    // Reached on each path once the archive was opened, whether or not the entry was read.
    unzClose(zip);

    if (!ok) {
        std::free(buffer);
        return nullptr;
    }
    if (size)
        *size = static_cast<ssize_t>(declared);
    return buffer;
}

// ---------------------------------------------------------------------------------------
// Resolution

std::string FileUtils::getNewFilename(const std::string& filename) const {
    // A single lookup: the replacement is not looked up again, so entries do not chain.
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end())
        return filename;
    return it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename,
                                          const std::string& resolutionDirectory,
                                          const std::string& searchPath) {
    const NameParts parts = splitName(filename);
    // The resolution directory goes inside the name's own folder, not before it: search path
    // "res/", name "img/hero.png" and resolution "hd/" give "res/img/hd/hero.png".
    return getFullPathForDirectoryAndFilename(searchPath + parts.folder + resolutionDirectory, parts.file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) {
    std::string ret = pathInDirectory(directory, filename);
    if (!isFileExistInternal(ret))
        ret.clear();
    return ret;
}

std::string FileUtils::pathInDirectory(const std::string& directory, const std::string& filename) const {
    return withTrailingSlash(directory) + filename;
}

std::vector<std::string> FileUtils::getSearchedPaths(const std::string& filename) {
    if (filename.empty())
        return {};
    if (isAbsolutePath(filename))
        return {filename};
    // Has to use the same replacement, nesting order and path layout as the search in
    // fullPathForFilename, or the reported paths would differ from those really tried.
    const NameParts parts = splitName(getNewFilename(filename));
    std::vector<std::string> paths;
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray)
            paths.push_back(pathInDirectory(searchPath + parts.folder + resolution, parts.file));
    }
    return paths;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty())
        return std::string();
    // Absolute names return before the cache and the dictionary, so they are neither replaced nor
    // tested for existence.
    if (isAbsolutePath(filename))
        return filename;

    // The cache is keyed by the name as requested, before replacement, so a hit skips the
    // dictionary as well as the search.
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end())
        return cached->second;

    const std::string newFilename = getNewFilename(filename);
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            // The search path is the outer loop: an earlier search path wins with any of its
            // resolutions over a later one with the first resolution.
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                _fullPathCache.emplace(filename, fullPath);
                return fullPath;
            }
        }
    }
    // A miss is not cached: the file may appear later.
    return filename;
}

bool FileUtils::isFileExist(const std::string& filename) {
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);

    // A cached name answers true without a new look at the disk.
    if (_fullPathCache.find(filename) != _fullPathCache.end())
        return true;

    const std::string newFilename = getNewFilename(filename);
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Stores the result under the same key as fullPathForFilename, so a read after
                // this test needs no second search.
                _fullPathCache.emplace(filename, fullPath);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    // With relativeFile "ui/menu.plist", the name "button.png" gives "ui/button.png". Without a
    // slash the folder is empty and only the looked-up name remains.
    const size_t pos = relativeFile.rfind('/');
    const std::string folder = pos == std::string::npos ? std::string() : relativeFile.substr(0, pos + 1);
    return folder + getNewFilename(filename);
}

// ---------------------------------------------------------------------------------------
// Search lists

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& requested) {
    // A copy: the argument may be our own list.
    const std::vector<std::string> searchResolutionsOrder = requested;
    bool hasEmpty = false;
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    for (const auto& entry : searchResolutionsOrder) {
        std::string resolution = withTrailingSlash(entry);
        // Tested before the move below, which leaves the string's content unspecified.
        if (resolution.empty())
            hasEmpty = true;
        _searchResolutionsOrderArray.push_back(std::move(resolution));
    }
    // The empty entry makes the search fall back to files that lie outside any resolution
    // directory.
    if (!hasEmpty)
        _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    // Only the slash is added here: neither duplicates nor a missing empty entry are dealt with.
    std::string resolution = withTrailingSlash(order);
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), resolution);
    else
        _searchResolutionsOrderArray.push_back(resolution);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() {
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& requested) {
    // A copy: the argument may be our own list (setSearchPaths(getSearchPaths())).
    const std::vector<std::string> searchPaths = requested;
    bool hasDefaultRoot = false;
    _fullPathCache.clear();
    _searchPathArray.clear();
    for (const auto& entry : searchPaths) {
        // With the root "/res/", "img" becomes "/res/img/", while "/data" becomes "/data/".
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        path = withTrailingSlash(path);
        // Compared after the slash is added, so an empty entry, which expands to the root itself,
        // also counts and the root is not added twice.
        if (path == _defaultResRootPath)
            hasDefaultRoot = true;
        _searchPathArray.push_back(std::move(path));
    }
    if (!hasDefaultRoot)
        _searchPathArray.push_back(_defaultResRootPath);
}

// Names already in the cache keep their earlier path even if the new path goes first;
// purgeCachedEntries makes them be searched again.
void FileUtils::addSearchPath(const std::string& searchpath, bool front) {
    std::string path = isAbsolutePath(searchpath) ? searchpath : _defaultResRootPath + searchpath;
    path = withTrailingSlash(path);
    if (front)
        _searchPathArray.insert(_searchPathArray.begin(), path);
    else
        _searchPathArray.push_back(path);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const { return _searchPathArray; }

// ---------------------------------------------------------------------------------------
// Lookup dictionary

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached paths were found with the old replacements and would otherwise keep hiding the new
    // ones.
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    // Only an empty filename gives an empty path here, since a name that is not found comes back
    // unchanged.
    if (fullPath.empty())
        return;
    // Parsing goes through the shared instance because the base class's getValueMapFromFile
    // returns an empty map.
    FileUtils* shared = getInstance();
    ValueMap dict = shared ? shared->getValueMapFromFile(fullPath) : getValueMapFromFile(fullPath);
    if (dict.empty())
        return;

    // All checks come before the install at the end, so a file that fails one leaves both the
    // current dictionary and the cache as they were.
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP)
        return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP)
        return;
    // The map passed here belongs to the local dict; the setter's assignment to its member makes
    // the copy that outlives this call.
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

// ---------------------------------------------------------------------------------------
// Other

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() { return s_popupNotify; }

// An empty map is also what loadFilenameLookupDictionaryFromFile takes as nothing to install, so
// without an override that call changes no dictionary.
ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) { return ValueMap(); }

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) {
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) {
    return ValueVector();
}

}  // namespace stage
