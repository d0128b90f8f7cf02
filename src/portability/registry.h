// The registry interface of the code shared with the Windows build. Only the
// Windows build has a registry: here every operation fails, sets *error to -1
// where it has one, and callers treat -1 or a null result as failure.
#pragma once

namespace portability {

class Registry {
  public:
    static void* CreateKey(void* key, const char* subKey, long* error);
    static void* CreateKeyEx(void* key, const char* subKey, const char* className, int options,
                             int access, unsigned* disposition, long* error);
    static void* OpenKey(void* key, const char* subKey, long* error);
    static void* OpenKeyEx(void* key, const char* subKey, int options, int access, long* error);
    static char* EnumKey(void* key, unsigned index, unsigned maxLength, long* error);
    static unsigned char* EnumValue(void* key, unsigned index, char** name, unsigned* nameLength,
                                    unsigned* type, unsigned* length, long* error);
    static unsigned char* QueryValue(void* key, const char* subKey, unsigned* length, long* error);
    static unsigned char* QueryValueEx(void* key, const char* name, unsigned* type,
                                       unsigned* length, long* error);
    // A value named by its full key path; *length becomes 0.
    static unsigned char* ReadValue(const char* keyPath, const char* name, long* error,
                                    unsigned* type, unsigned* length);
    static long SetValue(void* key, const char* subKey, unsigned type, const char* data,
                         unsigned length);
    static long SetValueEx(void* key, const char* name, unsigned type, const char* data,
                           unsigned length);
    static long WriteValue(const char* keyPath, const char* name, unsigned type, const char* data,
                           unsigned length);
    static long DeleteKey(void* key, const char* subKey);
    static long DeleteValue(void* key, const char* name);
    static long QueryInfoKey(void* key, char* className, unsigned* classLength, unsigned* subKeys,
                             unsigned* maxSubKeyLength, unsigned* maxClassLength, unsigned* values,
                             unsigned* maxValueNameLength, unsigned* maxValueLength,
                             unsigned* securityDescriptorLength);
    static long CloseKey(void* key);
};

}  // namespace portability
