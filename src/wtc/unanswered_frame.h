// What a command frame gets when its family is unknown or its handler gives
// no answer: nix-unanswered_frame.cpp (nothing: the page hears nothing) and
// win-unanswered_frame.cpp (the text {"response": false}, so that every
// frame with a header is answered, as the Windows program does).
#pragma once

// The answer text, or null for no answer.
const char* _wtcUnansweredFrameText();
