#pragma once
// Native helpers behind the script module "utils".
#include <string>

namespace custom_utils {

// 32 lower-case hex digits of the MD5 digest of data; "" when data is null or len is 0.
std::string md5Buf(const unsigned char* data, unsigned int len);
// MD5 of a file found through the file search paths; "" when it is missing, unreadable
// or empty.
std::string md5File(const char* path);
// Makes one directory level with mode 0777 under the process's own umask. Returns 0 on
// success or when it already exists, otherwise the system error number.
int createDirectory(const char* path);
// Writes a module message to standard output as it is (no newline added) and flushes.
void printMessage(const char* text);

}  // namespace custom_utils
