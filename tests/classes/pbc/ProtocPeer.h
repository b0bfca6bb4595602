#pragma once
// protoc as a test-time peer: descriptor sets and reference encodings of the fixture
// .proto files in tests/fixtures/pbc.
#include <string>

namespace stage::test {

// The serialized FileDescriptorSet of game.proto and game3.proto; empty on failure.
std::string fixtureDescriptorSet();
// protoc --encode=TYPE of the text; empty on failure (check ok).
std::string protocEncode(const std::string& type, const std::string& text, bool* ok);

}  // namespace stage::test
