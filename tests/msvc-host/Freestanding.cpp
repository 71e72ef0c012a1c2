// SPDX-License-Identifier: MIT
// What the compiler may call in a program with no C runtime.
#include "Kernel32.h"

extern "C" {

// An abstract class's own table points its pure slots here; a call means a
// slot was reached that nothing overrides.
int __cdecl _purecall() { ExitProcess(3); }

// The compiler may turn a loop or an aggregate copy into these.
void* __cdecl memset(void* destination, int value, decltype(sizeof 0) size) {
    volatile unsigned char* out = static_cast<unsigned char*>(destination);
    while (size-- != 0) *out++ = static_cast<unsigned char>(value);
    return destination;
}

void* __cdecl memcpy(void* destination, const void* source, decltype(sizeof 0) size) {
    volatile unsigned char* out = static_cast<unsigned char*>(destination);
    const unsigned char* in = static_cast<const unsigned char*>(source);
    while (size-- != 0) *out++ = *in++;
    return destination;
}

}  // extern "C"
