#include "wtc/unanswered_frame.h"

const char* _wtcUnansweredFrameText() {
    return "{\"response\": false}";
}
