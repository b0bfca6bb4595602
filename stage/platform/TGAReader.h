#pragma once

#include <cstdint>

namespace stage {

enum {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_COMPRESSED_FILE = 5,
};

// A decoded TGA file: rows bottom first, colour bytes red first.
struct sImageTGA {
    int status = TGA_OK;
    uint8_t type = 0;
    uint8_t pixelDepth = 0;  // bits per pixel: 8, 16, 24 or 32
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* imageData = nullptr;  // malloc'ed, width * height * pixelDepth / 8 bytes
    int flipped = 0;               // rows are still top first
};

// Reads the 18-byte header; false (status 4) when it is short or names an unsupported depth.
bool tgaLoadHeader(const uint8_t* buffer, unsigned long bufSize, sImageTGA* info);
// Copies the pixels of an uncompressed image; false (status 2) when they are not all there.
bool tgaLoadImageData(const uint8_t* buffer, unsigned long bufSize, sImageTGA* info);
// Expands run-length packets; stops at the end of the data or of the image.
bool tgaLoadRLEImageData(const uint8_t* buffer, unsigned long bufSize, sImageTGA* info);
// Reverses the rows and clears the flipped flag (status 4 when memory runs out).
void tgaFlipImage(sImageTGA* info);

// Decodes a TGA file held in memory; null for null bytes, otherwise a record whose status
// tells the outcome. Free it with tgaDestroy. Run-length data that ends early loads with
// the rest zero, but data too short to describe every pixel even at the largest expansion
// (128 pixels per packet of 1 + bytes-per-pixel bytes) is refused with status 2.
sImageTGA* tgaLoadBuffer(const uint8_t* buffer, int64_t size);
// Reads and decodes a file; null when it cannot be read.
sImageTGA* tgaLoad(const char* fileName);
// Frees the pixels and the record.
void tgaDestroy(sImageTGA* info);

}  // namespace stage
