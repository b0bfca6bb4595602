#pragma once
// Writes zip archives for the asset updater's tests: the packages a local server hands out.
#include <zip.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace stage::test {

struct PackageEntry {
    std::string name;
    std::string data;
    unsigned long unixMode = 0;  // 0: a plain entry
    long long declaredSize = -1;  // the unpacked size the entry claims (below 4 GiB); -1: the true one
};

// `data` deflated as a zip entry stores it; empty when deflating fails.
inline bool deflateEntry(const std::string& data, std::string& deflated) {
    deflated.assign(data.size() + data.size() / 100 + 64, '\0');
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&deflated[0]);
    stream.avail_out = static_cast<uInt>(deflated.size());
    const bool deflatedAll = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    return deflatedAll;
}

// Writes a zip archive with these entries, in this order. An entry with a declared size
// holds its data (and the data's checksum) but claims that size unpacked.
inline bool writePackage(const std::string& path, const std::vector<PackageEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const PackageEntry& entry : entries) {
        zip_fileinfo info = {};
        info.external_fa = entry.unixMode << 16;
        if (entry.declaredSize >= 0) {
            std::string deflated;
            const unsigned long crc =
                crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
            ok = ok && deflateEntry(entry.data, deflated) &&
                 zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_BEST_COMPRESSION, 1) == ZIP_OK &&
                 zipWriteInFileInZip(zip, deflated.data(), unsigned(deflated.size())) == ZIP_OK &&
                 zipCloseFileInZipRaw(zip, static_cast<unsigned long>(entry.declaredSize), crc) == ZIP_OK;
            continue;
        }
        ok = ok && zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                        nullptr, 0, 3 << 8, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.data.data(), unsigned(entry.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// An archive whose entries each hold `data` deflated but declare `declaredSize` bytes
// unpacked (below 4 GiB each: no zip64 records), for packages that lie about their size.
inline bool writePackageDeclaring(const std::string& path, const std::vector<std::string>& names,
                                  const std::string& data, unsigned long declaredSize) {
    std::vector<PackageEntry> entries;
    for (const std::string& name : names) {
        PackageEntry entry{name, data};
        entry.declaredSize = static_cast<long long>(declaredSize);
        entries.push_back(entry);
    }
    return writePackage(path, entries);
}

}  // namespace stage::test
