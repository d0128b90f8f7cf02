// Answer blocks of the small command families: a text (usually JSON) copied
// into a C-heap block that the dispatcher frees, its length counting the
// terminating zero.
#pragma once

#include <string>

#include "json/json.h"

namespace answer_block {

inline constexpr const char kTrue[] = "{\"response\": true}";
inline constexpr const char kFalse[] = "{\"response\": false}";

// The text and its zero in a new block; null (length 0) when it cannot be
// allocated.
const char* Text(const std::string& text, unsigned int* length);
// The value written compactly, as UTF-8.
const char* Json(const util::JsonValue& value, unsigned int* length);
inline const char* Response(bool value, unsigned int* length) {
    return Text(value ? kTrue : kFalse, length);
}

}  // namespace answer_block
