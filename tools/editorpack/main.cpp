// editorpack [--compress] IN.json OUT.csb
// Packs a JSON editor document (whose root is an object or an array) into a packed editor
// file; --compress stores the body as one zlib stream.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "support/editor/CsbWriter.h"

int main(int argc, char** argv) {
    bool compress = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--compress") == 0) {
        compress = true;
        ++arg;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: editorpack [--compress] IN.json OUT.csb\n");
        return 2;
    }
    std::ifstream in(argv[arg], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "editorpack: cannot read %s\n", argv[arg]);
        return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string file;
    std::string error;
    if (!stage::test::packJson(json, compress, file, &error)) {
        std::fprintf(stderr, "editorpack: %s: %s\n", argv[arg], error.c_str());
        return 1;
    }
    std::ofstream out(argv[arg + 1], std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "editorpack: cannot write %s\n", argv[arg + 1]);
        return 1;
    }
    return 0;
}
