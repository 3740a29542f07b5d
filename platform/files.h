// Files and the names that lead to them, for every program. Each platform
// implements them in one file (files_posix.cpp, files_win32.cpp). After a call
// that fails, LastSystemError (system_errors.h) gives the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sondrel::platform {

// An open file; Handle is the platform's descriptor or handle.
struct TFile {
  intptr_t Handle = -1;
};

// Opens an existing regular file for reading without shutting out other
// processes. Never blocks on special files, never creates anything and leaves
// the file as it is. A name that is no regular file fails with error 0.
bool OpenFileForReading(TFile& file, const std::string& path);

// Creates the file for writing in place, replacing an existing one: what is
// written stays, even when a later write fails.
bool CreateFileForWriting(TFile& file, const std::string& path);

// The file's current length in bytes, or -1 when it cannot be told.
int64_t FileLength(TFile& file);

// Reads up to count bytes from the position offset on; moved tells how many
// came. False on an error of the operating system; a short count alone, at
// the end of the file, is not an error.
bool ReadFileAt(TFile& file, int64_t offset, void* buffer, size_t count, size_t& moved);

// Writes count bytes after those written before; moved tells how many went.
bool WriteBytes(TFile& file, const void* buffer, size_t count, size_t& moved);

bool CloseFile(TFile& file);

// Flushes what was written to the medium and closes the file; false when
// either failed. The file is closed in both cases.
bool FlushAndCloseFile(TFile& file);

enum class TCreateNewOutcome { Created, NameTaken, Failed };
// Creates a file of a name that no file has yet, for writing; never replaces.
TCreateNewOutcome CreateNewFile(TFile& file, const std::string& path);

// Gives the open file the permissions of the regular file at path, if there
// is one; best effort (where files have no such permissions, nothing).
void KeepPermissionsOf(TFile& file, const std::string& path);

// False, with the system's reason, when a file of that name exists that a
// new file may not take the place of: a folder, or a file marked read-only
// or not writable by this user.
bool MayReplaceFile(const std::string& path);

enum class TMoveOutcome { Moved, TargetExists, Failed };
// Gives a file another name in one step. Without replace, an existing file of
// the new name is kept and TargetExists comes back.
TMoveOutcome MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace);

void RemoveFile(const std::string& path);

enum class TPathState { Missing, File, Other };
// What a name stands for now; a link counts as the name itself.
TPathState PathState(const std::string& path);

// What tells one existing file from every other: its volume and its number there.
struct TFileIdentity {
  uint64_t Volume = 0;
  uint64_t Index = 0;
  auto operator<=>(const TFileIdentity&) const = default;
};

// False when no file of that name exists or it cannot be told.
bool IdentifyFile(const std::string& path, TFileIdentity& identity);

// True when both names lead to one and the same existing file.
bool SameExistingFile(const std::string& a, const std::string& b);

// This process's number, for names that no other process makes at once.
int64_t CurrentProcessId();

}  // namespace sondrel::platform
