// The fuzz targets check properties, not only memory safety: a property that
// does not hold aborts, so the fuzzer records the input as a crash.
#pragma once

#include <cstdlib>

inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}
