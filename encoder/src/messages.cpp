// Every line that tells the user what went wrong, in one place.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "encoder/src/encode_files.h"
#include "encoder/src/piped_wav.h"
#include "platform/system_errors.h"

namespace sondrel::encoder {

namespace {

// How a problem's number shows in its line.
enum class TValueForm { None, Decimal, Hex, Letters };

struct TWavText {
  TWavProblem Problem;
  TValueForm Form;
  const char* Text;  // %s: the number
};

constexpr TWavText kWavTexts[] = {
    {TWavProblem::TooShort, TValueForm::None, "too short to be a WAV file"},
    {TWavProblem::NotRiffWave, TValueForm::None, "not a RIFF/WAVE file"},
    {TWavProblem::NoDs64Chunk, TValueForm::None,
     "forged header: an RF64 file whose first chunk is not \"ds64\", which holds its sizes"},
    {TWavProblem::Ds64ChunkTooShort, TValueForm::Decimal,
     "forged header: the \"ds64\" chunk is too short (%s bytes)"},
    {TWavProblem::ChunkPastEnd, TValueForm::Letters,
     "truncated or forged: the \"%s\" chunk claims more bytes than the file holds"},
    {TWavProblem::NoFormatChunk, TValueForm::None, "no \"fmt \" chunk"},
    {TWavProblem::FormatChunkTooShort, TValueForm::Decimal,
     "forged header: the \"fmt \" chunk is too short (%s bytes)"},
    {TWavProblem::UnsupportedFormat, TValueForm::Hex,
     "compressed or unknown format (tag %s); only PCM and IEEE float can be read"},
    {TWavProblem::UnsupportedBits, TValueForm::Decimal,
     "%s bits per sample cannot be read (PCM: 8, 16, 24 or 32; float: 32 or 64)"},
    {TWavProblem::ValidBitsPastContainer, TValueForm::Decimal,
     "forged header: %s valid bits per sample, more than its samples hold"},
    {TWavProblem::UnsupportedChannels, TValueForm::Decimal,
     "%s channels; only mono and stereo can be read"},
    {TWavProblem::BadSampleRate, TValueForm::Decimal, "invalid sample rate %s"},
    {TWavProblem::NoDataChunk, TValueForm::None, "no \"data\" chunk"},
    {TWavProblem::NoSamples, TValueForm::None, "no samples"},
    {TWavProblem::ReadFailed, TValueForm::None, "read error"},
    {TWavProblem::OutOfMemory, TValueForm::None, "not enough memory for its samples"},
};

struct TTemplateText {
  TTemplateProblem Problem;
  const char* Text;  // %s: the number
};

constexpr TTemplateText kTemplateTexts[] = {
    {TTemplateProblem::NotXa, "not a valid XA file, so it cannot serve --like"},
    {TTemplateProblem::UnknownCompression,
     "unknown compression type %s, so it cannot serve --like"},
    {TTemplateProblem::BadBlockSize, "invalid block size %s, so it cannot serve --like"},
    {TTemplateProblem::BlockSizeTooLarge,
     "block size %s is larger than wav2xa encodes (at most 65536), so it cannot serve --like"},
    {TTemplateProblem::NoTrack, "track %s is not present, so --keep has nothing to copy"},
    {TTemplateProblem::TrackPastEnd,
     "track %s lies past the end of the file (truncated or forged), so --keep cannot copy it"},
    {TTemplateProblem::OutOfMemory, "not enough memory to copy track %s (--keep)"},
    {TTemplateProblem::ReadFailed, "read error in track %s, which --keep copies"},
};

std::string Number(int64_t value, TValueForm form) {
  char text[32];
  if (form == TValueForm::Hex) {
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
    return text;
  }
  if (form == TValueForm::Letters) {
    std::string letters;
    for (int i = 0; i < 4; ++i) {
      const char letter = static_cast<char>((value >> (8 * i)) & 0xFF);
      letters += letter >= 0x20 && letter < 0x7F ? letter : '?';
    }
    return letters;
  }
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

// The text with its one "%s" replaced by the number.
std::string Fill(const char* text, const std::string& number) {
  std::string line = text;
  const size_t mark = line.find("%s");
  if (mark != std::string::npos) {
    line.replace(mark, 2, number);
  }
  return line;
}

std::string WavText(const TWavOutcome& wav) {
  for (const TWavText& entry : kWavTexts) {
    if (entry.Problem == wav.Problem) {
      return Fill(entry.Text, Number(wav.Value, entry.Form));
    }
  }
  return "unreadable";
}

std::string TemplateText(const TTemplateOutcome& outcome) {
  for (const TTemplateText& entry : kTemplateTexts) {
    if (entry.Problem == outcome.Problem) {
      return Fill(entry.Text, Number(outcome.Value, TValueForm::Decimal));
    }
  }
  return "unreadable";
}

}  // namespace

std::string DroppedBytesNotice(const std::string& file, int64_t bytes) {
  return file + ": the last " + std::to_string(bytes) +
         " bytes of the \"data\" chunk are a partial sample frame and are left out";
}

std::vector<std::string> WavNotices(const std::string& file, const TWavFormat& format) {
  std::vector<std::string> lines;
  if (format.RiffTooShort) {
    lines.push_back(file + ": the RIFF chunk claims " + std::to_string(format.RiffSize) +
                    " bytes, fewer than its chunks hold; they are read whole");
  }
  if (format.SecondFormatChunk) {
    lines.push_back(file + ": a second \"fmt \" chunk is ignored; the first describes the samples");
  }
  if (format.HeaderBlockAlign != format.BlockAlign) {
    lines.push_back(file + ": block align " + std::to_string(format.HeaderBlockAlign) +
                    " does not match the channels and bits; frames of " +
                    std::to_string(format.BlockAlign) + " bytes are read");
  }
  if (format.DroppedBytes != 0) {
    lines.push_back(DroppedBytesNotice(file, format.DroppedBytes));
  }
  return lines;
}

namespace {

// How a loudness shows in every line, the one place for its form.
std::string LoudnessText(const TLoudness& loudness) {
  if (!loudness.Measured) {
    return "not measured";
  }
  if (!std::isfinite(loudness.Lufs)) {
    return "silent";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f LUFS", loudness.Lufs);
  return text;
}

std::string Decibels(double ratio, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f %s", 20 * std::log10(ratio), unit);
  return text;
}

// What clipping did, or nothing.
std::string ClippedNote(const TResampled& result) {
  if (result.Clipped == 0) {
    return "";
  }
  return "; " + std::to_string(result.Clipped) + " samples past full scale clipped (peak " +
         Decibels(result.Peak, "dBFS") + ")";
}

std::string ResampledNotice(const std::string& file, int64_t from, int64_t to,
                            const TResampled& resampled) {
  return file + ": resampled from " + std::to_string(from) + " Hz to " + std::to_string(to) +
         " Hz" + ClippedNote(resampled);
}

std::string LoudnessNotice(const std::string& templateTrack, const TLoudness& templateLoudness,
                           const std::string& file, const TLoudness& loudness) {
  return "loudness: " + templateTrack + " " + LoudnessText(templateLoudness) + ", " + file + " " +
         LoudnessText(loudness);
}

std::string MatchedNotice(const std::string& file, bool matched, double gain,
                          const TResampled& scaled) {
  if (!matched) {
    return file + ": loudness not matched: it or the template's track is silent or not measured";
  }
  return file + ": loudness matched, gain " + Decibels(gain, "dB") + ClippedNote(scaled);
}

}  // namespace

std::vector<std::string> SoundNotices(const std::string& templateTrack, const std::string& file,
                                      const TSoundPlan& plan, const TSoundAdjustment& adjustment) {
  std::vector<std::string> lines;
  if (adjustment.Measured) {
    lines.push_back(LoudnessNotice(templateTrack, adjustment.Target, file, adjustment.Loudness));
  }
  if (adjustment.Resampled) {
    // With --match-loudness the clipping is told once, on the line of the gain.
    lines.push_back(ResampledNotice(file, plan.From, plan.To,
                                    plan.MatchLoudness ? TResampled{} : adjustment.Result));
  }
  if (plan.MatchLoudness && !adjustment.Failed) {
    lines.push_back(MatchedNotice(file, adjustment.Matched, adjustment.Gain, adjustment.Result));
  }
  return lines;
}

std::string RunProblemText(const TEncodeOutcome& outcome) {
  const std::string& file = outcome.File;
  const std::string rate = std::to_string(outcome.Value);
  const std::string otherRate = std::to_string(outcome.OtherValue);
  switch (outcome.Problem) {
    case TRunProblem::None:
      return "";
    case TRunProblem::OutputNotAFile:
      return file + ": is a folder or special file, not replaced";
    case TRunProblem::OutputExists:
      return file + ": exists; add --force to replace it";
    case TRunProblem::OutputIsInput:
      return file + ": is one of the input files; write the XA file under another name";
    case TRunProblem::CannotOpen:
      return file + ": cannot open (missing, not a regular file, or not readable)";
    case TRunProblem::StandardInputFailed:
      return file + ": cannot be read to its end (or too large for memory)";
    case TRunProblem::PipedChunksTooLarge:
      return file + ": more than " + std::to_string(kMaxPipedChunkBytes >> 20) +
             " MiB of chunks before the format and the samples are known, or besides the "
             "samples: more than is kept of a pipe; name the file instead; nothing written";
    case TRunProblem::PipedTooLarge:
      return file + ": more samples than one XA track holds (" + rate +
             " bytes so far, past the XA header's signed 32-bit sizes); stopped reading, nothing "
             "written";
    case TRunProblem::BadWav:
      return file + ": " + WavText(outcome.Wav);
    case TRunProblem::BadTemplate:
      return file + ": " + TemplateText(outcome.Template);
    case TRunProblem::CannotResample:
      return file + ": cannot resample from " + rate + " Hz to " + otherRate +
             " Hz: wav2xa resamples between " + std::to_string(kMinResampleRate) + " and " +
             std::to_string(kMaxResampleRate) + " Hz";
    case TRunProblem::ResampleFailed:
      return file + ": resampling from " + rate + " Hz to " + otherRate + " Hz failed";
    case TRunProblem::TooLarge:
      return file + ": tracks of " + rate +
             " bytes would not fit the XA header's signed 32-bit offsets and sizes; nothing "
             "written";
    case TRunProblem::OutOfMemory:
      return file + ": not enough memory to encode; nothing written";
    case TRunProblem::CannotCreate:
      return file + ": cannot create a file in its folder; nothing written";
    case TRunProblem::WriteFailed:
      return file + ": write error (disk full?); nothing written";
    case TRunProblem::StandardOutputFailed:
      return file + ": cannot be written (" +
             platform::SystemErrorText(static_cast<int>(outcome.Value)) + ")";
    case TRunProblem::MoveFailed:
      return file + ": cannot give the finished file its name; nothing written";
  }
  return file + ": failed";
}

}  // namespace sondrel::encoder
