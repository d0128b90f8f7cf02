#include "util/protocol_words.h"

namespace wtc {

const char kVersion[9] = "20180701";
const char kPlatform[] = "WIN";
const bool kControlRequestsServed = false;

}  // namespace wtc
