// Tells whether two 16-bit PCM WAV files hold the same samples, whatever
// chunks besides "fmt " and "data" each writer put around them.
// Usage: same_samples <a.wav> <b.wav>; exit status 0 when they match.
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TWavData {
  unsigned Channels = 0;
  unsigned BitsPerSample = 0;
  std::vector<unsigned char> Data;
};

unsigned GetLe(const unsigned char* p, int width) {
  unsigned value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | p[i];
  }
  return value;
}

bool ReadWavData(const char* path, TWavData& wav) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return false;
  }
  std::vector<unsigned char> bytes;
  unsigned char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(file);
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") {
    return false;
  }
  // Chunks follow "WAVE" at offset 12, each padded to an even length.
  size_t at = 12;
  bool haveData = false;
  while (at + 8 <= bytes.size()) {
    std::string id(bytes.begin() + at, bytes.begin() + at + 4);
    size_t size = GetLe(&bytes[at + 4], 4);
    size_t body = at + 8;
    if (size > bytes.size() - body) {
      size = bytes.size() - body;
    }
    if (id == "fmt " && size >= 16) {
      wav.Channels = GetLe(&bytes[body + 2], 2);
      wav.BitsPerSample = GetLe(&bytes[body + 14], 2);
    } else if (id == "data") {
      wav.Data.assign(bytes.begin() + body, bytes.begin() + body + size);
      haveData = true;
    }
    at = body + size + (size & 1);
  }
  return haveData;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: same_samples <a.wav> <b.wav>\n");
    return 2;
  }
  TWavData wav[2];
  for (int i = 0; i < 2; ++i) {
    if (!ReadWavData(argv[1 + i], wav[i])) {
      std::fprintf(stderr, "same_samples: %s is not a WAV file\n", argv[1 + i]);
      return 2;
    }
    if (wav[i].Channels != 2 || wav[i].BitsPerSample != 16) {
      std::fprintf(stderr, "same_samples: %s has %u channels of %u bits\n", argv[1 + i],
                   wav[i].Channels, wav[i].BitsPerSample);
      return 1;
    }
  }
  if (wav[0].Data.size() != wav[1].Data.size()) {
    std::fprintf(stderr, "same_samples: %zu against %zu data bytes\n", wav[0].Data.size(),
                 wav[1].Data.size());
    return 1;
  }
  for (size_t i = 0; i + 1 < wav[0].Data.size(); i += 2) {
    if (wav[0].Data[i] != wav[1].Data[i] || wav[0].Data[i + 1] != wav[1].Data[i + 1]) {
      auto sample = [&](int w) {
        return static_cast<int>(static_cast<short>(GetLe(&wav[w].Data[i], 2)));
      };
      std::fprintf(stderr, "same_samples: sample %zu differs: %d against %d\n", i / 2, sample(0),
                   sample(1));
      return 1;
    }
  }
  return 0;
}
