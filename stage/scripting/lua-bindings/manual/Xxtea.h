#pragma once

// Enciphering and deciphering of script files stored with the XXTEA block cipher (Corrected Block TEA).
//
// A file is one array of n little-endian 32-bit words, enciphered as a whole under a
// 16-byte key: the script text (L bytes), zero bytes up to a multiple of 4, then L as
// the last word. A key shorter than 16 bytes is padded with zero bytes; of a longer key
// only the first 16 bytes count.

// Returns a new buffer (C allocator; the caller frees it) holding the L text bytes and a
// zero byte after them, and sets resultLength to L. Returns null with resultLength 0 when
// the data is not such a file under this key (fewer than two words, or a stored length
// that does not fit the size).
unsigned char* xxtea_decrypt(unsigned char* data, unsigned int dataLength, unsigned char* key,
                             unsigned int keyLength, unsigned int* resultLength);

// The counterpart: enciphers data (the L text bytes of a script) into such a file under key.
// Returns a new buffer (C allocator; the caller frees it) of 4 * (ceil(L / 4) + 1) bytes and
// sets resultLength to that size. Returns null with resultLength 0 for empty text: one
// length word alone is not a file xxtea_decrypt accepts.
unsigned char* xxtea_encrypt(const unsigned char* data, unsigned int dataLength, const unsigned char* key,
                             unsigned int keyLength, unsigned int* resultLength);

// The cipher step alone: enciphers dataLength bytes in place as one array of little-endian
// words under key, whatever the last word holds. False, leaving data as it is, unless
// dataLength is a multiple of 4 and at least 8.
bool xxtea_encipher_in_place(unsigned char* data, unsigned int dataLength, const unsigned char* key,
                             unsigned int keyLength);
