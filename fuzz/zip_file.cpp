// Zip archives read through the file utilities: the input is written to a file (the reader
// opens archives by path), its entry names are listed, and each named entry (up to four),
// and one name it lacks, is read; whatever a read delivers is touched end to end.
#include "ScratchFolder.h"
#include "stage/platform/FileUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unzip.h>

namespace {

std::vector<std::string> entryNames(const std::string& path) {
    std::vector<std::string> names;
    unzFile zip = unzOpen(path.c_str());
    if (!zip) return names;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK && names.size() < 4; status = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        names.emplace_back(name);
    }
    unzClose(zip);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = std::string(stage::fuzz::scratchFolder()) + "/archive.zip";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::vector<std::string> names = entryNames(path);
    names.emplace_back("no such entry");
    stage::FileUtils* files = stage::FileUtils::getInstance();
    for (const std::string& name : names) {
        ssize_t length = -1;
        unsigned char* bytes = files->getFileDataFromZip(path, name, &length);
        if (bytes ? length < 0 : length != 0) std::abort();  // no buffer means size 0
        volatile unsigned char sink = 0;
        for (ssize_t i = 0; i < length; ++i) sink ^= bytes[i];
        std::free(bytes);
    }
    return 0;
}
