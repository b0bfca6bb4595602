/*
 * Decodes TGA images, raw or run-length coded, into a buffer of their own. Loading checks the
 * header, then the image type, then whether the data can account for the claimed pixels, and
 * allocates only after that. The decoders write into the allocated buffer and exchange red and
 * blue, and a final step reverses the rows if the header asks for it. The outcome is reported in
 * the status of the returned object, which the caller releases with tgaDestroy.
 */
#include "stage/platform/TGAReader.h"

#include <cstdlib>
#include <cstring>

#include "stage/foundation/Data.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/ImageLimits.h"

namespace stage {

namespace {

const unsigned long kHeaderSize = 18;

// Pixels start after the header, the identification field and the colour map.
unsigned long pixelDataOffset(const uint8_t* buffer) {
    // Reads header bytes without a length check, so the header must have passed tgaLoadHeader.
    // With a 4-byte identification and 256 map entries of 24 bits the result is 18 + 4 + 768 =
    // 790, which may lie beyond the end of the buffer.
    unsigned long offset = kHeaderSize + buffer[0];
    if (buffer[1] == 1) {
        unsigned long entries = buffer[5] | (buffer[6] << 8);
        // Entry sizes are given in bits and rounded up, so 15 bits take 2 bytes.
        unsigned long entryBytes = (buffer[7] + 7u) / 8u;
        offset += entries * entryBytes;
    }
    return offset;
}

// Cannot overflow after the header check: the largest case is 16384 * 16384 * 4 bytes, which is
// one gigabyte.
size_t imageBytes(const sImageTGA* info) {
    return size_t(info->width) * size_t(info->height) * (info->pixelDepth / 8u);
}

// Whether the run-length data after the header could describe every pixel the header
// claims. One run packet (a count byte and one pixel) describes up to 128 pixels, the
// most any packet does; a packet cut short at the end is counted whole, so short streams
// still load. Without this test a few bytes could claim a gigabyte of zeroed pixels.
bool runLengthDataCanFill(const uint8_t* buffer, unsigned long bufSize, const sImageTGA* info) {
    const unsigned long offset = pixelDataOffset(buffer);
    const size_t available = offset < bufSize ? bufSize - offset : 0;
    const size_t packetBytes = 1u + info->pixelDepth / 8u;
    // With 24-bit pixels a run packet is 4 bytes. Ten bytes of data round up to 3 packets, or 384
    // pixels at most, so a 20 x 20 image of 400 pixels is refused.
    const size_t packets = (available + packetBytes - 1) / packetBytes;
    return size_t(info->width) * size_t(info->height) <= packets * 128u;
}

void swapRedBlue(uint8_t* pixel, int bytesPerPixel) {
    // Pixels of 8 and 16 bits have no separate colour bytes and stay as they are. A fourth byte
    // keeps its place.
    if (bytesPerPixel >= 3) {
        uint8_t t = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = t;
    }
}

}  // namespace

// On success the status is left alone; tgaLoadBuffer sets TGA_OK when the pixels are in.
bool tgaLoadHeader(const uint8_t* buffer, unsigned long bufSize, sImageTGA* info) {
    if (bufSize < kHeaderSize) {
        info->status = TGA_ERROR_MEMORY;
        return false;
    }
    info->type = buffer[2];
    info->width = uint16_t(buffer[12] | (buffer[13] << 8));
    info->height = uint16_t(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    // A set bit makes tgaLoadBuffer reverse the rows after decoding, so both row orders end up the
    // same.
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    uint8_t depth = info->pixelDepth;
    // Restricting the depth to whole bytes up to 4 is what lets the decoders divide by 8 and use a
    // 4-byte pixel buffer.
    if ((depth != 8 && depth != 16 && depth != 24 && depth != 32) || info->width == 0 ||
        info->height == 0 || info->width > detail::kMaxImageDimension || info->height > detail::kMaxImageDimension) {
        info->status = TGA_ERROR_MEMORY;
        return false;
    }
    return true;
}

bool tgaLoadImageData(const uint8_t* buffer, unsigned long bufSize, sImageTGA* info) {
    unsigned long offset = pixelDataOffset(buffer);
    size_t total = imageBytes(info);
    // The offset is compared first, because the unsigned subtraction would wrap if it were past
    // the end.
    if (offset > bufSize || bufSize - offset < total) {
        info->status = TGA_ERROR_READING_FILE;
        return false;
    }
    std::memcpy(info->imageData, buffer + offset, total);
    int bytesPerPixel = info->pixelDepth / 8;
    for (size_t i = 0; i < total; i += size_t(bytesPerPixel))
        swapRedBlue(info->imageData + i, bytesPerPixel);
    return true;
}

// Needs imageData allocated for the full image. A stream that ends early is not an error: decoding
// stops and the remaining pixels keep what the buffer held.
bool tgaLoadRLEImageData(const uint8_t* buffer, unsigned long bufSize, sImageTGA* info) {
    const size_t bytesPerPixel = info->pixelDepth / 8u;
    const size_t totalPixels = size_t(info->width) * size_t(info->height);
    size_t pos = pixelDataOffset(buffer);
    size_t produced = 0;
    uint8_t* out = info->imageData;
    while (produced < totalPixels && pos < bufSize) {
        uint8_t packet = buffer[pos++];
        // The low seven bits hold the count less one and the top bit marks a run: 0x83 repeats the
        // next pixel 4 times, 0x03 is followed by 4 separate pixels.
        size_t count = (packet & 0x7F) + 1u;
        // A last packet that claims more than the image has left is cut, which keeps the writes
        // inside imageData.
        if (count > totalPixels - produced) count = totalPixels - produced;
        if (packet & 0x80) {
            if (bufSize - pos < bytesPerPixel) break;
            uint8_t pixel[4];
            std::memcpy(pixel, buffer + pos, bytesPerPixel);
            pos += bytesPerPixel;
            swapRedBlue(pixel, int(bytesPerPixel));
            for (size_t i = 0; i < count; ++i, ++produced)
                std::memcpy(out + produced * bytesPerPixel, pixel, bytesPerPixel);
        } else {
            // Copies the whole pixels that are still there; a trailing fraction of a pixel is
            // dropped.
            size_t available = (bufSize - pos) / bytesPerPixel;
            size_t n = count < available ? count : available;
            std::memcpy(out + produced * bytesPerPixel, buffer + pos, n * bytesPerPixel);
            for (size_t i = 0; i < n; ++i)
                swapRedBlue(out + (produced + i) * bytesPerPixel, int(bytesPerPixel));
            pos += n * bytesPerPixel;
            produced += n;
            if (n < count) break;
        }
    }
    return true;
}

void tgaFlipImage(sImageTGA* info) {
    size_t rowBytes = size_t(info->width) * (info->pixelDepth / 8u);
    uint8_t* row = static_cast<uint8_t*>(std::malloc(rowBytes));
    if (!row) {
        info->status = TGA_ERROR_MEMORY;
        return;
    }
    // Swaps rows from the outside in. With 5 rows it exchanges 0 with 4 and 1 with 3, and the
    // middle one stays.
    for (size_t y = 0; y < size_t(info->height) / 2; ++y) {
        uint8_t* top = info->imageData + y * rowBytes;
        uint8_t* bottom = info->imageData + (size_t(info->height) - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    std::free(row);
    info->flipped = 0;
}

// Null comes back only for a null buffer. Any other failure returns an object with an error
// status, so callers must check the status before using the pixels and must still destroy the
// object.
sImageTGA* tgaLoadBuffer(const uint8_t* buffer, int64_t size) {
    if (!buffer) return nullptr;
    sImageTGA* info = new sImageTGA();
    // A negative size counts as zero and then fails the header check.
    unsigned long bufSize = size > 0 ? static_cast<unsigned long>(size) : 0;
    if (!tgaLoadHeader(buffer, bufSize, info)) return info;
    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    // Uncompressed pixels must all be there before anything is allocated for them, and
    // run-length data must be able to describe them.
    if (info->type != 10) {
        unsigned long offset = pixelDataOffset(buffer);
        if (offset > bufSize || bufSize - offset < imageBytes(info)) {
            info->status = TGA_ERROR_READING_FILE;
            return info;
        }
    } else if (!runLengthDataCanFill(buffer, bufSize, info)) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    // Zeroed, so that pixels a short run-length stream leaves out are transparent black.
    info->imageData = static_cast<uint8_t*>(std::calloc(imageBytes(info), 1));
    if (!info->imageData) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    bool ok = info->type == 10 ? tgaLoadRLEImageData(buffer, bufSize, info)
                               : tgaLoadImageData(buffer, bufSize, info);
    if (!ok) return info;
    // Set before the flip, so that a flip that runs out of memory can replace it with an error.
    info->status = TGA_OK;
    if (info->flipped) tgaFlipImage(info);
    return info;
}

sImageTGA* tgaLoad(const char* fileName) {
    FileUtils* files = FileUtils::getInstance();
    if (!fileName || !files) return nullptr;
    Data data = files->getDataFromFile(fileName);
    if (data.isNull()) return nullptr;
    // The pixels are decoded into memory of their own, so the result outlives the file data
    // released here.
    return tgaLoadBuffer(data.getBytes(), int64_t(data.getSize()));
}

void tgaDestroy(sImageTGA* info) {
    if (!info) return;
    // free accepts null, so objects that failed before the allocation can be passed in too.
    std::free(info->imageData);
    delete info;
}

}  // namespace stage
