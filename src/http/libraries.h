// The libraries under the HTTP layer, set up once for the whole process.
#pragma once

namespace http {

// Initialises libcurl (all features) and OpenSSL (with its error texts) for
// the life of the process; libcurl is released at exit. Called once at
// start-up, before any other thread runs, by every program that serves or
// transfers. Stops the program when libcurl cannot be initialised: nothing
// the agent does would work without it.
void InitializeLibraries();

}  // namespace http
