/*
 * Routes the engine's log into one static list: construction empties the list and installs the
 * forwarder, destruction removes it.
 */
#pragma once

#include "stage/foundation/Log.h"

#include <string>
#include <vector>

namespace stage::test {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        setLogForwarder(&LogCapture::take);
    }
    // The captured lines stay readable after this, until the next capture clears them.
    ~LogCapture() { setLogForwarder(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    static std::vector<std::string>& lines() {
        static std::vector<std::string> captured;
        return captured;
    }
    // Joins the lines as they came, with no separator added.
    static std::string all() {
        std::string joined;
        for (const std::string& line : lines()) joined += line;
        return joined;
    }

private:
    static void take(const char* line) { lines().emplace_back(line); }
};

}  // namespace stage::test
