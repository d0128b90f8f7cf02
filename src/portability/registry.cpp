#include "portability/registry.h"

#include <cstddef>

namespace portability {

namespace {

constexpr long kFailed = -1;

std::nullptr_t Fail(long* error) {
    if (error != nullptr) {
        *error = kFailed;
    }
    return nullptr;
}

}  // namespace

void* Registry::CreateKey(void*, const char*, long* error) {
    return Fail(error);
}

void* Registry::CreateKeyEx(void*, const char*, const char*, int, int, unsigned*, long* error) {
    return Fail(error);
}

void* Registry::OpenKey(void*, const char*, long* error) {
    return Fail(error);
}

void* Registry::OpenKeyEx(void*, const char*, int, int, long* error) {
    return Fail(error);
}

char* Registry::EnumKey(void*, unsigned, unsigned, long* error) {
    return Fail(error);
}

unsigned char* Registry::EnumValue(void*, unsigned, char**, unsigned*, unsigned*, unsigned*,
                                   long* error) {
    return Fail(error);
}

unsigned char* Registry::QueryValue(void*, const char*, unsigned*, long* error) {
    return Fail(error);
}

unsigned char* Registry::QueryValueEx(void*, const char*, unsigned*, unsigned*, long* error) {
    return Fail(error);
}

unsigned char* Registry::ReadValue(const char*, const char*, long* error, unsigned*,
                                   unsigned* length) {
    if (length != nullptr) {
        *length = 0;
    }
    return Fail(error);
}

long Registry::SetValue(void*, const char*, unsigned, const char*, unsigned) {
    return kFailed;
}

long Registry::SetValueEx(void*, const char*, unsigned, const char*, unsigned) {
    return kFailed;
}

long Registry::WriteValue(const char*, const char*, unsigned, const char*, unsigned) {
    return kFailed;
}

long Registry::DeleteKey(void*, const char*) {
    return kFailed;
}

long Registry::DeleteValue(void*, const char*) {
    return kFailed;
}

long Registry::QueryInfoKey(void*, char*, unsigned*, unsigned*, unsigned*, unsigned*, unsigned*,
                            unsigned*, unsigned*, unsigned*) {
    return kFailed;
}

long Registry::CloseKey(void*) {
    return kFailed;
}

}  // namespace portability
