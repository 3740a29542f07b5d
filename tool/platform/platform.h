// The converter's only view of the operating system. Each platform implements
// it in one file (platform_posix.cpp, platform_win32.cpp); nothing else in the
// converter knows which platform it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest file name the converter hands to the file system, in bytes.
constexpr size_t kMaxPathBytes = 259;

// An open file; Handle is the platform's descriptor or handle.
struct TFile {
  intptr_t Handle = -1;
};

// The arguments after the program's own name, split by the platform's rules.
// The list ends before the first empty argument.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Bytes of the mask up to and including the end of its directory part.
size_t DirectoryPartLength(const std::string& mask);

// Opens an existing file for reading without shutting out other processes.
// Never blocks on special files and never creates anything.
bool OpenFileForReading(TFile& file, const std::string& path);

// Creates the file for writing, replacing an existing one.
bool CreateFileForWriting(TFile& file, const std::string& path);

// The file's current length in bytes, or -1 when it cannot be told.
int64_t FileLength(TFile& file);

bool SeekFromStart(TFile& file, int32_t offset);

// Moves up to count bytes; moved tells how many did. False on an error of the
// operating system; a short count alone is not an error.
bool ReadBytes(TFile& file, void* buffer, size_t count, size_t& moved);
bool WriteBytes(TFile& file, const void* buffer, size_t count, size_t& moved);

bool CloseFile(TFile& file);

// The operating system's error number for the call that just failed (errno,
// GetLastError), so that an outcome can keep the reason.
int LastSystemError();
// What the operating system says of one of its error numbers, on one line.
std::string SystemErrorText(int systemError);

// Enumerates the entries of one directory that match a wildcard mask, taking
// every entry that is not a directory, in the platform's order.
struct TEnumeration;

// Starts the enumeration and gives the first match's name; null when there is none.
TEnumeration* FindFirstMatch(const std::string& mask, std::string& name);
// False at the end of the list or on any error.
bool FindNextMatch(TEnumeration* enumeration, std::string& name);
void EndEnumeration(TEnumeration* enumeration);

// Memory for whole tracks: zero-filled, null when it cannot be had.
void* AllocateTrackMemory(size_t bytes);
void FreeTrackMemory(void* memory, size_t bytes);
// Gives back the pages that lie wholly inside part of a track buffer, once
// that part is used for the last time; the buffer is still freed as a whole.
void ReleaseTrackMemoryPages(void* part, size_t bytes);

// A second thread that runs one job at a time: the job is handed over, and
// later waited for. StartWorker gives null when no thread can be had;
// StopWorker takes null too.
struct TWorker;
TWorker* StartWorker();
void HandToWorker(TWorker* worker, void (*job)(void*), void* argument);
void WaitForWorker(TWorker* worker);
void StopWorker(TWorker* worker);

// Console streams.
bool StandardOutputIsTerminal();
bool WriteStandardOutput(const char* bytes, size_t count);
void WriteStandardError(const char* bytes, size_t count);
// Prepares the process's standard streams before anything else runs.
void PrepareStandardStreams();
