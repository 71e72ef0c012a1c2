// The client's settings-file facility: values kept by section and key in one
// settings file at a time, shared by every component of the process.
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

    // Selects the file that the following calls use.
    bool SetFileName(const std::string& fileName);
    // Stores the value; true once the file holds it.
    bool SetValue(const std::string& section, const std::string& key, const std::string& value);
    bool SetValue(const std::string& section, const std::string& key, int value);
    // True with value filled when the key is present; otherwise value is left alone.
    bool GetValue(const std::string& section, const std::string& key, std::string& value);

private:
    CSettingFileImpl();

    os::CriticalSection lock_;  // guards fileName_ and each read or write of the file
    std::string fileName_;
};

#endif
