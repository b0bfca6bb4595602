#include "stage/scene/ConsoleLineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <utility>

#include "stage/foundation/Base64.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/ConsoleWire.h"

namespace stage {

namespace {

constexpr size_t kMaxLine = 512;      // a command line, its newline included
constexpr size_t kCommandWord = 6;    // "upload" is recognised in a line's first six bytes
constexpr size_t kMaxUploadName = 511;
constexpr size_t kReadChunk = 4096;
constexpr size_t kMaxReadPerTurn = 64 * 1024;  // then the other clients get their turn

bool isForbiddenInUploadName(char c) {
    return std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr && c != '\0';
}

}  // namespace

ConsoleLineReader::ConsoleLineReader(ConsoleReplies& replies,
                                     std::function<void(int client, const std::string& line)> runLine)
    : _replies(replies), _runLine(std::move(runLine)) {}

void ConsoleLineReader::replyFixed(int client, const char* message) {
    _replies.reply(client, ConsoleWire::withZero(message));
}

bool ConsoleLineReader::receive(ConsoleSession& client) {
    if (!runInput(client))
        return false;
    char buffer[kReadChunk];
    size_t received = 0;
    while (!client.readClosed && received < kMaxReadPerTurn && !_replies.isBackedUp(client)) {
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            client.failed = true;
            return false;
        }
        if (n == 0) {
            client.readClosed = true;
        } else {
            client.input.append(buffer, static_cast<size_t>(n));
            received += static_cast<size_t>(n);
            client.lastReceived = ConsoleSession::Clock::now();
        }
        if (!runInput(client))
            return false;
    }
    return !client.readClosed;
}

bool ConsoleLineReader::runInput(ConsoleSession& client) {
    size_t used = 0;
    bool progress = true;
    while (progress && _replies.mayRunInput(client)) {
        switch (client.stage) {
        case ConsoleSession::Stage::Command: progress = takeCommand(client, &used); break;
        case ConsoleSession::Stage::UploadName: progress = takeUploadName(client, &used); break;
        case ConsoleSession::Stage::UploadBody: progress = takeUploadBody(client, &used); break;
        }
    }
    client.input.erase(0, used);
    if (!_replies.isLeaving(client))
        return true;
    client.input.clear();
    return false;
}

// A line is read as the console always has: its first six bytes (up to a newline) are
// looked at for "upload"; a newline among them ends the line without being part of it;
// otherwise the line runs to its newline (kept) or to 512 bytes. At the end of the
// connection what has come is the line.
bool ConsoleLineReader::takeCommand(ConsoleSession& client, size_t* used) {
    const bool end = client.readClosed;
    const std::string_view rest = std::string_view(client.input).substr(*used);
    if (rest.empty())
        return false;
    const std::string_view head = rest.substr(0, kCommandWord);
    const size_t newline = head.find('\n');
    if (newline != std::string_view::npos) {
        *used += newline + 1;
        _runLine(client.number, std::string(head.substr(0, newline)));
        return true;
    }
    if (head.size() < kCommandWord && !end)
        return false;
    if (head == "upload") {
        if (rest.size() == kCommandWord && !end)
            return false;
        const bool blank = rest.size() > kCommandWord && rest[kCommandWord] == ' ';
        *used += std::min(rest.size(), kCommandWord + 1);
        if (blank) {
            client.stage = ConsoleSession::Stage::UploadName;
            client.uploadName.clear();
        } else {
            replyFixed(client.number, "upload: invalid args! Type 'help' for options\n");
            _replies.reply(client.number, ConsoleWire::withZero(ConsoleWire::kPrompt));
        }
        return true;
    }
    const std::string_view line = rest.substr(0, kMaxLine);
    const size_t lineEnd = line.find('\n', kCommandWord);
    size_t length = line.size();
    if (lineEnd != std::string_view::npos)
        length = lineEnd + 1;
    else if (line.size() < kMaxLine && !end)
        return false;
    *used += length;
    _runLine(client.number, std::string(line.substr(0, length)));
    return true;
}

// The name runs to a blank, to 511 bytes or to the end of the connection. A refused
// character ends the upload; the rest of the line is then read as a command.
bool ConsoleLineReader::takeUploadName(ConsoleSession& client, size_t* used) {
    while (*used < client.input.size() && client.uploadName.size() < kMaxUploadName) {
        const char c = client.input[(*used)++];
        if (c == ' ') {
            openUpload(client);
            return true;
        }
        if (isForbiddenInUploadName(c)) {
            client.stage = ConsoleSession::Stage::Command;
            replyFixed(client.number, "upload: invalid file name!\n");
            _replies.reply(client.number, ConsoleWire::withZero(ConsoleWire::kPrompt));
            return true;
        }
        client.uploadName += c;
    }
    if (client.uploadName.size() < kMaxUploadName && !client.readClosed)
        return false;
    openUpload(client);
    return true;
}

void ConsoleLineReader::openUpload(ConsoleSession& client) {
    // A command run by hand on a console that was never started still writes into the
    // writable folder.
    std::string folder = _writablePath;
    if (folder.empty())
        if (FileUtils* files = FileUtils::getInstance())
            folder = files->getWritablePath();
    const std::string path = folder + client.uploadName;
    client.upload = std::fopen(path.c_str(), "wb");
    if (!client.upload) {
        client.stage = ConsoleSession::Stage::Command;
        replyFixed(client.number, "can't create file!\n");
        _replies.reply(client.number, ConsoleWire::withZero(ConsoleWire::kPrompt));
        return;
    }
    client.stage = ConsoleSession::Stage::UploadBody;
}

// Groups of four Base64 characters, each decoded and written as it comes. A group cut
// short by a newline or by the end of the connection ends the body and is not written.
bool ConsoleLineReader::takeUploadBody(ConsoleSession& client, size_t* used) {
    for (;;) {
        const std::string_view group = std::string_view(client.input).substr(*used, 4);
        const size_t newline = group.find('\n');
        if (newline != std::string_view::npos) {
            *used += newline + 1;
            break;
        }
        if (group.size() < 4) {
            if (!client.readClosed)
                return false;
            *used += group.size();
            break;
        }
        unsigned char* decoded = nullptr;
        const int length =
            base64Decode(reinterpret_cast<const unsigned char*>(group.data()), 4, &decoded);
        if (decoded && length > 0)
            std::fwrite(decoded, 1, static_cast<size_t>(length), client.upload);
        std::free(decoded);
        *used += 4;
    }
    finishUpload(client);
    return true;
}

void ConsoleLineReader::finishUpload(ConsoleSession& client) {
    std::fclose(client.upload);
    client.upload = nullptr;
    client.stage = ConsoleSession::Stage::Command;
    _replies.reply(client.number, ConsoleWire::withZero(ConsoleWire::kPrompt));
}

}  // namespace stage
