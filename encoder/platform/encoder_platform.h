// The encoder's only view of the operating system. Each platform implements
// it in files named for it (..._posix.cpp, ..._win32.cpp); nothing else in the
// encoder knows which platform it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An open file; Handle is the platform's descriptor or handle.
struct TEncoderFile {
  intptr_t Handle = -1;
};

// Input files (input_file_*.cpp).

// Opens an existing regular file for reading; never blocks on special files,
// never creates anything and leaves the file as it is.
bool OpenInputFile(TEncoderFile& file, const std::string& path);
// The file's length in bytes, or -1 when it cannot be told.
int64_t InputFileLength(TEncoderFile& file);
// Reads count bytes at offset; false unless all of them arrived.
bool ReadInputAt(TEncoderFile& file, int64_t offset, void* buffer, size_t count);
void CloseInputFile(TEncoderFile& file);
// True when both names lead to one and the same existing file.
bool SameExistingFile(const std::string& a, const std::string& b);

// Output files (output_file_*.cpp).

enum class TPathState { Missing, File, Other };
// What a name stands for now; a link counts as the name itself.
TPathState PathState(const std::string& path);
// Creates a new file beside finalPath, under a name of its own that no other
// file has; gives that name.
bool CreateTemporaryBeside(TEncoderFile& file, const std::string& finalPath,
                           std::string& temporaryPath);
bool WriteOutput(TEncoderFile& file, const void* bytes, size_t count);
// Flushes the file to its medium and closes it; false when either failed.
bool FinishOutput(TEncoderFile& file);
void AbandonOutput(TEncoderFile& file);

enum class TMoveOutcome { Moved, TargetExists, Failed };
// Gives the complete temporary file its final name in one step. Without
// replace, an existing file of that name is kept and TargetExists comes back.
TMoveOutcome MoveIntoPlace(const std::string& temporaryPath, const std::string& finalPath,
                           bool replace);
void RemoveFile(const std::string& path);

// The terminal (terminal_*.cpp).

bool StandardErrorIsTerminal();

// Threads (worker_threads_*.cpp).

// Runs work(context, worker) on count threads, worker = 0 .. count - 1, and
// returns when all have ended. Fewer threads when they cannot be had.
void RunWorkers(int count, void (*work)(void* context, int worker), void* context);
// The processors this process may use; at least 1.
int ProcessorCount();
