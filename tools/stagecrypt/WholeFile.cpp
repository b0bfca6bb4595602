#include "WholeFile.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace stagecrypt {

bool readWhole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    text = buffer.str();
    return true;
}

bool writeWhole(const fs::path& path, const char* data, size_t size) {
    std::error_code error;
    const fs::path partial = path.string() + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // What the stream still holds is written when it closes: that write can fail too.
    out.write(data, static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        fs::remove(partial, error);
        return false;
    }
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
        return false;
    }
    return true;
}

}  // namespace stagecrypt
