#pragma once
// Writes zip archives for the asset updater's tests: the packages a local server hands out.
#include <zip.h>

#include <string>
#include <vector>

namespace stage::test {

struct PackageEntry {
    std::string name;
    std::string data;
    unsigned long unixMode = 0;  // 0: a plain entry
};

// Writes a zip archive with these entries, in this order.
inline bool writePackage(const std::string& path, const std::vector<PackageEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const PackageEntry& entry : entries) {
        zip_fileinfo info = {};
        info.external_fa = entry.unixMode << 16;
        ok = ok && zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                        nullptr, 0, 3 << 8, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.data.data(), unsigned(entry.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace stage::test
