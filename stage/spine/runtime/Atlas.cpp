/*
 * Turns atlas text into an spAtlas: two linked lists, pages and regions, both in file order, with
 * each region pointing at its page. The parser walks the text line by line, loads a page's texture
 * once the page's own fields are read, and computes texture coordinates in a second pass when all
 * regions are complete. Reading from a path only adds file loading and the image folder on top of
 * parsing from memory. A failed parse frees everything built so far and yields null, so callers
 * get a complete atlas or none.
 */
#include "stage/spine/runtime/Atlas.h"

#include "stage/foundation/Log.h"
#include "stage/spine/runtime/Extension.h"
#include "stage/spine/runtime/RuntimeStrings.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using spine::runtime::copyString;
using spine::runtime::freeString;

// Region sizes and places beyond any texture the engine can load.
constexpr long kAtlasMaxCoordinate = 1 << 20;

// Carriage returns are stripped too, so files with CRLF line ends parse the same. A string of
// blanks alone becomes empty, which the parser treats as a page separator.
std::string trimmed(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t' || s[begin] == '\r')) begin++;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) end--;
    return s.substr(begin, end - begin);
}

// "key: a, b" into key and its comma separated values.
bool atlasField(const std::string& line, std::string& key, std::vector<std::string>& values) {
    // Splits at the first colon, so later colons stay in the values. The list has at least one
    // element on success: "key:" gives one empty string, which atlasInt then rejects.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    key = trimmed(line.substr(0, colon));
    values.clear();
    std::string rest = line.substr(colon + 1);
    size_t start = 0;
    while (true) {
        const size_t comma = rest.find(',', start);
        values.push_back(trimmed(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool atlasInt(const std::string& text, long low, long high, int& out) {
    if (text.empty()) return false;
    // strtol reports overflow only through errno and never clears it, so a stale value would
    // reject good numbers. The end pointer check refuses trailing text such as "12px". `out` is
    // written only on success.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// Two whole numbers in range, e.g. "xy: 2, 4".
bool atlasPair(const std::vector<std::string>& values, long low, int& a, int& b) {
    return values.size() == 2 && atlasInt(values[0], low, kAtlasMaxCoordinate, a) &&
           atlasInt(values[1], low, kAtlasMaxCoordinate, b);
}

// Owns the atlas while it is being built. There is no destructor: fail() disposes of it, and after
// a successful parse the pointer passes to spAtlas_create. The last pointers make appending
// constant time and keep file order.
struct AtlasBuilder {
    spAtlas* atlas = new spAtlas{nullptr, nullptr};
    spAtlasPage* lastPage = nullptr;
    spAtlasRegion* lastRegion = nullptr;
    std::string dir;

    spAtlasPage* addPage(const std::string& name) {
        auto* page = new spAtlasPage{copyString(name), 0, 0, nullptr, nullptr};
        (lastPage ? lastPage->next : atlas->pages) = page;
        lastPage = page;
        return page;
    }
    spAtlasRegion* addRegion(const std::string& name, spAtlasPage* page) {
        auto* region = new spAtlasRegion{};
        region->name = copyString(name);
        region->page = page;
        // Stays -1 when the region has no index field; the zeroed struct would otherwise say 0.
        region->index = -1;
        (lastRegion ? lastRegion->next : atlas->regions) = region;
        lastRegion = region;
        return region;
    }
    // Always returns false so that parse can leave with `return fail(...)`. Clearing `atlas` keeps
    // the freed pointer from being used again.
    bool fail(int lineNumber, const char* why) {
        stage::log("Spine: atlas line %d: %s", lineNumber, why);
        spAtlas_dispose(atlas);
        atlas = nullptr;
        return false;
    }
    // The page's declared size is already stored when the hook runs, and the hook may replace it.
    // A negative width or height resets both to 0, which makes the coordinate pass skip the page's
    // regions.
    void loadPageTexture(spAtlasPage* page) {
        _spAtlasPage_createTexture(page, (dir + page->name).c_str());
        if (page->width < 0 || page->height < 0) page->width = page->height = 0;
    }

    bool parse(const char* text, int length) {
        // These two pointers are the parser's state. With no page, the next filled line names one;
        // with a page but no region, page fields are still accepted; with a region, indented lines
        // belong to it.
        spAtlasPage* page = nullptr;
        spAtlasRegion* region = nullptr;
        bool regionHasSize = false;
        int lineNumber = 0;
        const char* end = text + length;
        for (const char* p = text; p < end;) {
            const char* eol = p;
            while (eol < end && *eol != '\n') eol++;
            const std::string raw(p, static_cast<size_t>(eol - p));
            p = eol < end ? eol + 1 : end;
            lineNumber++;
            const std::string line = trimmed(raw);
            if (line.empty()) {
                if (region && !regionHasSize) return fail(lineNumber, "region without size");
                if (page && region == nullptr) loadPageTexture(page);  // a page without regions
                page = nullptr;
                region = nullptr;
                continue;
            }
            // Tested on the raw line because trimming removes the indentation that tells a
            // region's field from a new name.
            const bool indented = raw[0] == ' ' || raw[0] == '\t';
            std::string key;
            std::vector<std::string> values;
            if (page == nullptr) {
                if (indented) return fail(lineNumber, "region field before any page");
                page = addPage(line);
                continue;
            }
            if (indented) {
                if (region == nullptr) return fail(lineNumber, "field outside a region");
                if (!atlasField(line, key, values)) return fail(lineNumber, "not a field");
                // Stays true for unknown keys, so extra region fields are skipped rather than
                // failing the parse.
                bool ok = true;
                if (key == "rotate") {
                    region->rotate = values.size() == 1 && values[0] == "true";
                    ok = values.size() == 1 && (values[0] == "true" || values[0] == "false");
                } else if (key == "xy") {
                    ok = atlasPair(values, 0, region->x, region->y);
                } else if (key == "size") {
                    ok = atlasPair(values, 0, region->width, region->height);
                    regionHasSize = ok;
                } else if (key == "orig") {
                    ok = atlasPair(values, 0, region->originalWidth, region->originalHeight);
                } else if (key == "offset") {
                    ok = atlasPair(values, -kAtlasMaxCoordinate, region->offsetX, region->offsetY);
                } else if (key == "index") {
                    ok = values.size() == 1 && atlasInt(values[0], -1, 1L << 30, region->index);
                }
                if (!ok) return fail(lineNumber, "bad region value");
                continue;
            }
            // Page fields come straight after the page's name, before its first region.
            if (region == nullptr && atlasField(line, key, values) &&
                (key == "size" || key == "format" || key == "filter" || key == "repeat")) {
                // Only the size is kept. The other three keys are matched so that their lines
                // aren't taken for region names, which is what happens to any other unindented
                // line here.
                if (key == "size") {
                    if (!atlasPair(values, 0, page->width, page->height)) return fail(lineNumber, "bad page size");
                }
                continue;
            }
            if (region && !regionHasSize) return fail(lineNumber, "region without size");
            // The first region name closes the page's fields, so the texture loads here, once per
            // page.
            if (region == nullptr) loadPageTexture(page);
            region = addRegion(line, page);
            regionHasSize = false;
        }
        if (region && !regionHasSize) return fail(lineNumber, "region without size");
        if (page && region == nullptr) loadPageTexture(page);
        for (spAtlasRegion* r = atlas->regions; r; r = r->next) {
            // Without an orig field both are still 0, and the region counts as untrimmed.
            if (r->originalWidth == 0 && r->originalHeight == 0) {
                r->originalWidth = r->width;
                r->originalHeight = r->height;
            }
            const float w = static_cast<float>(r->page->width), h = static_cast<float>(r->page->height);
            if (w <= 0 || h <= 0) continue;  // no texture: nothing to map
            // A rotated region takes up its swapped size in the page: 30 x 10 at x 2 in a 64 wide
            // page spans u 2/64 to 12/64. Coordinates are capped at 2^20 when parsed, so these
            // sums fit an int.
            const int pageW = r->rotate ? r->height : r->width, pageH = r->rotate ? r->width : r->height;
            r->u = static_cast<float>(r->x) / w;
            r->v = static_cast<float>(r->y) / h;
            r->u2 = static_cast<float>(r->x + pageW) / w;
            r->v2 = static_cast<float>(r->y + pageH) / h;
        }
        return true;
    }
};

}  // namespace

extern "C" {

spAtlas* spAtlas_create(const char* text, int length, const char* dir) {
    if (text == nullptr || length < 0) return nullptr;
    AtlasBuilder builder;
    builder.dir = dir ? dir : "";
    // Image names are appended directly, so "ui" becomes "ui/", while an empty folder leaves the
    // names as they are.
    if (!builder.dir.empty() && builder.dir.back() != '/') builder.dir += '/';
    if (!builder.parse(text, length)) return nullptr;
    if (builder.atlas->pages == nullptr) {
        stage::log("Spine: atlas has no page");
        spAtlas_dispose(builder.atlas);
        return nullptr;
    }
    return builder.atlas;
}

// The folder keeps its slash: "ui/hero.atlas" gives "ui/", and a bare file name gives an empty
// one. The text buffer is released with std::free, so _spUtil_readFile must allocate it to match.
spAtlas* spAtlas_readAtlasFile(const char* path) {
    if (path == nullptr) return nullptr;
    int length = 0;
    char* text = _spUtil_readFile(path, &length);
    if (text == nullptr) {
        stage::log("Spine: cannot read atlas %s", path);
        return nullptr;
    }
    const std::string file(path);
    const size_t slash = file.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    spAtlas* atlas = spAtlas_create(text, length, dir.c_str());
    std::free(text);
    if (atlas == nullptr) stage::log("Spine: cannot parse atlas %s", path);
    return atlas;
}

// Each `next` is read before its node is deleted. Textures are released only for pages whose hook
// set a rendererObject, and before the page itself goes.
void spAtlas_dispose(spAtlas* atlas) {
    if (atlas == nullptr) return;
    for (spAtlasPage* page = atlas->pages; page;) {
        spAtlasPage* next = page->next;
        if (page->rendererObject) _spAtlasPage_disposeTexture(page);
        freeString(page->name);
        delete page;
        page = next;
    }
    for (spAtlasRegion* region = atlas->regions; region;) {
        spAtlasRegion* next = region->next;
        freeString(region->name);
        delete region;
        region = next;
    }
    delete atlas;
}

// Linear search in file order, so the first of several regions sharing a name wins.
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name) {
    if (atlas == nullptr) return nullptr;
    for (spAtlasRegion* region = atlas->regions; region; region = region->next)
        if (spine::runtime::sameName(region->name, name)) return region;
    return nullptr;
}

}  // extern "C"
