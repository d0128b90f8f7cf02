#include "protocol/clipboard_read_answer.h"

util::JsonValue _wtcClipboardReadAnswer() {
    return util::JsonValue::Object();
}
