#include "tests/support/converter_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifndef XA_TOOL_PATH
#define XA_TOOL_PATH "xa2wav"
#endif
#ifndef XA_PEAK_MEMORY_PATH
#define XA_PEAK_MEMORY_PATH "xa_peak_memory"
#endif

namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Reads both pipes to their end, so that a chatty program never blocks on a full pipe.
bool DrainPipes(int out, int err, TRunResult& result, pid_t child, double deadline) {
  int fds[2] = {out, err};
  std::string* sinks[2] = {&result.StandardOutput, &result.StandardError};
  int open = (out >= 0) + (err >= 0);
  while (open > 0) {
    pollfd polls[2];
    int count = 0;
    int index[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] >= 0) {
        polls[count] = {fds[i], POLLIN, 0};
        index[count++] = i;
      }
    }
    int remaining = static_cast<int>((deadline - Now()) * 1000);
    if (remaining <= 0 || poll(polls, count, remaining) <= 0) {
      kill(child, SIGKILL);
      return false;
    }
    for (int k = 0; k < count; ++k) {
      if (polls[k].revents == 0) {
        continue;
      }
      char buffer[65536];
      ssize_t got = read(polls[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[index[k]]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[index[k]]);
        fds[index[k]] = -1;
        --open;
      }
    }
  }
  return true;
}

void LimitOrExit(int resource, long long bytes) {
  rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  if (setrlimit(resource, &limit) != 0) {
    _exit(127);
  }
}

TRunResult RunMeasured(const std::vector<std::string>& argv, TRunOptions options) {
  char report[] = "/tmp/xa-peak-XXXXXX";
  int fd = mkstemp(report);
  if (fd == -1) {
    return {};
  }
  close(fd);
  std::vector<std::string> launched = {XA_PEAK_MEMORY_PATH, report};
  launched.insert(launched.end(), argv.begin(), argv.end());
  options.MeasurePeakMemory = false;
  // AddressSanitizer holds freed memory back, to catch late uses; a run's
  // reuse of its buffers shows only without that hold.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.Environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                ":quarantine_size_mb=0");
  TRunResult result = RunProgram(launched, options);
  if (FILE* in = std::fopen(report, "r")) {
    if (std::fscanf(in, "%ld", &result.MaxResidentKiB) != 1) {
      result.MaxResidentKiB = -1;
    }
    std::fclose(in);
  }
  unlink(report);
  return result;
}

// SONDREL_TEST_TIME_SCALE stretches every time bound: where the test command
// runs its suites side by side, a program can take several times as long as
// alone. The bounds are there to end a hang, not to time the programs.
double TimeScale() {
  const char* text = std::getenv("SONDREL_TEST_TIME_SCALE");
  const double scale = text != nullptr ? std::atof(text) : 1;
  return scale >= 1 ? scale : 1;
}

TRunResult RunOnce(const std::vector<std::string>& argv, const TRunOptions& options) {
  if (options.MeasurePeakMemory) {
    return RunMeasured(argv, options);
  }
  TRunResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    return result;
  }
  const double deadline = Now() + options.TimeoutSeconds * TimeScale();
  pid_t child = fork();
  if (child == 0) {
    if (!options.WorkingDirectory.empty() && chdir(options.WorkingDirectory.c_str()) != 0) {
      _exit(127);
    }
    if (options.StandardOutputTo.empty()) {
      dup2(outPipe[1], 1);
    } else if (options.StandardOutputTo == "-") {
      close(1);
    } else if (options.StandardOutputTo == "|") {
      int orphan[2];
      if (pipe(orphan) != 0) {
        _exit(127);
      }
      dup2(orphan[1], 1);
      close(orphan[0]);
      close(orphan[1]);
    } else {
      int fd = open(options.StandardOutputTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      close(fd);
    }
    dup2(errPipe[1], 2);
    const std::string input =
        options.StandardInputFrom.empty() ? "/dev/null" : options.StandardInputFrom;
    int devNull = open(input.c_str(), O_RDONLY);
    dup2(devNull, 0);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], devNull}) {
      close(fd);
    }
    if (options.FileSizeLimit >= 0) {
      // An ignored signal stays ignored across exec.
      signal(SIGXFSZ, SIG_IGN);
      LimitOrExit(RLIMIT_FSIZE, options.FileSizeLimit);
    }
    if (options.AddressSpaceLimit >= 0) {
      LimitOrExit(RLIMIT_AS, options.AddressSpaceLimit);
    }
    for (const std::string& entry : options.Environment) {
      putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  result.TimedOut = !DrainPipes(outPipe[0], errPipe[0], result, child, deadline);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
  }
  return result;
}

// Now and then Wine's own loader fails an assertion of the C library's while
// the process ends, after the Windows program has done its work: a fault of
// the host, not of the program under test, so that run is made once more.
bool WineLoaderFailedAtExit(const std::vector<std::string>& argv, const TRunResult& result) {
  const bool underWine = std::find(argv.begin(), argv.end(), "wine") != argv.end();
  return underWine && result.ExitStatus == 127 &&
         result.StandardError.find("Inconsistency detected by ld.so") != std::string::npos;
}

// Twice in thousands of runs on a loaded machine, wav2xa.exe under 64-bit
// Wine ended with status 1 within a third of a second, having written
// nothing: not even the lines it writes before any problem. The programs
// under test never fail in silence, so that run is told of and made again;
// not where the address space is cut, in which Wine itself may not start.
bool WineEndedInSilence(const std::vector<std::string>& argv, const TRunOptions& options,
                        const TRunResult& result) {
  const bool underWine = std::find(argv.begin(), argv.end(), "wine") != argv.end();
  return underWine && options.AddressSpaceLimit < 0 && result.ExitStatus == 1 && !result.TimedOut &&
         result.StandardOutput.empty() && result.StandardError.empty();
}

}  // namespace

TRunResult RunProgram(const std::vector<std::string>& argv, const TRunOptions& options) {
  const double started = Now();
  const TRunResult result = RunOnce(argv, options);
  if (WineLoaderFailedAtExit(argv, result)) {
    return RunOnce(argv, options);
  }
  if (WineEndedInSilence(argv, options, result)) {
    std::fprintf(stderr, "# under Wine: status 1 and no output after %.0f ms; run once more\n",
                 (Now() - started) * 1000);
    return RunOnce(argv, options);
  }
  return result;
}

TConverterUnderTest ProgramUnderTest(TProgram program) {
  const bool converter = program == TProgram::Converter;
  TConverterUnderTest under;
  const char* windowsExe = std::getenv(converter ? "XA_TOOL_WINE" : "WAV2XA_WINE");
  const char* emulated = std::getenv(converter ? "XA_TOOL_QEMU_I386" : "WAV2XA_QEMU_I386");
  if (windowsExe != nullptr && windowsExe[0] != '\0') {
    under.Launcher = {"wine", windowsExe};
    under.UnderWine = true;
    // TOOL.EXE's own rules; wav2xa.exe writes whole files and hands on every path.
    under.WritesInPlace = converter;
    under.KeepsMaxPath = converter;
  } else if (emulated != nullptr && emulated[0] != '\0') {
    // -R 2G: the address space of a 32-bit Windows process, not qemu's 4 GiB.
    under.Launcher = {"qemu-i386-static", "-R", "2G", emulated};
    under.UnderEmulator = true;
  } else {
    under.Launcher = {converter ? XA_TOOL_PATH : WAV2XA_PATH};
  }
  return under;
}

TConverterUnderTest ConverterUnderTest() {
  return ProgramUnderTest(TProgram::Converter);
}

TConverterUnderTest EncoderUnderTest() {
  return ProgramUnderTest(TProgram::Encoder);
}

std::string ConverterPath(const TConverterUnderTest& converter, const std::string& folder) {
  if (!converter.UnderWine) {
    return folder;
  }
  std::string path = "Z:" + folder;
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  return path;
}
