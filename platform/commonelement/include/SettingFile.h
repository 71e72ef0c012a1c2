// The client's settings-file facility: values kept by section and key in one
// INI file at a time, shared by every component of the process and with other
// programs that edit the same file.
//
// The file is in the dialect of Windows' profile functions (see IniDocument.h).
// Each call reads the file afresh; a write changes only the line of its key
// (or adds the key or its section) and replaces the file in one atomic step,
// so others' changes and every other byte survive, and a crash leaves the old
// file or the new one. A missing file reads as empty and is not created by a
// read. A new file is readable and writable by its owner only.
#ifndef COMMONELEMENT_SETTINGFILE_H
#define COMMONELEMENT_SETTINGFILE_H

#include <string>

#include "CommonElementExport.h"
#include "os/CriticalSection.h"

class COMMONELEMENT_API CSettingFileImpl {
public:
    // The process-wide object, created on first use; null when it cannot be made.
    static CSettingFileImpl* instance();
    static void destroy();

    // Selects the file that the following calls use. False for an empty name
    // or no memory, after which the calls reach no file until a name is set.
    bool SetFileName(const std::string& fileName);
    // Stores the value; true once the file on disk holds it. False, leaving
    // the file as it was, for a value with CR or LF, a section or key that is
    // empty or holds ']', '=', CR or LF (or a key starting with '[' or ';'),
    // a missing folder, or a file that cannot be read or may not be written.
    bool SetValue(const std::string& section, const std::string& key, const std::string& value);
    // The number as decimal text.
    bool SetValue(const std::string& section, const std::string& key, int value);
    // True with value filled when the key is present; otherwise value is left alone.
    bool GetValue(const std::string& section, const std::string& key, std::string& value);

private:
    CSettingFileImpl();

    os::CriticalSection lock_;  // guards fileName_ and each read or write of the file
    std::string fileName_;
};

#endif
