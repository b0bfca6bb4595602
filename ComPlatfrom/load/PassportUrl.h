#pragma once
// The text of a passport request: the URL of each request type, its signature, the
// escaping that puts it on the wire, the check of the screens' extra texts and the rule
// for which base URLs may carry them.
#include <cstdint>
#include <optional>
#include <string>

namespace stage::account {

class PassportUrl {
public:
    // The type's signed, escaped URL; base is the passport base URL, the session values
    // are read now. Type 13 takes the extra text as the URL; unknown types the base alone.
    static std::string build(int64_t type, const std::optional<std::string>& extra, const std::string& base);
    // 32 lower-case hex digits over the text after the first "/?".
    static std::string signature(const std::string& url, const std::string& key);
    // Keeps ASCII letters, digits and -._~/:?&=+; every other byte becomes %XX.
    static std::string escape(const std::string& text);
    // The extra text matches its type: the type's names in order, each "name=value", no
    // value holding "&", "#" or a control character. Types without an extra accept any.
    static bool extraFits(int64_t type, const std::optional<std::string>& extra);
    // http or https, with no credentials in it.
    static bool isWebUrl(const std::string& url);
    // https anywhere; http only to a loopback host.
    static bool isSafeBaseUrl(const std::string& url);
    // Why a request at `from` may not follow a redirect to `to` ("" when it may): the next
    // hop must be a web URL, never plain http after https, and for a passport request
    // (not an avatar download) it obeys the base URL's rule.
    static std::string redirectRefusal(const std::string& from, const std::string& to, bool passport);
};

}  // namespace stage::account
