// SPDX-License-Identifier: MIT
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

// The C++ names the stand-ins export. An ELF process has one symbol scope, in
// which a host's own library of the original's class names (CSettings,
// JMutex...) would take the calls of the component and of the stand-ins.
// On ELF systems the names therefore live in an inline namespace of the
// product's: the sources name them as before, but their symbols are ones no
// other library has. Windows binds every import to its own DLL, and there the
// stand-ins keep the originals' names for the host's other components.
#if defined(_WIN32)
#define OS_OWN_NAMES_BEGIN
#define OS_OWN_NAMES_END
#else
#define OS_OWN_NAMES_BEGIN inline namespace basemgr_own {
#define OS_OWN_NAMES_END }
#endif

#endif
