/*
 * Decodes encoded pictures held in memory into one pixel buffer, keeps some compressed textures as
 * they are when the GPU takes them, and saves RGB or RGBA pixels as PNG or JPEG. initWithImageData
 * is the hub: it unwraps SCZ or gzip data, picks a format from the marker bytes and calls the
 * matching decoder, with TGA as the fallback. The decoders get their buffer through allocateData
 * or, for TGA, adopt the reader's; mipmap entries point into that buffer. A failed load may
 * already have changed the buffer, format or file type, so the image is meaningful only after a
 * load returned true.
 */
#include "stage/platform/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <string>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "stage/foundation/Data.h"
#include "stage/foundation/ZipUtils.h"

#include "stage/platform/ATITCDecoder.h"
#include "stage/platform/ETC1Decoder.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/ImageGpuSupport.h"
#include "stage/platform/S3TCDecoder.h"
#include "stage/platform/TGAReader.h"
#include "stage/platform/ImageLimits.h"
#include "stage/platform/linux/ImageLibraries.h"


namespace stage {

namespace {

// Upper limit for width and height in the PNG, JPEG, TIFF, WebP, PVR, S3TC and ATITC decoders. It
// is tested before the pixel buffer is allocated, which also bounds the size products computed
// from the two sides.
const uint64_t kMaxDimension = detail::kMaxImageDimension;
// Working memory the JPEG library may use besides the output pixels.
const long kMaxJpegWorkingMemory = 512L * 1024 * 1024;

// Puts the value together byte by byte, so it works at any alignment and on any host byte order:
// 01 02 00 00 gives 513. The caller must make sure four bytes are there.
uint32_t readLE32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t readLE64(const unsigned char* p) {
    return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32);
}

// v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 is 8. Zero passes as well.
bool isPowerOfTwo(uint32_t v) { return (v & (v - 1)) == 0; }

// ---- PVR tables -------------------------------------------------------------------

struct PVRv2Row {
    // Compared with the low byte of the header's flags field.
    uint32_t code;
    PixelFormat format;
};
const PVRv2Row kPVRv2Table[] = {
    {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
    {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
    {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
    {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
};
// The two PVRTC codes are named apart from the table so that they can be refused when the GPU
// lacks PVRTC; there is no software decoder for them here.
const uint32_t kPVRv2PVRTC2 = 0x18;
const uint32_t kPVRv2PVRTC4 = 0x19;

struct PVRv3Row {
    // Compared with the whole 64-bit format field. Codes 0 to 3 are the PVRTC rows, which
    // initWithPVRv3Data relies on when it tests code <= 3.
    uint64_t code;
    PixelFormat format;
};
const PVRv3Row kPVRv3Table[] = {
    {0x0808080861726762ull, PixelFormat::BGRA8888}, {0x0808080861626772ull, PixelFormat::RGBA8888},
    {0x0404040461626772ull, PixelFormat::RGBA4444}, {0x0105050561626772ull, PixelFormat::RGB5A1},
    {0x0005060500626772ull, PixelFormat::RGB565},   {0x0008080800626772ull, PixelFormat::RGB888},
    {0x0000000800000061ull, PixelFormat::A8},       {0x000000080000006Cull, PixelFormat::I8},
    {0x000008080000616Cull, PixelFormat::AI88},     {0, PixelFormat::PVRTC2},
    {1, PixelFormat::PVRTC2A},                      {2, PixelFormat::PVRTC4},
    {3, PixelFormat::PVRTC4A},
};

// Both PVR versions have a header of this length. In version 3 a metadata block of variable length
// lies between it and the pixels.
const int kPVRHeaderSize = 52;

// A level's place in the payload, before the payload is copied.
struct PVRLevel {
    // An offset and not a pointer, because the levels are checked before _data is allocated.
    uint64_t offset;
    int length;
};
const int kPVRv3FlagPremultiplied = 0x02;

// Byte size of one PVR level. PVRTC levels are whole blocks (at least 2 x 2 of them);
// every other format counts pixels, but still at least 2 x 2 of them.
struct PVRLevelSize {
    uint64_t nominal;  // what the level takes in the file's layout
    uint64_t needed;   // what a texture reads for a level of this size
};
// Example at 4 bits per pixel: a PVRTC4 block holds 16 pixels in 8 bytes, and a 4 x 4 level is
// raised from 1 x 1 to 2 x 2 blocks, so it takes 32 bytes.
PVRLevelSize pvrLevelSize(PixelFormat format, uint32_t width, uint32_t height, int bitsPerPixel) {
    uint64_t blockSize, widthBlocks, heightBlocks;
    bool pvrtc = true;
    if (format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A) {
        blockSize = 8 * 4;
        widthBlocks = width / 8;
        heightBlocks = height / 4;
    } else if (format == PixelFormat::PVRTC4 || format == PixelFormat::PVRTC4A) {
        blockSize = 4 * 4;
        widthBlocks = width / 4;
        heightBlocks = height / 4;
    } else {
        pvrtc = false;
        blockSize = 1;
        widthBlocks = width;
        heightBlocks = height;
    }
    widthBlocks = std::max<uint64_t>(widthBlocks, 2);
    heightBlocks = std::max<uint64_t>(heightBlocks, 2);
    uint64_t nominal = widthBlocks * heightBlocks * (blockSize * uint64_t(bitsPerPixel) / 8);
    // Uncompressed levels may be stored tightly: a 1 x 1 level at 32 bits has a nominal size of 16
    // bytes but needs only 4. A PVRTC level needs its full nominal size.
    uint64_t needed = pvrtc ? nominal : uint64_t(width) * height * uint64_t(bitsPerPixel) / 8;
    return {nominal, needed};
}

// ---- PNG ----------------------------------------------------------------------------

struct PngSource {
    // Borrowed from the caller. The read callback keeps offset <= size, so size - offset is the
    // number of bytes left and cannot wrap.
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length <= source->size - source->offset) {
        std::memcpy(out, source->data + source->offset, length);
        source->offset += length;
    } else {
        // Does not return: png_error calls pngError, which jumps back to the setjmp of the running
        // decode. Truncated data ends up here.
        png_error(png, "pngReaderCallback failed");
    }
}

// libpng requires that an error handler does not return. The jump lands in the setjmp branch of
// initWithPngData or saveImageToPNG, where the resources are freed; the message is dropped.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// ---- JPEG ---------------------------------------------------------------------------

struct JpegErrorManager {
    // Must stay the first member: the library knows only this part, and the callbacks cast its
    // address back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf setjmpBuffer;
    // Set by jpegEmitMessage while decoding and read by initWithJpgData once the decode is over.
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

// The library expects error_exit not to return. It jumps to the setjmp set up by the running
// decode or save, so that setjmp must be in place before the first library call that can fail.
void myErrorExit(j_common_ptr cinfo) {
    JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->setjmpBuffer, 1);
}

// Warnings are not printed; a stream that ends early is remembered so that the decoder
// can refuse the grey filler the library substitutes.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    // The library passes a negative level for warnings and zero or more for trace messages, so
    // traces are passed over.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

// Replaces the library's default, which prints to stderr.
void jpegOutputMessage(j_common_ptr) {}

// ---- TIFF ---------------------------------------------------------------------------

struct TiffSource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

// All or nothing: with 10 bytes left, a request for 12 returns 0 and leaves the offset where it
// was, so the library sees a failed read and not a short one.
tmsize_t tiffReadProc(thandle_t fd, void* buf, tmsize_t size) {
    TiffSource* source = static_cast<TiffSource*>(fd);
    if (size <= 0 || source->offset > source->size ||
        uint64_t(size) > source->size - source->offset)
        return 0;
    std::memcpy(buf, source->data + source->offset, size_t(size));
    source->offset += toff_t(size);
    return size;
}

tmsize_t tiffWriteProc(thandle_t, void*, tmsize_t) { return 0; }

// Returns the new position, or -1 converted to the unsigned toff_t when the target is refused; a
// refused seek leaves the offset unchanged.
toff_t tiffSeekProc(thandle_t fd, toff_t off, int whence) {
    TiffSource* source = static_cast<TiffSource*>(fd);
    const toff_t refused = toff_t(-1);
    switch (whence) {
    case SEEK_CUR:
        // toff_t is unsigned, so testing off by itself first keeps the sum in the second test from
        // wrapping.
        if (off >= source->size || source->offset + off >= source->size) return refused;
        source->offset += off;
        break;
    case SEEK_END:
        if (off >= source->size) return refused;
        source->offset = source->size - 1 - off;
        break;
    default:
        if (off >= source->size) return refused;
        source->offset = off;
        break;
    }
    return source->offset;
}

int tiffCloseProc(thandle_t) { return 0; }
toff_t tiffSizeProc(thandle_t fd) { return static_cast<TiffSource*>(fd)->size; }
// Returning 0 tells the library that the file cannot be mapped, so it goes through tiffReadProc
// instead.
int tiffMapProc(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmapProc(thandle_t, void*, toff_t) {}

// A nonzero result marks the message as handled, which keeps the library from passing it on to its
// global handlers.
int tiffQuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The most bytes one byte of the file can decode to under a compression scheme. Schemes
// whose worst case has no small bound (fax, JPEG, the modern dictionary coders) are held
// to 4096, which only degenerate pictures (a page of one colour) come near.
uint64_t tiffLargestExpansion(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;  // a 2-byte run packet gives 128 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;  // the deflate format's largest ratio
    default: return 4096;                   // LZW: a code of 9 bits or more gives at most 4096 bytes
    }
}

// The largest single allocation the library may make for a file of dataLen bytes: its
// strip tables and one strip's decoded samples, both bounded by what the file could
// describe (see tiffDataCanFill), never less than 1 MiB nor more than 256 MiB. A directory
// claiming millions of strips in a few bytes is then refused before its tables are filled.
tmsize_t tiffAllocationLimit(uint64_t dataLen) {
    const uint64_t floor = uint64_t(1) << 20, ceiling = uint64_t(256) << 20;
    // The division comes first so that the product cannot overflow. 100 bytes give 409,600, raised
    // to 1 MiB; 1000 bytes give 4,096,000; above 65,536 bytes the ceiling applies.
    const uint64_t limit = dataLen > ceiling / 4096 ? ceiling : std::max(floor, dataLen * 4096);
    return tmsize_t(limit);
}

// Whether the file could describe every pixel its directory claims: the decoded samples
// (rows of width × bits per pixel) are at most the file's bytes at its compression's
// largest expansion. Without this test a few bytes could claim a gigabyte of pixels.
bool tiffDataCanFill(TIFF* tif, uint64_t dataLen, uint32_t width, uint32_t height) {
    uint16_t bitsPerSample = 1, samplesPerPixel = 1, compression = COMPRESSION_NONE;
    tiff_library::TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    tiff_library::TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    tiff_library::TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // A stored zero counts as 1; otherwise the required size would come out as 0 and any claim
    // would pass.
    const uint64_t bitsPerPixel = uint64_t(bitsPerSample ? bitsPerSample : 1) * (samplesPerPixel ? samplesPerPixel : 1);
    // Adding 7 rounds a partly filled last byte up: 10 pixels of 1 bit take 2 bytes.
    const uint64_t rowBytes = (uint64_t(width) * bitsPerPixel + 7) / 8;
    return rowBytes * height <= dataLen * tiffLargestExpansion(compression);
}

// ---- Saving -------------------------------------------------------------------------

// Writes to a temporary file beside the target, then renames it into place.
bool writeFileAtomically(const std::string& path, const unsigned char* bytes, size_t size) {
    // Same directory as the target, because rename works only within one file system. If any step
    // fails, an existing target keeps its old content.
    std::string temp = path + ".tmp~";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes, 1, size, file) == size;
    // fclose is on the left so that it runs even after a failed write. Its result counts too, as
    // buffered bytes may reach the disk only at this point.
    ok = (std::fclose(file) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

struct PngSink {
    // Grown with realloc by pngWriteCallback and freed by saveImageToPNG on both its success and
    // its error path.
    unsigned char* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    // Set when memory runs out. Later writes are then ignored, and saveImageToPNG looks at the
    // flag once the encoder has finished.
    bool failed = false;
};

void pngWriteCallback(png_structp png, png_bytep data, png_size_t length) {
    PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (sink->failed) return;
    if (sink->size + length > sink->capacity) {
        // At least doubles, so many small writes cause few reallocations. The first write of 8
        // bytes reserves 8 + 4096 = 4104.
        size_t capacity = std::max(sink->capacity * 2, sink->size + length + 4096);
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(sink->bytes, capacity));
        // On failure realloc leaves the old block alive, so sink->bytes stays valid and is still
        // freed by the owner.
        if (!grown) {
            sink->failed = true;
            return;
        }
        sink->bytes = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->bytes + sink->size, data, length);
    sink->size += length;
}

// There is nothing to flush, since the output goes to memory; passing a function keeps libpng from
// using its own file-based default.
void pngFlushCallback(png_structp) {}

}  // namespace

// ---- Construction -------------------------------------------------------------------

Image::Image() = default;

// free matches the malloc and calloc in allocateData; a buffer adopted from the TGA reader is
// released here in the same way.
Image::~Image() { std::free(_data); }

// Replaces the pixel buffer. The old one is freed first, so the previous picture is gone even if
// this fails. A size of 0 serves as a reset: it empties the image and returns false. Pass zeroed
// when a decoder may leave parts of the buffer unwritten.
bool Image::allocateData(size_t size, bool zeroed) {
    std::free(_data);
    _data = nullptr;
    _dataLen = 0;
    // The mipmap entries point into the buffer just freed, so they must stop counting.
    _numberOfMipmaps = 0;
    if (size == 0) return false;
    _data = static_cast<unsigned char*>(zeroed ? std::calloc(size, 1) : std::malloc(size));
    if (!_data) return false;
    _dataLen = ssize_t(size);
    return true;
}

// Resolves the name through FileUtils and remembers the resulting path, even if the read or the
// decode then fails.
bool Image::initWithImageFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = files->fullPathForFilename(path);
    Data data = files->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

// Takes a path that is already complete and so leaves out the fullPathForFilename lookup that
// initWithImageFile makes.
bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return false;
    _filePath = fullpath;
    Data data = files->getDataFromFile(_filePath);
    if (data.isNull()) return false;
    return initWithImageData(data.getBytes(), data.getSize());
}

// The input stays the caller's. The decoders copy or decode what they keep, which is why the
// inflated buffer can be freed at the end whatever the result.
bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;

    const unsigned char* unpacked = data;
    ssize_t unpackedLen = dataLen;
    // Stays null when the data is not packed; the free calls below then do nothing.
    unsigned char* inflated = nullptr;
    if (ZipUtils::isSCZBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateSCZBuffer(data, dataLen, &inflated);
        unpacked = inflated;
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &inflated);
        unpacked = inflated;
    }
    if (!unpacked || unpackedLen <= 0) {
        std::free(inflated);
        return false;
    }

    bool ok = false;
    // Stored before decoding, so it keeps the detected format even when the decoder fails. UNKNOWN
    // leads to the TGA attempt, which sets the type itself on success.
    _fileType = detectFormat(unpacked, unpackedLen);
    switch (_fileType) {
    case Format::PNG: ok = initWithPngData(unpacked, unpackedLen); break;
    case Format::JPG: ok = initWithJpgData(unpacked, unpackedLen); break;
    case Format::TIFF: ok = initWithTiffData(unpacked, unpackedLen); break;
    case Format::WEBP: ok = initWithWebpData(unpacked, unpackedLen); break;
    case Format::PVR: ok = initWithPVRData(unpacked, unpackedLen); break;
    case Format::ETC: ok = initWithETCData(unpacked, unpackedLen); break;
    case Format::S3TC: ok = initWithS3TCData(unpacked, unpackedLen); break;
    case Format::ATITC: ok = initWithATITCData(unpacked, unpackedLen); break;
    default: {
        sImageTGA* tga = tgaLoadBuffer(unpacked, unpackedLen);
        if (tga && tga->status == TGA_OK) ok = initWithTGAData(tga);
        tgaDestroy(tga);  // its pixels, when taken, now belong to the image
        break;
    }
    }
    std::free(inflated);
    return ok;
}

// Expects 4 bytes per pixel in RGBA order and copies them. A longer buffer is accepted and its
// tail ignored. preMulti is recorded as given; the pixels are not changed to match it.
bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int bitsPerComponent, bool preMulti) {
    if (!data || width <= 0 || height <= 0) return false;
    // Each side is widened before multiplying, so the product is not computed in int.
    size_t size = size_t(width) * size_t(height) * 4;
    // The caller's buffer must hold every pixel.
    if (dataLen < 0 || size_t(dataLen) < size) return false;
    if (!allocateData(size)) return false;
    std::memcpy(_data, data, size);
    _width = width;
    _height = height;
    _preMulti = preMulti;
    _renderFormat = PixelFormat::RGBA8888;
    _fileType = Format::RAW_DATA;
    return true;
}

// ---- Format detection ---------------------------------------------------------------

bool Image::isPng(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Nine bytes means the 8-byte signature plus at least one byte of content.
    return dataLen >= 9 && std::memcmp(data, signature, sizeof signature) == 0;
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen) {
    // The two markers stand for the two byte orders of TIFF: II is little-endian, MM is
    // big-endian.
    return dataLen >= 5 && (std::memcmp(data, "II\x2A\x00", 4) == 0 ||
                            std::memcmp(data, "MM\x00\x2A", 4) == 0);
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen) {
    // Bytes 4 to 7 hold the RIFF container's length, which differs from file to file, so they are
    // not compared.
    return dataLen >= 13 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// Version 2 has its marker at byte 44, version 3 at the start. Asking for the whole header first
// makes the read at 44 valid.
bool Image::isPvr(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize) return false;
    return std::memcmp(data + 44, "PVR!", 4) == 0 || std::memcmp(data, "PVR\x03", 4) == 0;
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= ETC_PKM_HEADER_SIZE && etc1_pkm_is_valid(data);
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0;
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen) {
    // Accepts any file with the KTX marker; initWithATITCData then refuses those whose internal
    // format is not one of the three it handles.
    return dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0;
}

// Returns the first match, and each test checks the length it needs itself. The PVR test comes
// after the formats told by their first bytes, because it may decide on bytes in the middle of the
// header.
Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return Format::UNKNOWN;
    if (isPng(data, dataLen)) return Format::PNG;
    if (isJpg(data, dataLen)) return Format::JPG;
    if (isTiff(data, dataLen)) return Format::TIFF;
    if (isWebp(data, dataLen)) return Format::WEBP;
    if (isPvr(data, dataLen)) return Format::PVR;
    if (isEtc(data, dataLen)) return Format::ETC;
    if (isS3TC(data, dataLen)) return Format::S3TC;
    if (isATITC(data, dataLen)) return Format::ATITC;
    return Format::UNKNOWN;
}

// ---- Pixel-format facts -------------------------------------------------------------

int Image::getBitPerPixel() const {
    const PixelFormatTraits* traits = getPixelFormatTraits(_renderFormat);
    // A format without traits counts as 0 bits here, and as neither alpha nor compressed in the
    // two methods below.
    return traits ? traits->bitsPerPixel : 0;
}

bool Image::hasAlpha() const {
    const PixelFormatTraits* traits = getPixelFormatTraits(_renderFormat);
    return traits && traits->alpha;
}

bool Image::isCompressed() const {
    const PixelFormatTraits* traits = getPixelFormatTraits(_renderFormat);
    return traits && traits->compressed;
}

// Works in place on RGBA8888 and does nothing for other formats. It does not look at _preMulti, so
// calling it on pixels that are already premultiplied would darken them again.
void Image::premultipliedAlpha() {
    if (_renderFormat != PixelFormat::RGBA8888 || !_data) return;
    size_t pixels = size_t(_dataLen) / 4;
    for (size_t i = 0; i < pixels; ++i) {
        unsigned char* p = _data + i * 4;
        // Using alpha + 1 allows a shift in place of a division by 255: alpha 255 leaves a colour
        // unchanged, alpha 0 gives 0, and 200 at alpha 128 gives 200 * 129 >> 8 = 100.
        unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
    _preMulti = true;
}

// ---- PNG ----------------------------------------------------------------------------

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < 8 || !isPng(data, dataLen)) return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // volatile because it changes after setjmp and is read after a jump back; without it the value
    // seen there would be undefined and the free could get a stale pointer.
    png_bytep* volatile rows = nullptr;
    // Errors inside libpng and the png_longjmp calls below both come back here. A buffer already
    // in _data stays with the image and is freed by the next allocateData or the destructor.
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Must come before png_read_info, which then raises an error for larger pictures before any
    // pixel memory is taken.
    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    PngSource source{data, size_t(dataLen), 0};
    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Turns a transparent colour or palette transparency into an alpha channel, so a palette
    // picture can come out as RGBA.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    // Applies the transformations requested above. The colour type and row size must be read after
    // this call, as they then describe the converted rows and no longer the file.
    png_read_update_info(png, info);

    colorType = png_get_color_type(png, info);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: _renderFormat = PixelFormat::I8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: _renderFormat = PixelFormat::AI88; break;
    case PNG_COLOR_TYPE_RGB: _renderFormat = PixelFormat::RGB888; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: _renderFormat = PixelFormat::RGBA8888; break;
    default: png_longjmp(png, 1);
    }

    size_t rowBytes = png_get_rowbytes(png, info);
    // Rows lie back to back without padding: 10 RGB pixels take 30 bytes.
    if (!allocateData(rowBytes * height)) png_longjmp(png, 1);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) png_longjmp(png, 1);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = _data + y * rowBytes;
    // Handles all passes of an interlaced file itself, which is why it needs a pointer to every
    // row at once.
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    _width = int(width);
    _height = int(height);
    if (_renderFormat == PixelFormat::RGBA8888)
        premultipliedAlpha();
    else
        _preMulti = false;
    return true;
}

// ---- JPEG ---------------------------------------------------------------------------

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    // Zeroed so that the error branch can call jpeg_destroy_decompress even if creating the object
    // is what failed.
    jpeg_decompress_struct cinfo{};
    JpegErrorManager jerr;
    // The error manager has to be in place before jpeg_create_decompress, which can report errors
    // itself.
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = myErrorExit;
    jerr.pub.emit_message = jpegEmitMessage;
    jerr.pub.output_message = jpegOutputMessage;
    jerr.truncated = false;
    if (setjmp(jerr.setjmpBuffer)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Progressive and multi-scan files buffer every coefficient; past this the library
    // fails (it has no backing store) instead of taking gigabytes.
    cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > kMaxDimension || cinfo.image_height > kMaxDimension) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grey files keep a single channel. For the others the library converts to RGB, and a colour
    // space it cannot convert ends in the error branch.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        _renderFormat = PixelFormat::I8;
    } else {
        cinfo.out_color_space = JCS_RGB;
        _renderFormat = PixelFormat::RGB888;
    }
    if (_jpegShortSide > 0) {
        // Reduced in the inverse transform: far cheaper than decoding in full and scaling.
        const unsigned shortSide = std::min(cinfo.image_width, cinfo.image_height);
        // Limited to the picture's own short side, so a small picture is not enlarged.
        const unsigned wanted = std::min(shortSide, unsigned(_jpegShortSide));
        cinfo.scale_denom = 8;
        // Takes the smallest eighth whose short side is still large enough. For 4000 x 3000 and a
        // wanted side of 700, 1/8 gives 375 and 2/8 gives 750, so the result is 1000 x 750. If no
        // fraction is enough, the loop ends at 8/8, the full size.
        for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
            jpeg_calc_output_dimensions(&cinfo);
            if (std::min(cinfo.output_width, cinfo.output_height) >= wanted) break;
        }
    }
    jpeg_start_decompress(&cinfo);
    // Valid only after jpeg_start_decompress, which settles the output size and the number of
    // components.
    size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    if (!allocateData(rowBytes * cinfo.output_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The library advances output_scanline itself, so each pass decodes the next row into its own
    // place in _data.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = _data + size_t(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Tested last, because the warning can come at any row up to the end of the decode.
    if (jerr.truncated) return false;
    _width = int(cinfo.output_width);
    _height = int(cinfo.output_height);
    _preMulti = false;
    return true;
}

// ---- TIFF ---------------------------------------------------------------------------

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    TiffSource source{data, toff_t(dataLen), 0};
    TIFFOpenOptions* options = tiff_library::TIFFOpenOptionsAlloc();
    if (!options) return false;
    tiff_library::TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuietHandler, nullptr);
    tiff_library::TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuietHandler, nullptr);
    tiff_library::TIFFOpenOptionsSetMaxSingleMemAlloc(options,
                                                      tiffAllocationLimit(uint64_t(dataLen)));
    // "c": no chopping of one large uncompressed strip into many small ones; the library
    // would build tables of the chopped strips from the declared height at open, before
    // the size checks below can refuse a claim the data cannot back.
    TIFF* tif = tiff_library::TIFFClientOpenExt("file.tif", "rc", &source, tiffReadProc,
                                                tiffWriteProc, tiffSeekProc, tiffCloseProc,
                                                tiffSizeProc, tiffMapProc, tiffUnmapProc,
                                                options);
    // The library has copied the options by now, so they can go whether or not the open succeeded.
    tiff_library::TIFFOpenOptionsFree(options);
    if (!tif) return false;

    // Stay 0 when the tag is missing, and such a file is then refused below.
    uint32_t width = 0, height = 0;
    tiff_library::TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    tiff_library::TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // The order matters: the limits on both sides come first, then the test against the file's
    // length, and only then is memory taken. The buffer is zeroed because the read below is told
    // not to stop at errors, so damaged parts can stay unwritten and come out as transparent
    // black.
    bool ok = width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
              tiffDataCanFill(tif, uint64_t(dataLen), width, height) &&
              allocateData(size_t(width) * height * 4, true);
    // The library delivers RGBA with associated (premultiplied) alpha.
    if (ok)
        ok = tiff_library::TIFFReadRGBAImageOriented(tif, width, height,
                                                     reinterpret_cast<uint32_t*>(_data),
                                                     ORIENTATION_TOPLEFT, 0) != 0;
    // Closed before the result is examined, so both outcomes release the handle.
    tiff_library::TIFFClose(tif);
    if (!ok) return false;
    // The library packs a pixel into a 32-bit value with red in the lowest byte, which on a
    // little-endian host lies in memory as R, G, B, A.
    _renderFormat = PixelFormat::RGBA8888;
    _width = int(width);
    _height = int(height);
    _preMulti = true;
    return true;
}

// ---- WebP ---------------------------------------------------------------------------

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return false;
    WebPDecoderConfig config;
    // Sets the defaults and fails if the library's ABI does not fit the headers this was built
    // with.
    if (!webp_library::WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION))
        return false;
    // Reads only the header, so that the size is known and checked before the buffer is allocated.
    if (webp_library::WebPGetFeaturesInternal(data, size_t(dataLen), &config.input,
                                             WEBP_DECODER_ABI_VERSION) != VP8_STATUS_OK)
        return false;
    if (config.input.width <= 0 || config.input.height <= 0) return false;
    if (uint64_t(config.input.width) > kMaxDimension || uint64_t(config.input.height) > kMaxDimension)
        return false;

    // The library writes straight into the image's own buffer: a large image needs its
    // pixels once, not a decoded copy beside them. The buffer is only reserved here; its
    // pages are touched as rows are decoded, so data that fails early costs little.
    const size_t stride = size_t(config.input.width) * 4;
    const size_t size = stride * size_t(config.input.height);
    if (!allocateData(size)) return false;
    config.output.colorspace = MODE_RGBA;
    // Marks the buffer as ours: the library writes into it but does not free it, so
    // WebPFreeDecBuffer below leaves _data alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = _data;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size;
    const bool ok = webp_library::WebPDecode(data, size_t(dataLen), &config) == VP8_STATUS_OK;
    webp_library::WebPFreeDecBuffer(&config.output);
    if (!ok) {
        // Drops the partly decoded rows, so a failed load does not keep a large buffer.
        allocateData(0);
        return false;
    }
    _renderFormat = PixelFormat::RGBA8888;
    _width = config.input.width;
    _height = config.input.height;
    // MODE_RGBA delivers straight alpha, and unlike the PNG path this one does not premultiply it.
    _preMulti = false;
    return true;
}

// ---- PVR ----------------------------------------------------------------------------

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

// Checks the header and measures the whole mipmap chain before allocating, so a refused file
// leaves the old pixels in place. The payload is kept as stored; nothing is decoded.
bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < kPVRHeaderSize) return false;
    if (std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    _hasPremultipliedAlpha = false;

    const detail::ImageGpuSupport gpu = detail::queryImageGpuSupport();
    uint32_t height = readLE32(data + 4);
    uint32_t width = readLE32(data + 8);
    uint32_t flags = readLE32(data + 16);
    uint32_t headerDataLength = readLE32(data + 20);
    // Without support for other sizes, both sides must be powers of two. Version 3 files do not
    // get this test.
    if (!gpu.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) return false;
    if (width > kMaxDimension || height > kMaxDimension) return false;

    uint32_t code = flags & 0xFF;
    if (!gpu.pvrtc && (code == kPVRv2PVRTC2 || code == kPVRv2PVRTC4)) return false;
    const PVRv2Row* row = nullptr;
    for (const PVRv2Row& r : kPVRv2Table)
        if (r.code == code) row = &r;
    if (!row) return false;
    const PixelFormatTraits* traits = getPixelFormatTraits(row->format);
    if (!traits) return false;

    // The header's data length must lie within the bytes present.
    const uint64_t payload = uint64_t(dataLen) - kPVRHeaderSize;
    if (headerDataLength > payload) return false;
    if (row->format == PixelFormat::BGRA8888 && !gpu.bgra8888) return false;

    PVRLevel levels[MIPMAP_MAX];
    int count = 0;
    uint64_t offset = 0;
    uint32_t w = width, h = height;
    // Version 2 is walked by data length, not by a level count. A 4 x 4 picture at 32 bits with 84
    // bytes gives levels of 64, 16 and 4 bytes; the last has a nominal size of 16 but is cut to
    // what is left.
    while (offset < headerDataLength && count < MIPMAP_MAX) {
        PVRLevelSize size = pvrLevelSize(row->format, w, h, traits->bitsPerPixel);
        uint64_t length = std::min<uint64_t>(size.nominal, headerDataLength - offset);
        // The level would hold fewer bytes than a texture of its size reads, so the whole file is
        // refused.
        if (length < size.needed) return false;
        levels[count++] = {offset, int(length)};
        offset += length;
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    // Reached with no levels when the header gives a data length of 0.
    if (count == 0) return false;

    if (!allocateData(size_t(payload))) return false;
    std::memcpy(_data, data + kPVRHeaderSize, size_t(payload));
    for (int i = 0; i < count; ++i) {
        // Turns the offsets into pointers now that the buffer exists; they stay valid until the
        // next allocateData.
        _mipmaps[i] = {_data + levels[i].offset, levels[i].length};
    }
    _numberOfMipmaps = count;
    _renderFormat = row->format;
    _width = int(width);
    _height = int(height);
    return true;
}

// Differs from version 2 in that the header gives a level count, a metadata block precedes the
// pixels, and a flag says whether the alpha is premultiplied.
bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < kPVRHeaderSize) return false;
    if (std::memcmp(data, "PVR\x03", 4) != 0) return false;

    const detail::ImageGpuSupport gpu = detail::queryImageGpuSupport();
    uint32_t flags = readLE32(data + 4);
    uint64_t code = readLE64(data + 8);
    uint32_t height = readLE32(data + 24);
    uint32_t width = readLE32(data + 28);
    uint32_t mipmapCount = readLE32(data + 44);
    uint32_t metadataLength = readLE32(data + 48);

    // Without PVRTC support the four PVRTC codes are refused, since they cannot be decoded here.
    if (!gpu.pvrtc && code <= 3) return false;
    const PVRv3Row* row = nullptr;
    for (const PVRv3Row& r : kPVRv3Table)
        if (r.code == code) row = &r;
    if (!row) return false;
    const PixelFormatTraits* traits = getPixelFormatTraits(row->format);
    if (!traits) return false;
    if (width > kMaxDimension || height > kMaxDimension) return false;

    const uint64_t afterHeader = uint64_t(dataLen) - kPVRHeaderSize;
    // Must come before the subtraction below, which would wrap for a metadata length larger than
    // the data.
    if (metadataLength > afterHeader) return false;
    const uint64_t payload = afterHeader - metadataLength;
    const unsigned char* pixels = data + kPVRHeaderSize + metadataLength;
    if (row->format == PixelFormat::BGRA8888 && !gpu.bgra8888) return false;

    PVRLevel levels[MIPMAP_MAX];
    int count = 0;
    uint64_t offset = 0;
    uint32_t w = width, h = height;
    for (uint32_t i = 0; i < mipmapCount && count < MIPMAP_MAX; ++i) {
        PVRLevelSize size = pvrLevelSize(row->format, w, h, traits->bitsPerPixel);
        // length is at most what is left, so offset does not pass payload and the subtraction
        // cannot wrap. Once the payload is used up, a further level gets length 0 and is refused
        // if it needs any bytes.
        uint64_t length = std::min<uint64_t>(size.nominal, payload - offset);
        if (length < size.needed) return false;
        levels[count++] = {offset, int(length)};
        offset += length;
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    // A level count of 0 is refused and not read as one level.
    if (count == 0) return false;

    if (!allocateData(size_t(payload))) return false;
    std::memcpy(_data, pixels, size_t(payload));
    for (int i = 0; i < count; ++i) {
        _mipmaps[i] = {_data + levels[i].offset, levels[i].length};
    }
    _numberOfMipmaps = count;
    _renderFormat = row->format;
    _preMulti = (flags & kPVRv3FlagPremultiplied) != 0;
    _width = int(width);
    _height = int(height);
    return true;
}

// ---- ETC ----------------------------------------------------------------------------

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < ETC_PKM_HEADER_SIZE || !etc1_pkm_is_valid(data)) return false;
    unsigned width = etc1_pkm_get_width(data);
    unsigned height = etc1_pkm_get_height(data);
    if (width == 0 || height == 0) return false;
    // No hardware path is kept for ETC: it is always decoded here.
    if (detail::queryImageGpuSupport().etc) return false;

    // Blocks cover 4 x 4 pixels and partial ones count in full: 5 x 5 pixels need 2 x 2 blocks, or
    // 32 bytes at 8 bytes each.
    size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    if (uint64_t(dataLen - ETC_PKM_HEADER_SIZE) < blocks * 8) return false;
    if (!allocateData(size_t(width) * height * 3)) return false;
    // Writes 3 bytes per pixel in rows of width * 3 bytes without padding; any result other than 0
    // means failure.
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, _data, width, height, 3, width * 3) != 0) {
        allocateData(0);
        return false;
    }
    _renderFormat = PixelFormat::RGB888;
    _width = int(width);
    _height = int(height);
    return true;
}

// ---- S3TC and ATITC -----------------------------------------------------------------

namespace {

// One level of a block-compressed chain: its size and where its blocks sit in the file.
struct BlockLevel {
    uint32_t width;
    uint32_t height;
    // The base differs between the two users: initWithS3TCData counts from the end of the header,
    // initWithATITCData from the start of the file.
    uint64_t offset;
    uint64_t length;
};

}  // namespace

// Measures the chain first. With GPU support the blocks are kept as they are; otherwise each level
// is decoded to RGBA, one after the other in a single buffer.
bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    const int headerSize = 128;
    if (!data || dataLen < headerSize || !isS3TC(data, dataLen)) return false;
    uint32_t height = readLE32(data + 12);
    uint32_t width = readLE32(data + 16);
    uint32_t mipmapCount = readLE32(data + 28);

    S3TCDecodeFlag flag;
    PixelFormat hardwareFormat;
    // The four characters at byte 84 select the block layout; a DDS file with any other code is
    // refused.
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        flag = S3TCDecodeFlag::DXT1;
        hardwareFormat = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        flag = S3TCDecodeFlag::DXT3;
        hardwareFormat = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        flag = S3TCDecodeFlag::DXT5;
        hardwareFormat = PixelFormat::S3TC_DXT5;
    } else {
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return false;
    const uint64_t blockSize = flag == S3TCDecodeFlag::DXT1 ? 8 : 16;
    const uint64_t payload = uint64_t(dataLen) - headerSize;
    // A header count of 0 means that just the main picture is present.
    const uint32_t wanted = mipmapCount <= 1 ? 1 : mipmapCount;

    BlockLevel levels[MIPMAP_MAX];
    int count = 0;
    uint64_t offset = 0, decodedSize = 0;
    uint32_t w = width, h = height;
    // Ends when both sides have been halved to 0, even if the header claims more levels. A side
    // that gets there first is held at 1: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    while (uint32_t(count) < wanted && count < MIPMAP_MAX && (w != 0 || h != 0)) {
        if (w == 0) w = 1;
        if (h == 0) h = 1;
        // An 8 x 2 level is 2 x 1 blocks, so 16 bytes for DXT1 and 32 for the others.
        uint64_t length = uint64_t((w + 3) / 4) * ((h + 3) / 4) * blockSize;
        // Every accepted level fits, so offset stays at or below payload and this subtraction
        // cannot wrap.
        if (length > payload - offset) return false;
        levels[count++] = {w, h, offset, length};
        offset += length;
        // Adds up the RGBA size of all levels, so that the software path can allocate once for the
        // whole chain.
        decodedSize += uint64_t(w) * h * 4;
        w >>= 1;
        h >>= 1;
    }

    if (detail::queryImageGpuSupport().s3tc) {
        if (!allocateData(size_t(payload))) return false;
        std::memcpy(_data, data + headerSize, size_t(payload));
        for (int i = 0; i < count; ++i)
            _mipmaps[i] = {_data + levels[i].offset, int(levels[i].length)};
        _renderFormat = hardwareFormat;
    } else {
        if (!allocateData(size_t(decodedSize), true)) return false;
        unsigned char* out = _data;
        for (int i = 0; i < count; ++i) {
            s3tc_decode(data + headerSize + levels[i].offset, out, int(levels[i].width),
                        int(levels[i].height), flag);
            int size = int(uint64_t(levels[i].width) * levels[i].height * 4);
            _mipmaps[i] = {out, size};
            // Moves on by the same width * height * 4 that was added to decodedSize, so the last
            // level ends exactly at the end of the buffer.
            out += size;
        }
        _renderFormat = PixelFormat::RGBA8888;
    }
    _numberOfMipmaps = count;
    _width = int(width);
    _height = int(height);
    return true;
}

// Works like initWithS3TCData, with two differences to watch: a 4-byte field stands before each
// level, and the level offsets count from the start of the file.
bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    const int headerSize = 64;
    if (!data || dataLen < headerSize || !isATITC(data, dataLen)) return false;
    uint32_t internalFormat = readLE32(data + 28);
    uint32_t width = readLE32(data + 36);
    uint32_t height = readLE32(data + 40);
    uint32_t levelCount = readLE32(data + 56);
    uint32_t keyValueBytes = readLE32(data + 60);

    ATITCDecodeFlag flag;
    PixelFormat hardwareFormat;
    uint64_t blockSize;
    // The internal format selects three things that belong together: the decoder's mode, the
    // format reported when the GPU takes the blocks, and the block size.
    switch (internalFormat) {
    case 0x8C92:
        flag = ATITCDecodeFlag::ATC_RGB;
        hardwareFormat = PixelFormat::ATC_RGB;
        blockSize = 8;
        break;
    case 0x8C93:
        flag = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
        hardwareFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        blockSize = 16;
        break;
    case 0x87EE:
        flag = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
        hardwareFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        blockSize = 16;
        break;
    default:
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return false;

    // Every level is a 4-byte size field (skipped) followed by its blocks.
    const uint64_t size = uint64_t(dataLen);
    // The first level's blocks begin after the header, the key-value data and one size field: byte
    // 68 when there is no key-value data. The sum is done in 64 bits, so a huge keyValueBytes
    // cannot wrap it.
    const uint64_t start = uint64_t(headerSize) + keyValueBytes + 4;
    if (start > size) return false;

    BlockLevel levels[MIPMAP_MAX];
    int count = 0;
    uint64_t position = start, decodedSize = 0;
    uint32_t w = width, h = height;
    for (uint32_t i = 0; i < levelCount && count < MIPMAP_MAX && (w != 0 || h != 0); ++i) {
        if (w == 0) w = 1;
        if (h == 0) h = 1;
        // After a last level that ends with the file, position is 4 past the end. This test must
        // come before size - position, which would otherwise wrap.
        if (position > size) return false;
        uint64_t length = uint64_t((w + 3) / 4) * ((h + 3) / 4) * blockSize;
        if (length > size - position) return false;
        levels[count++] = {w, h, position, length};
        // The extra 4 steps over the size field of the next level.
        position += length + 4;
        decodedSize += uint64_t(w) * h * 4;
        w >>= 1;
        h >>= 1;
    }
    // Here a level count of 0 is a failure, whereas the S3TC header's 0 stands for one level.
    if (count == 0) return false;

    if (detail::queryImageGpuSupport().atitc) {
        // The copy begins at the first level's blocks, so start is subtracted from each offset.
        // The size fields between levels are copied along, but no mipmap entry covers them.
        if (!allocateData(size_t(size - start))) return false;
        std::memcpy(_data, data + start, size_t(size - start));
        for (int i = 0; i < count; ++i)
            _mipmaps[i] = {_data + (levels[i].offset - start), int(levels[i].length)};
        _renderFormat = hardwareFormat;
    } else {
        if (!allocateData(size_t(decodedSize), true)) return false;
        unsigned char* out = _data;
        for (int i = 0; i < count; ++i) {
            // The offset is applied to data directly, since it already includes the header.
            atitc_decode(data + levels[i].offset, out, int(levels[i].width), int(levels[i].height), flag);
            int levelSize = int(uint64_t(levels[i].width) * levels[i].height * 4);
            _mipmaps[i] = {out, levelSize};
            out += levelSize;
        }
        _renderFormat = PixelFormat::RGBA8888;
    }
    _numberOfMipmaps = count;
    _width = int(width);
    _height = int(height);
    return true;
}

// ---- TGA ----------------------------------------------------------------------------

bool Image::initWithTGAData(sImageTGA* tgaData) {
    if (!tgaData || !tgaData->imageData) return false;
    // Types 2 and 10 are true-colour pictures, plain and run-length encoded. Type 3 is grey and is
    // accepted with 8 bits only.
    bool trueColor = tgaData->type == 2 || tgaData->type == 10;
    PixelFormat format = PixelFormat::NONE;
    if (trueColor && tgaData->pixelDepth == 32)
        format = PixelFormat::RGBA8888;
    else if (trueColor && tgaData->pixelDepth == 24)
        format = PixelFormat::RGB888;
    else if (trueColor && tgaData->pixelDepth == 16)
        format = PixelFormat::RGB5A1;
    else if (tgaData->type == 3 && tgaData->pixelDepth == 8)
        format = PixelFormat::I8;
    if (format == PixelFormat::NONE || tgaData->width == 0 || tgaData->height == 0) {
        std::free(tgaData->imageData);
        tgaData->imageData = nullptr;
        return false;
    }
    // Called for its side effects: it frees the previous buffer and clears the mipmap count before
    // the pointer is replaced. Its false result is expected.
    allocateData(0);
    _data = tgaData->imageData;
    tgaData->imageData = nullptr;
    _width = tgaData->width;
    _height = tgaData->height;
    // Worked out from the picture's size: 2 x 2 pixels at 24 bits give 12 bytes.
    _dataLen = ssize_t(size_t(_width) * size_t(_height) * tgaData->pixelDepth / 8);
    _renderFormat = format;
    _fileType = Format::TGA;
    _preMulti = false;
    return true;
}

// ---- Saving -------------------------------------------------------------------------

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
    if (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888) return false;
    if (!_data || _width <= 0 || _height <= 0) return false;
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos) return saveImageToPNG(filename, isToRGB);
    return saveImageToJPG(filename);
}

// Builds the rows in a separate buffer, encodes them to memory and only then writes the file, so a
// failed encode does not touch the target. _data itself is not changed.
bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB) {
    const bool alpha = hasAlpha();
    const bool write32 = alpha && !isToRGB;
    const size_t pixels = size_t(_width) * size_t(_height);
    const size_t channels = write32 ? 4 : 3;

    // The rows to encode: straight alpha for 32 bits, alpha dropped for 24 bits.
    unsigned char* rgb = static_cast<unsigned char*>(std::malloc(pixels * channels));
    if (!rgb) return false;
    const size_t srcChannels = alpha ? 4 : 3;
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* s = _data + i * srcChannels;
        unsigned char* d = rgb + i * channels;
        // PNG stores straight alpha, so premultiplied colours are divided by alpha again, rounded
        // to nearest and capped at 255. Colour 100 at alpha 128 becomes (25500 + 64) / 128 = 199.
        // Alpha 0 has no colour to recover and gives 0.
        if (write32 && _preMulti) {
            unsigned a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (s[c] * 255u + a / 2) / a));
            d[3] = s[3];
        } else {
            // With 3 channels this copies the colour bytes and leaves out the alpha; premultiplied
            // colours then stay as they are, as if drawn over black.
            std::memcpy(d, s, channels);
        }
    }

    PngSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_bytep* volatile rows = nullptr;
    // One exit for failed creation and for later errors. setjmp stands last because it needs a
    // valid png, and the pointers not yet set are null, which the free calls accept.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::free(rows);
        std::free(rgb);
        std::free(sink.bytes);
        return false;
    }
    png_set_write_fn(png, &sink, pngWriteCallback, pngFlushCallback);
    png_set_IHDR(png, info, png_uint_32(_width), png_uint_32(_height), 8,
                 write32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(_height)));
    if (!rows) png_longjmp(png, 1);
    for (int y = 0; y < _height; ++y) rows[y] = rgb + size_t(y) * size_t(_width) * channels;
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::free(rows);
    std::free(rgb);

    // A callback that ran out of memory does not stop the encoder, so the flag has to be tested
    // before the bytes are trusted as a complete file.
    bool ok = !sink.failed && writeFileAtomically(filePath, sink.bytes, sink.size);
    std::free(sink.bytes);
    return ok;
}

bool Image::saveImageToJPG(const std::string& filePath) {
    const size_t pixels = size_t(_width) * size_t(_height);
    const unsigned char* source = _data;
    unsigned char* rgb = nullptr;
    // JPEG has no alpha, so RGBA is first packed to 3 bytes per pixel by dropping every fourth
    // byte. RGB pixels are encoded straight from _data.
    if (hasAlpha()) {
        rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
        if (!rgb) return false;
        for (size_t i = 0; i < pixels; ++i) std::memcpy(rgb + i * 3, _data + i * 4, 3);
        source = rgb;
    }

    jpeg_compress_struct cinfo{};
    JpegErrorManager jerr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = myErrorExit;
    jerr.pub.output_message = jpegOutputMessage;
    // The library allocates the output; it lives in memory the error path can read.
    struct JpegSink {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
    } sink;
    if (setjmp(jerr.setjmpBuffer)) {
        jpeg_destroy_compress(&cinfo);
        std::free(sink.buffer);
        std::free(rgb);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The library writes the buffer's address and length back through these pointers. The buffer
    // comes from malloc, so it is released here with free.
    jpeg_mem_dest(&cinfo, &sink.buffer, &sink.size);
    cinfo.image_width = JDIMENSION(_width);
    cinfo.image_height = JDIMENSION(_height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const, but it only reads the rows when compressing.
        JSAMPROW row = const_cast<unsigned char*>(source) + size_t(cinfo.next_scanline) * size_t(_width) * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the remaining output and sets the final size, so it must run before sink is written
    // to the file.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(rgb);

    bool ok = writeFileAtomically(filePath, sink.buffer, sink.size);
    std::free(sink.buffer);
    return ok;
}

}  // namespace stage
