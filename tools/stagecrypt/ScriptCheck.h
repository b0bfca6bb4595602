#pragma once

#include <string>

// What a script file must be before it is enciphered: the loader takes UTF-8 text that
// compiles, so a file that is not is refused here, where its author sees the line.
namespace stagecrypt {

// Empty when `text` is UTF-8 text that Lua 5.1 compiles; else one message that starts
// with "<shownName>:<line>:" (or "<shownName>:" for a fault of the whole file). Only
// compiles, never runs, the text.
std::string checkScript(const std::string& text, const std::string& shownName);

}  // namespace stagecrypt
