/*
 * Opens libcurl at run time, on the first call of api(), and hands out a table of its functions.
 * If the library cannot be opened or a lookup fails, callers get a table of substitutes with the
 * same signatures instead, so they can call through the table without testing it and see the
 * failure in the results.
 */
#include "stage/platform/linux/CurlLibrary.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/LibrarySymbol.h"

#include <dlfcn.h>

namespace stage::curl {

namespace {

// What a library that cannot start answers (the two variadic ones cannot be lambdas).
CURLcode missingSetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode missingGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }

// Filled by position, so the order must follow the members of Api. The compiler cannot catch every
// slip: the entries for adding and removing a multi handle, for example, have the same signature.
const Api kMissingCurl = {
    [](long) { return CURLE_FAILED_INIT; },
    []() -> CURL* { return nullptr; },
    [](CURL*) {},
    missingSetopt,
    [](CURL*) { return CURLE_FAILED_INIT; },
    missingGetinfo,
    [](CURLcode) { return "the transfer library cannot be opened"; },
    [](curl_slist*, const char*) -> curl_slist* { return nullptr; },
    [](curl_slist*) {},
    []() -> CURLM* { return nullptr; },
    [](CURLM*) { return CURLM_INTERNAL_ERROR; },
    [](CURLM*, CURL*) { return CURLM_INTERNAL_ERROR; },
    [](CURLM*, CURL*) { return CURLM_INTERNAL_ERROR; },
    [](CURLM*, int*) { return CURLM_INTERNAL_ERROR; },
    [](CURLM*, curl_waitfd*, unsigned int, int, int*) { return CURLM_INTERNAL_ERROR; },
    [](CURLM*) { return CURLM_INTERNAL_ERROR; },
    [](CURLM*, int*) -> CURLMsg* { return nullptr; },
    [](CURLMcode) { return "the transfer library cannot be opened"; },
};

const Api* openCurl() {
    // Kept open for the life of the process, as a linked library would be.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        log("curl: cannot open the transfer library: %s", dlerror());
        return nullptr;
    }
    // Static because the returned pointer outlives this call; the lookups below fill it in place.
    static Api loaded;
    // The chain stops at the first lookup that fails, and a partly filled table is not handed out.
    // A library that has the easy functions but lacks curl_multi_wakeup is therefore refused as a
    // whole.
    const bool complete = true
        && lookupLibrarySymbol(handle, "curl", "curl_global_init", loaded.global_init)
        && lookupLibrarySymbol(handle, "curl", "curl_easy_init", loaded.easy_init)
        && lookupLibrarySymbol(handle, "curl", "curl_easy_cleanup", loaded.easy_cleanup)
        && lookupLibrarySymbol(handle, "curl", "curl_easy_setopt", loaded.easy_setopt)
        && lookupLibrarySymbol(handle, "curl", "curl_easy_perform", loaded.easy_perform)
        && lookupLibrarySymbol(handle, "curl", "curl_easy_getinfo", loaded.easy_getinfo)
        && lookupLibrarySymbol(handle, "curl", "curl_easy_strerror", loaded.easy_strerror)
        && lookupLibrarySymbol(handle, "curl", "curl_slist_append", loaded.slist_append)
        && lookupLibrarySymbol(handle, "curl", "curl_slist_free_all", loaded.slist_free_all)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_init", loaded.multi_init)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_cleanup", loaded.multi_cleanup)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_add_handle", loaded.multi_add_handle)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_remove_handle", loaded.multi_remove_handle)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_perform", loaded.multi_perform)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_poll", loaded.multi_poll)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_wakeup", loaded.multi_wakeup)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_info_read", loaded.multi_info_read)
        && lookupLibrarySymbol(handle, "curl", "curl_multi_strerror", loaded.multi_strerror);
    return complete ? &loaded : nullptr;
}

}  // namespace

const Api& api() {
    // Made once, thread-safely: requests start on worker threads too.
    static const Api* const opened = openCurl();
    // A failed opening is remembered as null, so later calls go straight to the substitutes
    // without trying again. Either table lives as long as the process, so callers may keep the
    // reference.
    return opened != nullptr ? *opened : kMissingCurl;
}

}  // namespace stage::curl
