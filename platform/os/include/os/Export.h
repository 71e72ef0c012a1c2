// Symbol visibility for the shared libraries of the platform folder.
// Each library defines its own API macro from these two.
#ifndef OS_EXPORT_H
#define OS_EXPORT_H

#if defined(_WIN32)
#define OS_EXPORT __declspec(dllexport)
#define OS_IMPORT __declspec(dllimport)
#else
#define OS_EXPORT __attribute__((visibility("default")))
#define OS_IMPORT
#endif

// Plain C entry points (the SIP stack, the component loader): exported under
// their undecorated names on both systems.
#define OS_C_EXPORT extern "C" OS_EXPORT

#endif
