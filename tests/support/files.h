// Reading a whole file, the one way every test does it.
#pragma once

#include <string>

namespace testing_support {

// The file's bytes exactly as stored; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace testing_support
