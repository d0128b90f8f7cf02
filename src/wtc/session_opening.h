// Session opening and pairing: the page proves that its server knows the
// shared keys, answers a random challenge, and is admitted once the desktop
// user has allowed that server for that page origin.
#pragma once

#include <string>

#include "http/connection.h"
#include "http/message.h"

// Makes the agent's message handler open sessions this way.
void wtcInstallSessionOpening();
// The opener: every message of a connection not yet admitted.
void _wtcOpenSession(http::Connection* connection, http::Message* message);
// length characters from the 64-character alphabet "a-z0-9A-Z-_", drawn from
// the cryptographic generator.
std::string _wtcGenerateRandomString(int length);
