/*
 * Gives each TempDir a folder named after the running test and removes it with the object, and
 * reads and writes whole files as raw bytes.
 */
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace stage::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "tmp";
    for (char& c : name)
        if (c == '/') c = '_';
    // The process id keeps test processes running side by side apart, the counter several folders
    // within one test.
    _path = std::string(stage::test::testTmpDir()) + "/" + name + "." + std::to_string(getpid()) + "." +
            std::to_string(counter++);
    fs::remove_all(_path);
    fs::create_directories(_path);
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(_path, ec);
}

std::string TempDir::file(const std::string& name) const { return _path + "/" + name; }

bool writeFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    // The error is ignored: a bare file name has no parent to create, and a missing folder makes
    // the open fail, which the result reports.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace stage::test
