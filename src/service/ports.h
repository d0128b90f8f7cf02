// The ports this agent actually bound: the plain HTTP server's and the TLS
// server's. The listening code assigns them once both servers are up; the
// instance record written at registration carries them.
#pragma once

extern unsigned short g_port;
extern unsigned short g_sslport;
