// SPDX-License-Identifier: MIT
// The exports of the host's own libraries that the tests build (a stack under
// the stack's names, a component loader under the loader's), marked as a
// host's own build marks them.
#ifndef TESTS_HOST_HOSTEXPORT_H
#define TESTS_HOST_HOSTEXPORT_H

#if defined(_WIN32)
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __attribute__((visibility("default")))
#endif
#define HOST_C_API extern "C" HOST_API

#endif
