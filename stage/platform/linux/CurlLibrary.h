#pragma once

// The transfer library, opened when the first transfer is set up rather than loaded with
// the program: it brings two dozen libraries (TLS, directory and login services) that a
// game which makes no request never needs, and loading them is a large part of a start-up.
#include <curl/curl.h>

namespace stage::curl {

// The library's functions the engine and the account platform call.
struct Api {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_strerror) multi_strerror;
};

// The functions of the library, opened on first call. When it cannot be opened (logged
// once), every function answers as a library that cannot start would: no handles, and
// CURLE_FAILED_INIT / CURLM_INTERNAL_ERROR, so each caller's failure path runs.
const Api& api();

}  // namespace stage::curl
