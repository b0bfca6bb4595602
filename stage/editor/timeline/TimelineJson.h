#pragma once

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "stage/foundation/Log.h"

namespace editor::timeline {

// Parses a node file's text; text that does not parse leaves a null document and, with a
// file name, gives one log line naming the file. An empty text (a missing file) is not
// reported again.
inline void parseTimelineJson(rapidjson::Document& document, const std::string& text, const char* fileName) {
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (!document.HasParseError()) return;
    if (!text.empty() && fileName != nullptr) {
        stage::log("editor: node file \"%s\" is not JSON (at %zu: %s)", fileName, document.GetErrorOffset(),
                   rapidjson::GetParseError_En(document.GetParseError()));
    }
    document.SetNull();
}

}  // namespace editor::timeline
