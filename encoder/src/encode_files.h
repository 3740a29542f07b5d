// One run of the encoder: reads the inputs, checks everything that can be
// checked before a byte is written, encodes and writes the XA file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/src/adjust_sound.h"
#include "encoder/src/command_line.h"
#include "encoder/src/progress.h"
#include "encoder/src/wav_reader.h"
#include "encoder/src/xa_writer.h"

namespace sondrel::encoder {

enum class TRunProblem {
  None,
  OutputNotAFile,        // File: the output, a folder or special file
  OutputExists,          // File: the output
  OutputIsInput,         // File: the output
  CannotOpen,            // File: an input or the template
  StandardInputFailed,   // File: standard input
  PipedChunksTooLarge,   // File: standard input
  PipedTooLarge,         // File: standard input, Value: the track bytes when reading stopped
  BadWav,                // File, Wav
  BadTemplate,           // File, Template
  CannotResample,        // File: an input, Value: its rate, OtherValue: the output's
  ResampleFailed,        // File: an input, Value: its rate, OtherValue: the output's
  TooLarge,              // File: the output, Value: the bytes of the larger track
  OutOfMemory,           // File: the output
  CannotCreate,          // File: the output
  WriteFailed,           // File: the output
  MoveFailed,            // File: the output
  StandardOutputFailed,  // File: standard output, Value: the system's error number
};

struct TEncodeOutcome {
  TRunProblem Problem = TRunProblem::None;
  // What the run had to say on its way, in order, each without the
  // program's name: told before the problem, if any.
  std::vector<std::string> Notices;
  std::string File;
  std::string OtherFile;
  TWavOutcome Wav;
  TTemplateOutcome Template;
  int64_t Value = 0;
  int64_t OtherValue = 0;
};

// progressSink takes the progress line's text when the run shows one (on a
// terminal, for a long input); null: no progress line.
TEncodeOutcome EncodeFiles(const TOptions& options, TProgressSink progressSink);

// The line that says a WAV file's partial last frame is left out, without the
// program's name.
std::string DroppedBytesNotice(const std::string& file, int64_t bytes);

// The lines that say what was odd in a WAV file read anyway, the partial last
// frame's among them, each without the program's name.
std::vector<std::string> WavNotices(const std::string& file, const TWavFormat& format);

// The lines that tell what was done to an input's sound, in order, without
// the program's name; templateTrack names the template's track ("Game.XA#0").
std::vector<std::string> SoundNotices(const std::string& templateTrack, const std::string& file,
                                      const TSoundPlan& plan, const TSoundAdjustment& adjustment);

// The line the user reads for a failed run, without the program's name.
std::string RunProblemText(const TEncodeOutcome& outcome);

}  // namespace sondrel::encoder
