#pragma once

#include <string>

// The private temporary folders the process has made (a page's download cache, the plug-in's
// stream copies), listed while they exist, so that a run ended in haste still deletes them. One
// list for the process, in the process-wide services library (platform/services), which the
// program and both components link.
void temp_folder_add(const std::string& path);
// The folder is gone (its owner deleted it): it leaves the list.
void temp_folder_forget(const std::string& path);
// Makes a private folder (mode 0700: other users can neither read nor plant files in it) named
// after `prefix` under TMPDIR, or /tmp, and lists it; empty, with errno set, when it cannot.
std::string temp_folder_make(const char* prefix);
// Deletes a folder made so, once its owner has deleted the files in it, and takes it off the list.
void temp_folder_delete(const std::string& path);
// Deletes every listed folder with the files in it. Callable from any thread, also while the
// thread that made the folders is busy elsewhere: the list is only ever held for a moment.
void temp_folders_delete_all();
