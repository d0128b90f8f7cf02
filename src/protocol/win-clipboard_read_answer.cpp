#include "protocol/clipboard_read_answer.h"

util::JsonValue _wtcClipboardReadAnswer() {
    util::JsonValue answer = util::JsonValue::Object();
    answer.Set("response", false);
    return answer;
}
