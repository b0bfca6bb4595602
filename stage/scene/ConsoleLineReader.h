#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "stage/scene/ConsoleReplies.h"
#include "stage/scene/ConsoleSession.h"

namespace stage {

// The console's line protocol, on the thread that reads a client (the console thread, or
// the caller of Console::parseCommand): reads what the socket holds without waiting, cuts
// it into command lines and hands each to the console, and writes uploads into the
// writable folder as their bytes come. A partial line or upload is kept on the session.
class ConsoleLineReader {
public:
    // runLine: runs one command line of a client.
    ConsoleLineReader(ConsoleReplies& replies, std::function<void(int client, const std::string& line)> runLine);
    ConsoleLineReader(const ConsoleLineReader&) = delete;
    ConsoleLineReader& operator=(const ConsoleLineReader&) = delete;

    // Where uploads go; set before the console thread starts.
    void setWritablePath(const std::string& path) { _writablePath = path; }
    // Reads and runs; false when the client is to be dropped: its peer closed the
    // connection (an unfinished line then runs as it stands), reading failed, or it asked
    // to leave.
    bool receive(ConsoleSession& client);

private:
    // Runs the commands and upload bytes the client's input holds; false when it is leaving.
    bool runInput(ConsoleSession& client);
    bool takeCommand(ConsoleSession& client, size_t* used);
    bool takeUploadName(ConsoleSession& client, size_t* used);
    bool takeUploadBody(ConsoleSession& client, size_t* used);
    void openUpload(ConsoleSession& client);
    void finishUpload(ConsoleSession& client);
    // A fixed message, sent with its terminating zero byte.
    void replyFixed(int client, const char* message);

    ConsoleReplies& _replies;
    std::function<void(int, const std::string&)> _runLine;
    std::string _writablePath;
};

}  // namespace stage
