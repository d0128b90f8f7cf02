#include "util/protocol_words.h"

namespace wtc {

const char kVersion[9] = "20180300";
const char kPlatform[] = "LINUX";
const bool kControlRequestsServed = true;

}  // namespace wtc
