// Runs a program as a user would, in a folder of its choosing, with a time
// bound, and collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

struct TRunOptions {
  std::string WorkingDirectory;
  // Empty: standard output is captured. Otherwise the path it is sent to
  // ("/dev/full" for a full disk), "-" for a closed standard output, or "|"
  // for a pipe whose reader has gone.
  std::string StandardOutputTo;
  // Empty: standard input is /dev/null. Otherwise the file it reads, by a
  // name relative to WorkingDirectory.
  std::string StandardInputFrom;
  int TimeoutSeconds = 120;
  // Bytes that any one file of the program may grow to (RLIMIT_FSIZE), or -1
  // for no limit. SIGXFSZ is ignored, so a write past it fails as on a full disk.
  long long FileSizeLimit = -1;
  // Bytes of address space the program may take (RLIMIT_AS), or -1 for no limit.
  long long AddressSpaceLimit = -1;
  // "NAME=value" entries added to the program's environment.
  std::vector<std::string> Environment;
  // Report the program's peak resident memory (it is then started through
  // the small launcher xa_peak_memory, without AddressSanitizer's quarantine).
  bool MeasurePeakMemory = false;
};

struct TRunResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally
  bool TimedOut = false;
  std::string StandardOutput;
  std::string StandardError;
  long MaxResidentKiB = -1;  // with MeasurePeakMemory: the program's peak resident memory
};

TRunResult RunProgram(const std::vector<std::string>& argv, const TRunOptions& options);

// How a program under test is started: natively, a Windows build under Wine
// when XA_TOOL_WINE (WAV2XA_WINE for the encoder) names its .exe, or a 32-bit
// Linux build under qemu-i386 when XA_TOOL_QEMU_I386 (WAV2XA_QEMU_I386) names it.
struct TConverterUnderTest {
  std::vector<std::string> Launcher;  // the program and any leading arguments
  bool UnderWine = false;
  // TOOL.EXE writes in place: a failed write leaves what was written. xa2wav
  // writes each output whole or not at all.
  bool WritesInPlace = false;
  // A preloaded library then binds the emulator, not the program, and an
  // address-space limit counts the emulator's own reservation.
  bool UnderEmulator = false;
  // TOOL.EXE hands the system no path longer than MAX_PATH's 259 bytes;
  // xa2wav hands it every path.
  bool KeepsMaxPath = false;
};

enum class TProgram { Converter, Encoder };

TConverterUnderTest ProgramUnderTest(TProgram program);
// The converter (TOOL.EXE or xa2wav) and the encoder (wav2xa), as their suites name them.
TConverterUnderTest ConverterUnderTest();
TConverterUnderTest EncoderUnderTest();

// A folder of this machine as the converter names it: "/tmp/x/" natively,
// "Z:\tmp\x\" under Wine.
std::string ConverterPath(const TConverterUnderTest& converter, const std::string& folder);
