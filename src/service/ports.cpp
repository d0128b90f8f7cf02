#include "service/ports.h"

// Zero until the servers are listening.
unsigned short g_port = 0;
unsigned short g_sslport = 0;
