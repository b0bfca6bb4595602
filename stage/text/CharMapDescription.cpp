/*
 * Turns a character-map property list into checked values in points, and tells whether an image
 * can hold a cell of a given size. readFile resolves the path, loads the dictionary and passes it
 * with the director's scale factor to readDictionary, which does the checking. There each number
 * goes through integerEntry and each fault through refuse, which logs it and yields false. The
 * output object is written only after the last check has passed, so a refused description leaves
 * it as it was. gridHoldsACell stands apart from reading and needs an image size from its caller.
 */
#include "stage/text/CharMapDescription.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Director.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace stage {
namespace {

// An integer entry: <integer>, a real with no fraction, or a string holding a whole
// decimal number. Anything else (absent, a dictionary, "12px") is refused.
bool integerEntry(const ValueMap& dict, const char* key, long long& out) {
    // `out` is written only on success, so a caller must test the result before using the number.
    auto it = dict.find(key);
    if (it == dict.end()) return false;
    const Value& v = it->second;
    switch (v.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER: out = v.asInt(); return true;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: {
        const double d = v.asDouble();
        // An integral value such as 12.0 passes and 12.5 does not. The limit is tested before the
        // cast because converting a real that the integer type cannot hold is undefined.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > static_cast<double>(INT_MAX)) return false;
        out = static_cast<long long>(d);
        return true;
    }
    case Value::Type::STRING: {
        const std::string s = v.asString();
        if (s.empty()) return false;
        // strtoll reports overflow only through errno and does not clear it on success, so an old
        // error would otherwise look like a failure of this call.
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll(s.c_str(), &end, 10);
        // `end` at the start means no digits were found, and a character left at `end` means
        // trailing text. "48" gives 48, while "48 " and "4.8" are refused.
        if (errno != 0 || end == s.c_str() || *end != '\0' || n < INT_MIN || n > INT_MAX) return false;
        out = n;
        return true;
    }
    default: return false;
    }
}

// Returns false so that a caller can log the fault and leave in one statement.
bool refuse(const std::string& path, const char* fault) {
    log("CharMapDescription: %s in %s", fault, path.c_str());
    return false;
}

}  // namespace

bool CharMapDescription::readFile(const std::string& file, CharMapDescription& out) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(file);
    // No full path exists at this point, so the log line names the file as the caller gave it.
    if (fullPath.empty()) return refuse(file, "file not found");
    const ValueMap dict = fileUtils->getValueMapFromFile(fullPath);
    // An empty dictionary counts as a failed read, so a list that parses but has no entries is
    // refused here too.
    if (dict.empty()) return refuse(fullPath, "unreadable or not a dictionary");
    return readDictionary(dict, fullPath, Director::getInstance()->getContentScaleFactor(), out);
}

bool CharMapDescription::readDictionary(const ValueMap& dict, const std::string& fullPath, float contentScaleFactor,
                                        CharMapDescription& out) {
    auto image = dict.find("textureFilename");
    // The type is tested before the text: a number under this key is refused rather than turned
    // into a file name.
    if (image == dict.end() || image->second.getType() != Value::Type::STRING || image->second.asString().empty())
        return refuse(fullPath, "missing or empty \"textureFilename\"");

    long long width = 0, height = 0, first = 0;
    if (!integerEntry(dict, "itemWidth", width)) return refuse(fullPath, "missing or non-integer \"itemWidth\"");
    if (!integerEntry(dict, "itemHeight", height)) return refuse(fullPath, "missing or non-integer \"itemHeight\"");
    if (!integerEntry(dict, "firstChar", first)) return refuse(fullPath, "missing or non-integer \"firstChar\"");
    // The limits apply to pixels, before scaling, and both ends are accepted: 1 and kMaxItemSize
    // pass.
    if (width < 1 || width > kMaxItemSize || height < 1 || height > kMaxItemSize)
        return refuse(fullPath, "item size out of range");
    // The negated comparison also catches not-a-number; infinity is greater than zero and needs
    // the second test.
    if (!(contentScaleFactor > 0.0f) || !std::isfinite(contentScaleFactor))
        return refuse(fullPath, "invalid content scale factor");

    // Points, truncated: a cell of fewer pixels than the scale factor would be 0 points.
    const int widthPoints = static_cast<int>(static_cast<float>(width) / contentScaleFactor);
    const int heightPoints = static_cast<int>(static_cast<float>(height) / contentScaleFactor);
    // At scale factor 2 a 33 pixel side becomes 16 points, but a 1 pixel side becomes 0 and is
    // refused here.
    if (widthPoints < 1 || heightPoints < 1) return refuse(fullPath, "item size below one point");

    // The slash stays with the folder: "ui/digits.plist" gives "ui/", and the image "digits.png"
    // becomes "ui/digits.png".
    const size_t slash = fullPath.rfind('/');
    const std::string folder = slash == std::string::npos ? fullPath + "/" : fullPath.substr(0, slash + 1);
    out.imagePath = folder + image->second.asString();
    out.itemWidth = widthPoints;
    out.itemHeight = heightPoints;
    // integerEntry has already kept the value within int, so the narrowing loses nothing.
    out.firstChar = static_cast<int>(first);
    return true;
}

bool CharMapDescription::gridHoldsACell(const Size& imageSize, int itemWidth, int itemHeight, const char* who) {
    // Checked first, since a cell side of zero or less would pass the comparison with the image
    // size below.
    if (itemWidth < 1 || itemHeight < 1) {
        log("%s: cells of %d x %d are not at least 1 x 1", who, itemWidth, itemHeight);
        return false;
    }
    // Not-a-number sizes compare false and are refused too.
    if (!(imageSize.width >= static_cast<float>(itemWidth) && imageSize.height >= static_cast<float>(itemHeight))) {
        log("%s: cells of %d x %d do not fit the %g x %g image", who, itemWidth, itemHeight,
            static_cast<double>(imageSize.width), static_cast<double>(imageSize.height));
        return false;
    }
    // Equality is enough: a 32 x 32 image holds one 32 x 32 cell, but a 33 x 10 cell is refused
    // although its height fits.
    return true;
}

}  // namespace stage
