// Feeds the input as the update journal a crash, a full disk or another program left in a
// storage folder, and settles that folder as the next updater does. Fails when a journal
// that reads whole does not read back the same after being written again, when settling
// touches anything beside the storage folder, when a file the install replaced (kept in
// the staging folder) is gone while no whole journal of a done install accounted for it,
// or when the folder could not be settled.
#include "ScratchFolder.h"
#include "stage/extension/PackageInstall.h"
#include "stage/extension/UpdateJournal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using stage::extension::PackageInstall;
using stage::extension::UpdateJournal;

void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file's bytes under `folder`, links not followed; aborts on a link (settling makes none).
std::multiset<std::string> filesUnder(const fs::path& folder) {
    std::multiset<std::string> bytes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink()) std::abort();
        if (entry.is_regular_file()) bytes.insert(get(entry.path()));
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    UpdateJournal journal;
    const bool whole = UpdateJournal::parse(text, journal);
    if (whole) {
        UpdateJournal again;
        if (!UpdateJournal::parse(journal.text(), again) || again.text() != journal.text()) std::abort();
    }

    // A folder as an install of a.txt, sub/b.txt and new/c.txt cut short may leave it, with
    // a file and a folder beside it that no settling may touch.
    const fs::path root = stage::fuzz::scratchFolder();
    const fs::path parent = root / "journal";
    const fs::path storage = parent / "store";
    const fs::path staging = storage / PackageInstall::stagingFolderName();
    std::error_code ignored;
    fs::remove_all(parent, ignored);
    put(parent / "outside.txt", "outside");
    put(parent / "outdir" / "inside.txt", "inside");
    put(storage / "a.txt", "new a");
    put(storage / "sub" / "b.txt", "old b");
    put(storage / "new" / "c.txt", "new c");
    put(staging / "0.old", "backup of a");
    put(staging / "1", "new b");
    put(staging / "1.old", "backup of b");
    put(storage / UpdateJournal::fileName(), text);

    // With descriptors to spare and a version that stores, every journal settles: one that
    // did not would hold every later update of the folder for ever.
    if (!PackageInstall::recover(storage.string() + "/",
                                 [](const std::string&, const std::string&, const std::string&) { return true; }))
        std::abort();

    std::set<fs::path> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent)) beside.insert(entry.path().filename());
    if (beside != std::set<fs::path>{"outside.txt", "outdir", "store"}) std::abort();
    if (get(parent / "outside.txt") != "outside" || get(parent / "outdir" / "inside.txt") != "inside") std::abort();
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        if (entry.path() != parent) std::abort();
    const std::multiset<std::string> kept = filesUnder(storage);
    if (!(whole && journal.done))
        for (const char* backup : {"backup of a", "backup of b"})
            if (kept.count(backup) == 0) std::abort();
    return 0;
}
