// SPDX-License-Identifier: MIT
// Where the settings file is, and whether the run can read and write it. The
// component reads a missing or unreadable file as one without keys, and a
// failed save shows only at the end of the run, so the program finds out
// before it takes the service and starts anything.
#ifndef BASEMGR_HOST_SETTINGSFILE_H
#define BASEMGR_HOST_SETTINGSFILE_H

#include <string>

// basemgr.ini in the folder "basemgr" of the user's configuration folder;
// empty when that folder cannot be told.
std::string DefaultSettingsFile();

// Empty when the file can be read or does not exist (exists tells which)
// and, forWriting, when it can be written, or created with its missing
// folders, and a save can make its lock and temporary files beside it (beside
// a link's target); otherwise what is wrong. The file is opened once, without
// waiting, and anything but a regular file is refused unread; links on the
// way are judged as the component judges them. Leaves nothing behind.
std::string CheckSettingsFile(const std::string& file, bool forWriting, bool& exists);

// The same check for writing, after a save failed: why it did.
std::string CheckSettingsFileWritable(const std::string& file);

// Creates the missing folders of the file's path, each for the user alone
// (0700). Empty on success, otherwise what is wrong.
std::string CreateSettingsFolder(const std::string& file);

#endif
