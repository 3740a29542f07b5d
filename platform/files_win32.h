// Paths for the Windows seam (files_win32.cpp, directory_win32.cpp). The ANSI
// functions take at most MAX_PATH - 1 bytes; a longer path goes to the wide
// functions instead, as "\\?\" and its full form, which reaches 32767
// characters. A path that fits keeps the ANSI functions, so that TOOL.EXE,
// which hands the system no longer one, meets the system exactly as before.
#pragma once

#include <windows.h>

#include <string>

namespace sondrel::platform {

HANDLE CreateFileAt(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags);
DWORD AttributesOf(const std::string& path);
bool DeletePath(const std::string& path);
bool MovePath(const std::string& from, const std::string& to, DWORD flags);
bool CreateFolderAt(const std::string& path);
// FindFirstFileA for a pattern of any length.
HANDLE FindFirstAt(const std::string& pattern, WIN32_FIND_DATAA& entry);

}  // namespace sondrel::platform
