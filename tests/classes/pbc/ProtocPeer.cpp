/*
 * Runs protoc through the shell against the fixture directory, passing data through files in a
 * temporary directory that lives for one call, and returns the output as a string.
 */
#include "ProtocPeer.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <cstdlib>

namespace stage::test {

namespace {
const std::string kDir = std::string(stage::test::fixturesDir()) + "/pbc";
}

std::string fixtureDescriptorSet() {
    static std::string cached;
    // Only a non-empty set counts as cached, so a failure is retried on the next call.
    if (!cached.empty()) return cached;
    TempDir tmp;
    std::string out = tmp.file("set.pb");
    std::string cmd = "protoc -I" + kDir + " --include_imports --descriptor_set_out=" + out + " " + kDir +
                      "/game.proto " + kDir + "/game3.proto";
    if (std::system(cmd.c_str()) != 0) return std::string();
    cached = readFile(out);
    return cached;
}

std::string protocEncode(const std::string& type, const std::string& text, bool* ok) {
    TempDir tmp;
    std::string in = tmp.file("in.txt"), out = tmp.file("out.bin");
    writeFile(in, text);
    std::string cmd = "protoc -I" + kDir + " --encode=" + type + " " + kDir + "/game.proto " + kDir +
                      "/game3.proto < " + in + " > " + out;
    *ok = std::system(cmd.c_str()) == 0;
    return readFile(out);
}

}  // namespace stage::test
