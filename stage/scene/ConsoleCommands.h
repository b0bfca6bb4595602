#pragma once

#include <cstdint>
#include <string>

namespace stage {

class Console;

// The console's fourteen built-in commands. Each runs on the console thread with its
// client's number and arguments: it answers at once what needs nothing of the engine
// (help, version, debugmsg, exit, refused arguments), and posts to the main thread
// everything that reads or changes the engine (reports, changes, touches, the director's
// directives), whose answer and prompt come once it has run there.
class ConsoleCommands {
public:
    explicit ConsoleCommands(Console& console);
    ConsoleCommands(const ConsoleCommands&) = delete;
    ConsoleCommands& operator=(const ConsoleCommands&) = delete;

    // Adds the built-in commands to the console's table.
    void registerAll();

private:
    void commandHelp(int client);
    void commandDirector(int client, const std::string& args);
    void commandTouch(int client, const std::string& args);
    void commandResolution(int client, const std::string& args);
    void commandFileUtils(int client, const std::string& args);
    void commandTexture(int client, const std::string& args);
    void commandProjection(int client, const std::string& args);

    Console& _console;
    intptr_t _touchId = 0;  // console thread only
};

}  // namespace stage
