// SPDX-License-Identifier: MIT
// The error-text library: one process-wide object that knows the language of
// the client's error texts.
#ifndef IMORVERROR_CIMORVERROR_H
#define IMORVERROR_CIMORVERROR_H

#include <string>

#include "os/CriticalSection.h"
#include "os/Export.h"

#if defined(IMORVERROR_BUILD)
#define IMORVERROR_API OS_EXPORT
#else
#define IMORVERROR_API OS_IMPORT
#endif

OS_OWN_NAMES_BEGIN

class IMORVERROR_API CiMORVError {
public:
    // The process-wide object, created on first use; never null.
    static CiMORVError* instance();
    // Destroys it; the next instance() creates a fresh one.
    static void destroy();

    // Selects the language of the texts ("zh_CN", ...). "en_US" until set.
    void SetLang(std::string language);
    std::string GetLang();

private:
    CiMORVError();

    os::CriticalSection lock_;  // guards language_
    std::string language_;
};

OS_OWN_NAMES_END

#endif
