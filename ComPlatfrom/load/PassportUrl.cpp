/*
 * Builds, signs and checks the URLs of passport requests. build() looks up the type's route, joins
 * the extra text with the current session values, signs the unescaped text and escapes the result
 * last. extraFits() checks an extra text against the same route table, but build() does not call
 * it, so callers check first. The other rules, for web URLs, base URLs and redirects, rest on
 * urlHost(), which splits off the scheme and host.
 */
#include "ComPlatfrom/load/PassportUrl.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"

#include "ComPlatfrom/kit/GLibLibrary.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace stage::account {

namespace {
// Has no row in the route table: the extra text is itself the URL and is neither signed nor given
// session values.
constexpr int64_t kAvatarDownloadType = 13;

// One request type: word is the path segment after the base, shape picks the order of the query's
// parts, and extraNames lists the names extraFits() demands, in that order.
struct PassportRoute {
    int64_t type;
    const char* word;
    // Where the extra text and the session values go; see build().
    enum Shape { Quick, ExtraApp, ExtraAppChannel, UserExtra } shape;
    std::vector<const char*> extraNames;
};

const std::vector<PassportRoute>& passportRoutes() {
    static const std::vector<PassportRoute> routes = {
        {0, "regquick", PassportRoute::Quick, {}},
        {1, "regcode", PassportRoute::ExtraApp, {"acc"}},
        {2, "regcodechk", PassportRoute::ExtraApp, {"acc", "code"}},
        {3, "reg", PassportRoute::ExtraAppChannel, {"acc", "nick", "pwd", "code"}},
        {4, "login", PassportRoute::ExtraAppChannel, {"acc", "pwd"}},
        {5, "findpwdcode", PassportRoute::ExtraApp, {"acc"}},
        {6, "findpwd", PassportRoute::ExtraApp, {"acc", "newpwd", "code"}},
        {9, "upwd", PassportRoute::UserExtra, {"pwd", "newpwd"}},
        {10, "bindtel", PassportRoute::UserExtra, {"acc", "nick", "pwd"}},
        {11, "unick", PassportRoute::UserExtra, {"nick"}},
        {12, "uimg", PassportRoute::UserExtra, {"img"}},
    };
    return routes;
}

// Null for types without a row, such as 7, 8 and 13. The table is a static that does not change,
// so the pointer stays valid.
const PassportRoute* passportRoute(int64_t type) {
    for (const PassportRoute& route : passportRoutes())
        if (route.type == type) return &route;
    return nullptr;
}

// Keeps empty pieces: "a=1&&b=2" gives three and an empty text gives one, so the count is the
// number of ampersands plus one.
std::vector<std::string> splitAtAmpersands(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('&', start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

// Every letter lower-cased, not only ASCII ones: nicknames are signed lower-cased whole.
// Per character and independent of the locale (a Turkish locale must not turn "I" into a
// dotless i); U+0130 becomes "i" and a combining dot above. Bytes that are not UTF-8 stay.
std::string unicodeLower(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x80) {
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++at;
            continue;
        }
        // Invalid and cut-off sequences come back as -1 and -2. Copying a single byte in that case
        // lets decoding resume at the very next one.
        const gunichar c = glib_library::g_utf8_get_char_validated(at, end - at);
        // Zero only when the text library could not be opened: the bytes stay as they are.
        if (c == 0 || c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += *at++;
            continue;
        }
        char encoded[6];
        if (c == 0x130) {
            out += "i\xCC\x87";
        } else {
            out.append(encoded, glib_library::g_unichar_to_utf8(glib_library::g_unichar_tolower(c), encoded));
        }
        // Advances by the length of the input character, read from its lead byte (0xC3 means 2),
        // because the lower-cased form may have another length.
        at += byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    }
    return out;
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The host of an absolute URL, lower-cased, brackets kept; none when it has none or
// carries user information.
std::optional<std::string> urlHost(const std::string& url, std::string* scheme) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    *scheme = asciiLower(url.substr(0, colon));
    const size_t start = colon + 3;
    // The authority ends here, so an "@" later in the path or query does not count as user
    // information.
    const size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    std::string host = authority;
    // An IPv6 address holds colons of its own, so it is cut after the bracket; "[::1]:8080" gives
    // "[::1]".
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) return std::nullopt;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return std::nullopt;
    for (unsigned char c : host)
        if (c <= 0x20 || c >= 0x7f) return std::nullopt;
    return asciiLower(host);
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (host.rfind("127.", 0) != 0) return false;
    // Four decimal parts, each 0-255.
    int parts = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        const std::string part = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Length and digits are tested before stoi(), which therefore sees one to three digits and
        // cannot throw.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit) ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}
}  // namespace

// For a query "b=2&A=1" and key "K" the digest covers "a=1b=2K": lower-cased, split, sorted and
// joined without ampersands, with the key added in its own case. Sorting makes the result
// independent of parameter order. Without a "/?" the key alone is digested.
std::string PassportUrl::signature(const std::string& url, const std::string& key) {
    const size_t mark = url.find("/?");
    const std::string query = mark == std::string::npos ? std::string() : url.substr(mark + 2);
    std::vector<std::string> pieces = splitAtAmpersands(unicodeLower(query));
    std::sort(pieces.begin(), pieces.end());
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    return asciiLower(CommonFunc::md5HexDigest(joined + key));
}

// A space becomes "%20". "%" is not kept either and becomes "%25", so text that is already escaped
// would be escaped twice; call it once, at the end.
std::string PassportUrl::escape(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string("-._~/:?&=+").find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

bool PassportUrl::extraFits(int64_t type, const std::optional<std::string>& extra) {
    if (type == kAvatarDownloadType) return extra && isWebUrl(*extra);
    const PassportRoute* route = passportRoute(type);
    if (!route || route->extraNames.empty()) return true;
    if (!extra) return false;
    const std::vector<std::string> pieces = splitAtAmpersands(*extra);
    // An "&" inside a value shows up here as one piece too many.
    if (pieces.size() != route->extraNames.size()) return false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The first "=" ends the name, so for type 4 "acc=joe&pwd=a=b" fits with the password
        // "a=b". Empty values fit too, as do bytes from 0x80 up, which UTF-8 nicknames need.
        const size_t equals = pieces[i].find('=');
        if (equals == std::string::npos || pieces[i].compare(0, equals, route->extraNames[i]) != 0 ||
            equals != std::string(route->extraNames[i]).size())
            return false;
        for (size_t j = equals + 1; j < pieces[i].size(); ++j) {
            const unsigned char c = static_cast<unsigned char>(pieces[i][j]);
            if (c == '#' || c < 0x20 || c == 0x7f) return false;
        }
    }
    return true;
}

bool PassportUrl::isWebUrl(const std::string& url) {
    std::string scheme;
    return urlHost(url, &scheme) && (scheme == "http" || scheme == "https");
}

bool PassportUrl::isSafeBaseUrl(const std::string& url) {
    std::string scheme;
    const std::optional<std::string> host = urlHost(url, &scheme);
    if (!host) return false;
    return scheme == "https" || (scheme == "http" && isLoopbackHost(*host));
}

std::string PassportUrl::redirectRefusal(const std::string& from, const std::string& to, bool passport) {
    std::string fromScheme, toScheme;
    if (!urlHost(to, &toScheme) || (toScheme != "http" && toScheme != "https")) return "not an http or https address";
    // The reverse, from http to https, is allowed.
    if (urlHost(from, &fromScheme) && fromScheme == "https" && toScheme != "https") return "https may not lead to plain http";
    if (passport && !isSafeBaseUrl(to)) return "plain http goes only to this machine";
    return std::string();
}

std::string PassportUrl::build(int64_t type, const std::optional<std::string>& extra, const std::string& base) {
    if (type == kAvatarDownloadType) return escape(extra.value_or(""));
    const PassportRoute* route = passportRoute(type);
    if (!route) return escape(base);
    const SaveLoginInfo& session = *SaveLoginInfo::shareInstance();
    const std::string appid = "appid=" + session.appId();
    // The empty pl, imei and imsi parameters are part of the signed text, so leaving one out
    // changes the signature.
    const std::string channel = "sc=" + session.sc() + "&pl=&imei=&imsi=";
    const std::string text = extra.value_or("");
    std::string query;
    switch (route->shape) {
    case PassportRoute::Quick: query = appid + "&" + channel; break;
    case PassportRoute::ExtraApp: query = text + "&" + appid; break;
    case PassportRoute::ExtraAppChannel: query = text + "&" + appid + "&" + channel; break;
    case PassportRoute::UserExtra:
        query = "uid=" + session.mUid() + "&" + text + "&" + appid + "&token=" + session.mToken();
        break;
    }
    std::string url = base + route->word + "/?" + query;
    // The signature is taken before "&sign=" is added and before escaping, so it covers the plain
    // text.
    url += "&sign=" + signature(url, session.appKey());
    url = escape(url);
    // escape() keeps "+", which form decoding reads as a space, so this type writes it as "%2b".
    // Done before escape(), it would end up as "%252b".
    if (type == 12) {
        std::string plusEscaped;
        for (char c : url) plusEscaped += c == '+' ? std::string("%2b") : std::string(1, c);
        url = plusEscaped;
    }
    return url;
}

}  // namespace stage::account
