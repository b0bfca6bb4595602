/*
 * Turns an audio file into one block of PCM in memory, with its size, format and rate filled in
 * only on success. The extension picks one of two paths: a walk through the RIFF chunks that
 * copies the samples as they are, or libsndfile, which converts them to 16 bits. Both hold the
 * result to one shared byte limit and keep their file in a small guard object, so the early
 * returns need no close of their own. The block then belongs to the caller.
 */
#include "stage/audio/linux/CDAudioData.h"

#include "stage/audio/linux/CDConfig.h"
#include "stage/audio/linux/SoundLibraries.h"
#include "stage/foundation/Log.h"

#include <sndfile.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sound {

namespace {
// Atomic, so it can be changed while another thread decodes. Each loader reads it once per file,
// so a file is judged by one value throughout.
std::atomic<int64_t> s_decodedByteLimit{kCDMaxDecodedBytes};

// Builds the value byte by byte, so the host's byte order does not matter: 44 AC 00 00 gives
// 0xAC44, which is 44100.
uint32_t waveU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t waveU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

struct WaveFormat {
    bool found = false;
    unsigned tag = 0;
    unsigned channels = 0;
    uint32_t rate = 0;
    unsigned blockAlign = 0;
    unsigned bits = 0;
};

constexpr unsigned kWaveTagPcm = 1;
constexpr unsigned kWaveTagExtensible = 0xFFFE;

// Why a format is refused, or null when plain PCM OpenAL can take.
const char* waveFormatProblem(const WaveFormat& f) {
    if (f.tag != kWaveTagPcm) return "not linear PCM";
    if (f.channels < 1 || f.channels > 2) return "not 1 or 2 channels";
    if (f.bits != 8 && f.bits != 16) return "not 8 or 16 bits";
    if (f.rate == 0 || f.rate > 1000000) return "bad sample rate";
    // Stereo at 16 bits must give 2 * 16 / 8 = 4. With the checks above this also makes the block
    // size at least 1, so the loader's remainder by it cannot divide by zero.
    if (f.blockAlign != f.channels * f.bits / 8) return "bad block size";
    return nullptr;
}

struct WaveFile {
    FILE* file = nullptr;
    ~WaveFile() {
        if (file) fclose(file);
    }
};

// Only the part after the last slash counts, so "a.d/tune" has no extension. A name that merely
// starts with its one dot, such as ".wav", has none either.
std::string audioExtension(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = strrchr(name, '.');
    if (!dot || dot == name) return std::string();
    std::string ext(dot + 1);
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    for (char& c : ext) c = char(tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

int64_t CDDecodedByteLimit() { return s_decodedByteLimit; }

// Zero or a negative value restores the default limit.
void CDSetDecodedByteLimit(int64_t bytes) { s_decodedByteLimit = bytes > 0 ? bytes : kCDMaxDecodedBytes; }

void* CDGetOpenALAudioData(const char* path, ALsizei* size, ALenum* format, ALsizei* rate) {
    if (!path || !size || !format || !rate) return nullptr;
    const std::string ext = audioExtension(path);
    if (!ext.empty() && ext != "wav") return CDloadCafAudioData(path, size, format, rate);
    return CDloadWaveAudioData(path, size, format, rate);
}

void* CDloadWaveAudioData(const char* path, ALsizei* size, ALenum* format, ALsizei* rate) {
    WaveFile wave;
    wave.file = fopen(path, "rb");
    if (!wave.file) {
        stage::log("audio: cannot open \"%s\"", path);
        return nullptr;
    }
    if (fseek(wave.file, 0, SEEK_END) != 0) return nullptr;
    const int64_t fileSize = ftell(wave.file);
    fseek(wave.file, 0, SEEK_SET);

    unsigned char header[12];
    if (fread(header, 1, 12, wave.file) != 12 || memcmp(header, "RIFF", 4) != 0 ||
        memcmp(header + 8, "WAVE", 4) != 0) {
        stage::log("audio: \"%s\" is not a little-endian wave file", path);
        return nullptr;
    }
    WaveFormat fmt;
    int64_t offset = 12;
    // Steps from one 8-byte chunk header to the next until the samples are found. Sizes are
    // widened to 64 bits, so a skipped chunk that claims nearly 4 GiB cannot wrap the offset; it
    // just ends the loop. A break leads to the log line at the bottom.
    while (offset + 8 <= fileSize) {
        unsigned char chunk[8];
        if (fseek(wave.file, long(offset), SEEK_SET) != 0 || fread(chunk, 1, 8, wave.file) != 8) break;
        const int64_t chunkSize = waveU32(chunk + 4);
        const int64_t body = offset + 8;
        const int64_t available = fileSize - body;
        if (memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char f[40] = {};
            if (chunkSize < 16 || chunkSize > available) break;
            // At most 40 bytes are read, enough to hold the start of the GUID at byte 24; the rest
            // of a longer chunk is skipped by the offset step below.
            const size_t want = size_t(chunkSize < 40 ? chunkSize : 40);
            if (fread(f, 1, want, wave.file) != want) break;
            fmt.found = true;
            fmt.tag = waveU16(f);
            fmt.channels = waveU16(f + 2);
            fmt.rate = waveU32(f + 4);
            fmt.blockAlign = waveU16(f + 12);
            fmt.bits = waveU16(f + 14);
            // The extensible form names its real format in the first two bytes of its GUID.
            if (fmt.tag == kWaveTagExtensible && chunkSize >= 40) fmt.tag = waveU16(f + 24);
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!fmt.found) {
                stage::log("audio: \"%s\" has samples before its format", path);
                return nullptr;
            }
            if (const char* problem = waveFormatProblem(fmt)) {
                stage::log("audio: \"%s\" is %s (%u channels, %u bits, format %u)", path, problem,
                           fmt.channels, fmt.bits, fmt.tag);
                return nullptr;
            }
            if (chunkSize > available) {
                stage::log("audio: \"%s\" claims %lld bytes of samples but holds %lld", path,
                           static_cast<long long>(chunkSize), static_cast<long long>(available));
                return nullptr;
            }
            // Drops a trailing partial frame: 1003 bytes in blocks of 4 become 1000.
            const int64_t bytes = chunkSize - chunkSize % fmt.blockAlign;
            if (bytes <= 0 || bytes > s_decodedByteLimit.load()) {
                stage::log("audio: \"%s\" has %lld bytes of samples (none, or above the limit)", path,
                           static_cast<long long>(bytes));
                return nullptr;
            }
            void* data = calloc(size_t(bytes), 1);
            if (!data) return nullptr;
            if (fread(data, 1, size_t(bytes), wave.file) != size_t(bytes)) {
                stage::log("audio: \"%s\" could not be read", path);
                free(data);
                return nullptr;
            }
            *size = ALsizei(bytes);
            *rate = ALsizei(fmt.rate);
            if (fmt.channels > 1)
                *format = fmt.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
            else
                *format = fmt.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
            return data;
        }
        // RIFF pads chunks to an even length without counting the pad byte. A 5-byte chunk at
        // offset 12 has its body at 20, so the next header is at 20 + 5 + 1 = 26.
        offset = body + chunkSize + (chunkSize & 1);
    }
    stage::log("audio: \"%s\" has no readable samples", path);
    return nullptr;
}

namespace {
struct SoundFileCloser {
    SNDFILE* file = nullptr;
    ~SoundFileCloser() {
        if (file) library::sf_close(file);
    }
};
}  // namespace

void* CDloadCafAudioData(const char* path, ALsizei* size, ALenum* format, ALsizei* rate) {
    SF_INFO info;
    // libsndfile wants the format field zero when it opens a file for reading.
    memset(&info, 0, sizeof info);
    SoundFileCloser sound;
    sound.file = library::sf_open(path, SFM_READ, &info);
    if (!sound.file) {
        // A failed open leaves no handle to ask, so the null argument fetches the library's last
        // open error.
        stage::log("audio: cannot decode \"%s\": %s", path, library::sf_strerror(nullptr));
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.samplerate > 1000000) {
        stage::log("audio: \"%s\" has %d channels at %d Hz: refused", path, info.channels, info.samplerate);
        return nullptr;
    }
    // Floating-point samples past full scale clip instead of wrapping round.
    library::sf_command(sound.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Samples are read as shorts whatever the file holds, so a frame is 2 bytes in mono and 4 in
    // stereo.
    const int64_t frameBytes = int64_t(info.channels) * 2;
    const int64_t limit = s_decodedByteLimit.load();
    // The header's length is not trusted: read in blocks, growing up to the limit.
    const int64_t blockFrames = 16384;
    int64_t capacity = 0;
    int64_t frames = 0;
    char* data = nullptr;
    for (;;) {
        // Makes room for a whole block before each read. In stereo a block is 16384 * 4 = 65536
        // bytes, so unless the limit cuts it short the buffer starts at 262144 and doubles when a
        // fifth full block is due.
        if ((frames + blockFrames) * frameBytes > capacity) {
            int64_t grown = capacity ? capacity * 2 : blockFrames * frameBytes * 4;
            // The cap is one block above the limit, so a file that decodes to exactly the limit
            // still has room for the last read, the one that finds nothing more.
            if (grown > limit + blockFrames * frameBytes)
                grown = limit + blockFrames * frameBytes;
            if (grown <= capacity) {
                stage::log("audio: \"%s\" decodes to more than %lld bytes: refused", path,
                           static_cast<long long>(limit));
                free(data);
                return nullptr;
            }
            // On failure realloc leaves the old block allocated, so its pointer is kept until the
            // result is known.
            char* bigger = static_cast<char*>(realloc(data, size_t(grown)));
            if (!bigger) {
                free(data);
                return nullptr;
            }
            data = bigger;
            capacity = grown;
        }
        const sf_count_t got =
            library::sf_readf_short(sound.file, reinterpret_cast<short*>(data + frames * frameBytes), blockFrames);
        if (got <= 0) break;
        frames += got;
        if (frames * frameBytes > limit) {
            stage::log("audio: \"%s\" decodes to more than %lld bytes: refused", path,
                       static_cast<long long>(limit));
            free(data);
            return nullptr;
        }
    }
    // The read loop ends the same way at the end of the file and on a decoding error; sf_error
    // tells them apart. An error midway discards the frames already decoded.
    if (library::sf_error(sound.file) != SF_ERR_NO_ERROR || frames == 0) {
        stage::log("audio: \"%s\" gave no samples%s%s", path, frames ? ": " : "",
                   frames ? library::sf_strerror(sound.file) : "");
        free(data);
        return nullptr;
    }
    *size = ALsizei(frames * frameBytes);
    *format = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *rate = info.samplerate;
    // The block may be larger than the reported size, since the buffer grows ahead of the reads.
    return data;
}

}  // namespace sound
