// SPDX-License-Identifier: MIT
// The SIP stack library (stack.dll / libbasemgr-stack.so), under plain C names.
//
// This stand-in binds one UDP port on all interfaces and runs a small
// responder thread that answers OPTIONS with 200 OK and any other request
// (except ACK) with 501 Not Implemented. One stack per process; the calls are
// safe from any thread.
#ifndef SIPSTACK_SIPSTACK_H
#define SIPSTACK_SIPSTACK_H

#include "os/Export.h"

#if defined(SIPSTACK_BUILD)
#define SIPSTACK_API OS_C_EXPORT
#else
#define SIPSTACK_API extern "C" OS_IMPORT
#endif

// Binds the SIP port and starts the responder. The first, second and fourth
// arguments are reserved (0). 0 on success; non-zero when the stack is already
// initialised, the port cannot be bound or the thread cannot be started.
SIPSTACK_API int sipx_init(int reserved1, int reserved2, int sipPort, int reserved4);

// Kept for the life of the process (not reset by sipx_quit).
SIPSTACK_API void sipx_set_mode(int mode);
// The User-Agent header of every response; copied. Null or a text with a line
// break clears it (no User-Agent header then).
SIPSTACK_API void sipx_set_user_agent(const char* userAgent);
SIPSTACK_API void sipx_set_media_port(int firstPort, int secondPort);

// Stops the responder thread, waits until it has left the stack (never for
// its end, so it may be called while a library unloads) and closes the port.
// Nothing when not initialised.
SIPSTACK_API void sipx_quit();

// Inspection, for tests and diagnostics: the values kept above, and the bound
// SIP port (-1 when not initialised).
SIPSTACK_API int sipx_get_mode();
SIPSTACK_API void sipx_get_media_port(int* firstPort, int* secondPort);
SIPSTACK_API int sipx_get_sip_port();

#endif
