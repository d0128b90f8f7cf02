// Helpers shared by the codec tests: frames from byte lists and the bytes of
// a buffer (the scoped locale switch is in support/ctype_locale.h).
#pragma once

#include <wx/buffer.h>

#include "support/ctype_locale.h"

#include <string>
#include <vector>

namespace util_test {

using Bytes = std::vector<unsigned char>;
using testing_support::ScopedCtypeLocale;

// A frame buffer whose data length is the bytes' count.
wxMemoryBuffer MakeFrame(const Bytes& bytes);

// The meaningful bytes of a buffer (its data length, not its capacity).
Bytes BytesOf(const wxMemoryBuffer& buffer);
Bytes BytesOf(const char* data, unsigned int length);

}  // namespace util_test
