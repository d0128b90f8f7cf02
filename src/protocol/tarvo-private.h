// The Windows launcher's check of the client program before a command that
// names it.
#pragma once

class Worker;

// True when the client program is present in at least the version that the
// worker's server announced, after installing it when needed: the user is
// asked through the worker's desk when it is absent, and an older one is
// replaced by the server's package, fetched only over https from the
// session's own host. False when the user declines or the installation
// fails. It takes the worker, not the connection, because the question and
// the progress window go through the worker's desk.
bool tarvoCheckInstall(Worker* worker);
