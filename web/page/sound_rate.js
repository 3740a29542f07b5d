// The sample rate that a sound file of the browser's formats holds, read from
// its first header, so that the browser decodes it at that rate and the
// encoder resamples it with libsoxr, as wav2xa resamples a WAV file of it;
// null for a file whose rate is not told here (the browser then decodes it at
// the XA file's rate, resampling it itself).

const text = (bytes, at, letters) => [...letters].every((letter, i) => bytes[at + i] === letter.charCodeAt(0));

// MPEG audio: the rates of MPEG-1 by the header's index; MPEG-2 halves them,
// MPEG-2.5 quarters them.
const mpegRates = [44100, 48000, 32000];

// MPEG audio's first frame header, right after the ID3 tag and any zero
// bytes of padding: looked for nowhere else, since two bytes of any other
// file may look like one.
function mpegRate(bytes) {
  let at = 0;
  // An ID3v2 tag: ten bytes, then a size of four 7-bit bytes, and a footer of
  // ten bytes where flag 0x10 says so.
  if (bytes.length >= 10 && text(bytes, 0, "ID3")) {
    const size = ((bytes[6] & 0x7f) << 21) | ((bytes[7] & 0x7f) << 14) | ((bytes[8] & 0x7f) << 7) | (bytes[9] & 0x7f);
    at = 10 + size + (bytes[5] & 0x10 ? 10 : 0);
  }
  while (at < bytes.length && bytes[at] === 0) {
    ++at;
  }
  if (at + 3 > bytes.length || bytes[at] !== 0xff || (bytes[at + 1] & 0xe0) !== 0xe0) {
    return null;
  }
  const version = (bytes[at + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const layer = (bytes[at + 1] >> 1) & 3; // 0: none (ADTS, AAC's)
  const bitrate = bytes[at + 2] >> 4;
  const rate = (bytes[at + 2] >> 2) & 3;
  if (version === 1 || layer === 0 || bitrate === 15 || rate === 3) {
    return null;
  }
  return mpegRates[rate] >> (version === 3 ? 0 : version === 2 ? 1 : 2);
}

// FLAC's STREAMINFO: its 20-bit rate after the block's header and ten bytes
// of block and frame sizes.
function streamInfoRate(bytes, at) {
  return at + 3 <= bytes.length ? (bytes[at] << 12) | (bytes[at + 1] << 4) | (bytes[at + 2] >> 4) || null : null;
}

// Ogg: the first packet of the first page, after its 27 bytes and its table
// of segment sizes, says what the stream is.
function oggRate(bytes) {
  if (bytes.length < 27) {
    return null;
  }
  const packet = 27 + bytes[26];
  if (text(bytes, packet, "\x01vorbis") && packet + 16 <= bytes.length) {
    // After the version (4 bytes) and the channels (1 byte), little-endian.
    const at = packet + 12;
    return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0 || null;
  }
  if (text(bytes, packet, "OpusHead")) {
    return 48000; // Opus decodes at 48 kHz whatever rate its input had
  }
  if (text(bytes, packet, "\x7fFLAC") && text(bytes, packet + 9, "fLaC")) {
    return streamInfoRate(bytes, packet + 9 + 18);
  }
  return null;
}

// The rate of the sound file's bytes, or null.
export function soundFileRate(bytes) {
  if (text(bytes, 0, "fLaC")) {
    return streamInfoRate(bytes, 18);
  }
  if (text(bytes, 0, "OggS")) {
    return oggRate(bytes);
  }
  return mpegRate(bytes);
}
