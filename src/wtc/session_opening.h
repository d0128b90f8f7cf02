// Session opening and pairing: the page proves that its server knows the
// shared keys, answers a random challenge, and is admitted once the desktop
// user has allowed that server for that page origin.
#pragma once

#include <string>

// length characters from the 64-character alphabet "a-z0-9A-Z-_", drawn from
// the cryptographic generator.
std::string _wtcGenerateRandomString(int length);
