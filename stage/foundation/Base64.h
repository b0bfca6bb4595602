#pragma once

// Base64 decoding of the standard alphabet. Characters outside the alphabet are skipped and
// decoding stops at the first "=".

extern "C" {

// Decodes into out, which must hold at least inLength * 3 / 4 bytes. Sets *outLength to the
// bytes written and returns the number of errors (0, or 1 for a lone character before "=").
int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out,
                  unsigned int* outLength);

// Decodes into a new buffer (free it with free()) and returns the decoded length. On an error
// or when memory runs out, *out is null and 0 is returned.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

}  // extern "C"
