// Where the builds' clipboard answers differ: the object that GET TEXT's
// answer starts from (nix-clipboard_read_answer.cpp: empty;
// win-clipboard_read_answer.cpp: "response" false, which the Windows
// program's pages find beside "retCode" and "text").
#pragma once

#include "json/json.h"

util::JsonValue _wtcClipboardReadAnswer();
