// Reading and writing one value of an INI file under the Windows names that
// the code shared with the Windows build calls.
#pragma once

namespace portability {

// Reads (isWriteMode false) or writes (true) one value of the INI file
// szPathAndFile. In read mode lpDefaultValue is the answer when the value is
// missing; a null lpSection lists the section names, a null lpKey the key
// names of the section, each followed by a zero byte, with one more zero byte
// at the end. The answer is copied into result (with its terminating zero)
// only when it is shorter than *size; *size becomes the answer's length, which
// is returned; without a size nothing is copied. In write mode lpDefaultValue
// is the value to write, nothing is copied and 0 is returned.
unsigned ReadWriteIniKeyValue(const char* lpSection, const char* lpKey, const char* lpDefaultValue,
                              const char* szPathAndFile, bool isWriteMode, char* result,
                              unsigned* size, bool skipLeadingBlanks, bool cutTrailingBlanks);

// Reads one value (or a name list, see above) with blanks around it cut;
// size is the capacity of buffer. Returns the answer's length.
unsigned GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, unsigned size, const char* file);

// Writes one value, creating the file and the section when missing. Returns
// whether the value was stored: false for a missing or unstorable section, key
// or value (see IniStorable) and for a file that cannot be read or written.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file);

}  // namespace portability
