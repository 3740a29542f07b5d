// The page's WebAssembly module alone, in Node.js, over the in-memory byte
// source: the converter's and the encoder's bytes and lines against the
// native programs', and the bounds that keep hostile input cheap.
//
//   node --test tests/web/module_test.mjs   (after the native and web builds)
import assert from "node:assert/strict";
import { readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { basename, join } from "node:path";
import { after, before, describe, test } from "node:test";

import {
  endToEndCases,
  freshFolder,
  modulePath,
  nativeConversion,
  pagePath,
  shippedModulePath,
  nativeEncoding,
  qualities,
  samplesFolder,
  toneWav,
  writeFile,
  xaFile,
} from "./fixtures.mjs";

const SondrelModule = createRequire(import.meta.url)(modulePath);

// One module for the whole suite, as the page's worker keeps one: each file
// converted after the others, with what they left behind.
let module;
let work;
let text = "";
let outputs = new Map();

before(async () => {
  work = freshFolder("module");
  module = await SondrelModule({
    onText: (bytes) => {
      text += new TextDecoder().decode(bytes);
    },
    onOutputCreated: (output, name, fileName) => outputs.set(output, { name, fileName, pieces: [], committed: false }),
    onOutputWritten: (output, bytes) => outputs.get(output).pieces.push(bytes.slice()),
    onOutputCommitted: (output) => {
      outputs.get(output).committed = true;
    },
    onOutputClosed: () => {},
  });
});
after(() => rmSync(work, { recursive: true }));

// Converts the bytes in the module's memory as the page names a file.
function convert(bytes, name) {
  text = "";
  outputs = new Map();
  const input = module._SondrelAllocateInput(bytes.length);
  assert.notEqual(input, 0);
  module.HEAPU8.set(bytes, input >>> 0);
  const status = module.ccall(
    "SondrelConvert",
    "number",
    ["number", "number", "string"],
    [input, bytes.length, name],
  );
  module._SondrelFreeInput(input);
  const wavs = new Map();
  for (const output of outputs.values()) {
    assert.ok(output.committed, `${output.name} was closed without its commit`);
    wavs.set(output.name, Buffer.concat(output.pieces));
  }
  return { lines: text, status, wavs, outputs: [...outputs.values()] };
}

function expectSameAsNative(file) {
  const native = nativeConversion(file);
  const got = convert(readFileSync(file), basename(file));
  assert.equal(got.lines, native.lines);
  assert.equal(got.status, native.status);
  assert.deepEqual([...got.wavs.keys()].sort(), [...native.wavs.keys()].sort());
  for (const [name, bytes] of native.wavs) {
    assert.ok(got.wavs.get(name).equals(bytes), `${name} differs from the native one`);
  }
}

describe("the converter in memory", () => {
  test("every file of the end-to-end table, one after another, as the native xa2wav", () => {
    for (const c of endToEndCases(work)) {
      for (const input of c.inputs) {
        expectSameAsNative(input);
      }
    }
  });

  test("the shipped samples", () => {
    for (const name of ["Chord.XA", "Tone.XA"]) {
      expectSameAsNative(join(samplesFolder, name));
    }
  });

  test("a long ADPCM track comes out in pieces of at most 1 MiB, the same bytes", () => {
    // Any bytes are ADPCM blocks: the decoder clamps what it reads.
    const blocks = Buffer.alloc(2048 * 4000);
    let seed = 12345;
    for (let i = 0; i < blocks.length; ++i) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      blocks[i] = seed >>> 24;
    }
    const file = writeFile(
      join(work, "long", "Long.XA"),
      xaFile({ sampleRate: 44100, compression: 1, blockSize: 2048, tracks: [[40, blocks.length], [0, 0]] }, blocks),
    );
    expectSameAsNative(file);
    const got = convert(readFileSync(file), "Long.XA");
    const pieces = got.outputs[0].pieces;
    assert.ok(pieces.length > 4, `${pieces.length} pieces`);
    assert.ok(Math.max(...pieces.map((piece) => piece.length)) <= 1 << 20);
  });

  test("forged track sizes cost no memory", () => {
    const before = module.HEAPU8.length;
    const forged = [
      xaFile({ compression: 0, tracks: [[40, 0x7fffffff], [0x7fffffff, 0x7fffffff]] }, Buffer.alloc(100)),
      xaFile({ compression: 1, blockSize: 8, tracks: [[40, 0x7ffffff8], [0, 0]] }, Buffer.alloc(100)),
    ];
    for (const bytes of forged) {
      const got = convert(bytes, "Forged.XA");
      assert.match(got.lines, /read error/);
      assert.equal(got.wavs.size, 0);
    }
    assert.ok(module.HEAPU8.length - before <= 4 << 20, "the module's memory grew");
  });

  test("each WAV file comes with its path and its own name", () => {
    const bytes = readFileSync(join(samplesFolder, "Chord.XA"));
    for (const path of ["Chord.XA", "Music/Deep/Chord.XA", "ru/Музыка/Chord.XA"]) {
      const got = convert(bytes, path);
      assert.deepEqual(
        got.outputs.map(({ name, fileName }) => [name, fileName]),
        [0, 1].map((slot) => [`${path}#${slot}.wav`, `Chord.XA#${slot}.wav`]),
      );
    }
  });

  test("an input larger than the module's memory is refused, not a crash", () => {
    assert.equal(module._SondrelAllocateInput(5 * 2 ** 30), 0);
    assert.equal(module._SondrelAllocateInput(-1), 0);
    expectSameAsNative(join(samplesFolder, "Tone.XA"));
  });
});

describe("the shipped module", () => {
  // SondrelAllocateInput, SondrelFreeInput, SondrelConvert and
  // SondrelSearchWith serve this suite alone.
  const suiteCalls = ["_SondrelAllocateInput", "_SondrelFreeInput", "_SondrelConvert", "_SondrelSearchWith"];

  test("holds none of the suite's own calls, nor does the page", async () => {
    const shipped = await createRequire(import.meta.url)(shippedModulePath)({});
    assert.equal(typeof shipped._SondrelConvertPageFile, "function");
    for (const name of suiteCalls) {
      assert.equal(typeof module[name], "function", `the suite's module lacks ${name}`);
      assert.equal(shipped[name], undefined, `the shipped module has ${name}`);
    }
    const page = readFileSync(pagePath, "utf8");
    assert.ok(page.includes("SondrelConvertPageFile"), "the page holds no module");
    for (const name of ["SondrelAllocateInput", "SondrelFreeInput", "SondrelConvert", "SondrelSearchWith"]) {
      assert.doesNotMatch(page, new RegExp(`${name}(?!PageFile)`), `sondrel.html holds ${name}`);
    }
  });
});

// WebAssembly's kernel of the vector search (32-bit lanes) gives the portable
// kernel's blocks, as the native tests hold the processor's kernels to it:
// every bucket count and window, on sounds that clip at both limits, stay
// quiet, and are too short for the window to narrow. One case a sound.
describe("the vector search's kernels", () => {
  const kernels = { portable: 0, simd128: 3 };
  const frames = 2041;
  const sine = (i, hz) => Math.sin((2 * Math.PI * hz * i) / 22050);
  const chord = (count) =>
    Array.from({ length: count }, (_, i) => Math.round(9000 * (sine(i, 262) + sine(i, 330) + sine(i, 392))));
  let seed = 5;
  const random = () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 2 ** 32;
  const noise = (count, amplitude) =>
    Array.from({ length: count }, () => Math.max(-32768, Math.min(32767, Math.round((2 * random() - 1) * (amplitude + 1)))));
  const sounds = [
    { name: "a chord", samples: chord(frames) },
    { name: "a full-scale square", samples: Array.from({ length: frames }, (_, i) => (i % 100 < 50 ? 32767 : -32768)) },
    { name: "full-scale noise", samples: noise(frames, 32767) },
    { name: "a ramp that stays at the limit", samples: Array.from({ length: frames }, (_, i) => Math.min(32767, -32768 + 97 * i)) },
    { name: "quiet noise", samples: noise(frames, 3) },
    { name: "a block too short for the window to narrow", samples: chord(29) },
    { name: "two samples at the limits", samples: [-32768, 32767] },
    { name: "one sample", samples: [1234] },
  ];

  function search(kernel, samples, window, buckets) {
    const at = module._malloc(2 * samples.length + samples.length + 1);
    module.HEAP16.set(samples, at / 2);
    const codesAt = at + 2 * samples.length;
    const indexAt = codesAt + samples.length;
    const error = module._SondrelSearchWith(kernel, at, samples.length, window, buckets, codesAt, indexAt);
    const block = { error, stepIndex: module.HEAPU8[indexAt], codes: Buffer.from(module.HEAPU8.slice(codesAt, codesAt + samples.length - 1)) };
    module._free(at);
    return block;
  }

  for (const sound of sounds) {
    test(`${sound.name}: the portable kernel's blocks`, () => {
      for (const buckets of [1, 2, 4, 8]) {
        for (const window of [4, 16, 88]) {
          const label = `${buckets} buckets, window ${window}`;
          const portable = search(kernels.portable, sound.samples, window, buckets);
          assert.ok(portable.error >= 0, label);
          const narrow = search(kernels.simd128, sound.samples, window, buckets);
          assert.deepEqual(narrow, portable, label);
        }
      }
    });
  }
});

describe("the encoder's steps, as the page's workers take them", () => {
  const folders = ["/input/track0/", "/input/track1/", "/input/template/"];
  const call = (name, returns, types, args) => module.ccall(name, returns, types, args);
  const line = () => call("SondrelEncodeLine", "string", [], []);
  // SondrelEncodeReadWav's outcomes.
  const [read, refused, notWav] = [0, 1, 2];

  function put(folder, file) {
    module.FS.mkdirTree(folder);
    const path = folder + basename(file);
    module.FS.writeFile(path, readFileSync(file));
    return path;
  }

  // The template and the WAV files read; what each read came to.
  function begin({ track0, track1, template, match }, quality) {
    const like = template ? put(folders[2], template) : "";
    const begun = call("SondrelEncodeBegin", "number", ["string", "string", "number", "number"], [
      like,
      template ? basename(template) : "",
      quality,
      match ? 1 : 0,
    ]);
    if (begun !== 0) {
      return { begun, reads: [] };
    }
    const reads = [track0, track1]
      .filter(Boolean)
      .map((file, track) =>
        call("SondrelEncodeReadWav", "number", ["number", "string", "string"], [track, put(folders[track], file), basename(file)]),
      );
    return { begun, reads };
  }

  // The blocks of each track searched in ranges of rangeBlocks blocks, each
  // as a worker of the pool searches it, into their places, and counted as
  // the worker counts them; the XA file, the lines of what was done to the
  // tracks' sound, and the progress after each range.
  function encodeInRanges(rangeBlocks, quality) {
    const progress = [];
    assert.equal(call("SondrelEncodeLayOut", "number", ["string"], ["out.XA"]), 0, line());
    const lines = call("SondrelEncodeNotices", "string", [], []);
    const blockSize = module._SondrelEncodeBlockSize();
    const framesPerBlock = module._SondrelEncodeFramesPerBlock();
    for (const track of [0, 1]) {
      const blocks = module._SondrelEncodeBlocks(track);
      const frames = module._SondrelEncodeFrames(track);
      for (let first = 0; first < blocks; first += rangeBlocks) {
        const at = (module._SondrelEncodeSamples(track) >>> 0) / 2;
        const end = Math.min((first + rangeBlocks) * framesPerBlock, frames);
        const range = module.HEAP16.slice(at + 2 * first * framesPerBlock, at + 2 * end);
        const into = (module._SondrelRangeFrames(range.length / 2) >>> 0) / 2;
        module.HEAP16.set(range, into);
        const size = module._SondrelEncodeRange(blockSize, quality);
        const from = module._SondrelRangeBlocks() >>> 0;
        const payload = module._SondrelEncodePayload(track) >>> 0;
        module.HEAPU8.copyWithin(payload + first * blockSize, from, from + size);
        const percent = call("SondrelEncodeBlocksDone", "number", ["number", "number"], [size / blockSize, progress.length + 1]);
        progress.push({ percent, left: call("SondrelEncodeTimeLeft", "string", [], []) });
      }
    }
    const size = call("SondrelEncodeFinish", "number", ["string"], ["out.XA"]);
    const at = module._SondrelEncodeFile() >>> 0;
    const bytes = Buffer.from(module.HEAPU8.slice(at, at + size));
    module._SondrelEncodeEnd();
    return { bytes, lines, progress };
  }

  // The IMA ADPCM blocks of an XA file's two tracks.
  const blocksOf = (xa) => (xa.readInt32LE(24) + xa.readInt32LE(28)) / xa.readInt32LE(36);

  // The share done rises to 100 % with the last range, never back; the time
  // left, one second a range so far, is told until the end, then not.
  function expectProgress(progress, blocks) {
    assert.equal(progress.length > 0, blocks > 0);
    let done = 0;
    for (const [i, { percent, left }] of progress.entries()) {
      assert.ok(percent >= done && percent <= 100, `${percent} % after ${done} %`);
      done = percent;
      assert.equal(left === "", i === progress.length - 1, `time left "${left}" after range ${i + 1} of ${progress.length}`);
    }
    if (blocks > 0) {
      assert.equal(done, 100);
    }
  }

  test("every quality, one track and two, with and without a template, in ranges of any size: the native wav2xa's bytes", () => {
    const stereo = writeFile(join(work, "enc", "song.wav"), toneWav(22050, 22050 * 2 + 17, 2, 440, 554));
    const mono = writeFile(join(work, "enc", "voice.wav"), toneWav(22050, 22050 + 5, 1, 300, 300));
    const template = writeFile(
      join(work, "enc", "Game.XA"),
      xaFile({ sampleRate: 22050, compression: 1, blockSize: 512 }),
    );
    // Full scale and beyond, where the decoder clips at both limits: the
    // WebAssembly search's own minimum, maximum and conversions must clip and
    // narrow as the native kernels do.
    const loud = Buffer.from(toneWav(22050, 22050, 2, 220, 331));
    for (let at = 44; at < loud.length; at += 2) {
      const value = loud.readInt16LE(at);
      loud.writeInt16LE(value > 0 ? 32767 : value < 0 ? -32768 : 0, at);
    }
    const clipping = writeFile(join(work, "enc", "loud.wav"), loud);
    for (const quality of qualities) {
      for (const files of [
        { track0: stereo },
        { track0: stereo, track1: mono },
        { track0: mono, template },
        { track0: clipping },
      ]) {
        const args = [...(files.template ? ["--like", files.template] : []), ...quality.args];
        if (files.template && quality.name === "pcm") {
          continue;
        }
        const native = nativeEncoding([...args, files.track0, ...(files.track1 ? [files.track1] : [])]);
        assert.equal(native.status, 0, native.error);
        // One block at a time, an odd number, and the whole track at once.
        for (const rangeBlocks of [1, 3, 1 << 20]) {
          const { begun, reads } = begin(files, quality.value);
          assert.equal(begun, 0, line());
          assert.deepEqual(reads, reads.map(() => read), line());
          const got = encodeInRanges(rangeBlocks, quality.value);
          assert.ok(got.bytes.equals(native.bytes), `${quality.name}, ${Object.keys(files)}, ranges of ${rangeBlocks}: not the native bytes`);
          expectProgress(got.progress, quality.name === "pcm" ? 0 : blocksOf(native.bytes));
        }
      }
    }
  });

  test("resampling and loudness: the native wav2xa's bytes and lines, its names aside", () => {
    const folder = join(work, "sound");
    const file = (name, bytes) => writeFile(join(folder, name), bytes);
    const song44 = file("song44.wav", toneWav(44100, 44100 * 2 + 7, 2, 440, 554));
    const song48 = file("song48.wav", toneWav(48000, 48000 + 3, 1, 660, 660));
    const voice = file("voice.wav", toneWav(22050, 22050 + 5, 2, 300, 300));
    // One channel silent and quiet: matched to a loud template, it clips.
    const lopsided = file("lopsided.wav", toneWav(44100, 44100 * 2, 2, 440, 0, 3000));
    const silence = file("silence.wav", toneWav(44100, 44100, 2, 440, 440, 0));
    const low = file("low.wav", toneWav(800, 800, 2, 100, 100));
    const template = (name, amplitude) => {
      const made = nativeEncoding([file(`${name}.wav`, toneWav(22050, 22050 * 3, 2, 300, 300, amplitude))]);
      return file(`${name}.XA`, made.bytes);
    };
    const quiet = template("Quiet", 2000);
    const loud = template("Loud", 30000);
    const noTrack = file("Empty.XA", xaFile({ sampleRate: 22050, compression: 1, blockSize: 512 }));
    const good = qualities[1];
    const cases = [
      // Resampled down, up and not at all, with and without the gain.
      { files: { track0: song44, template: quiet, match: true } },
      { files: { track0: song44, template: quiet } },
      { files: { track0: voice, template: loud, match: true } },
      { files: { track0: lopsided, template: loud, match: true }, clips: true },
      // Nothing to match: a silent input, a template without a track.
      { files: { track0: silence, template: quiet, match: true } },
      { files: { track0: song44, template: noTrack, match: true } },
      // No template: track 0 sets the rate, track 1 is resampled to it, at
      // PCM quality, where the XA file holds libsoxr's samples as they are.
      { files: { track0: voice, track1: song48 }, quality: qualities[3] },
      { files: { track0: song48, track1: voice }, quality: qualities[3] },
    ];
    const words = (text) => text.replaceAll("wav2xa: ", "").replaceAll(`${folder}/`, "").trim();
    for (const c of cases) {
      const { track0, track1, template: like, match } = c.files;
      const quality = c.quality || good;
      const args = [...(like ? ["--like", like] : []), ...(match ? ["--match-loudness"] : []), ...quality.args];
      const native = nativeEncoding([...args, track0, ...(track1 ? [track1] : [])]);
      assert.equal(native.status, 0, native.error);
      const { begun, reads } = begin(c.files, quality.value);
      assert.equal(begun, 0, line());
      assert.deepEqual(reads, reads.map(() => read), line());
      const got = encodeInRanges(3, quality.value);
      const label = `${args.join(" ")} ${basename(track0)} ${track1 ? basename(track1) : ""}`;
      assert.equal(got.lines, words(native.error), label);
      assert.equal(/clipped/.test(got.lines), Boolean(c.clips), label);
      assert.ok(got.bytes.equals(native.bytes), `${label}: not the native bytes`);
    }
    // Rates that libsoxr is not asked to bridge, an input's and a forged
    // template's: wav2xa's line in the page's words.
    const noRate = file("NoRate.XA", xaFile({ sampleRate: 0, compression: 1, blockSize: 512 }));
    for (const c of [
      { files: { track0: voice, track1: low }, from: 800, to: 22050, file: "low.wav" },
      { files: { track0: voice, template: noRate }, from: 22050, to: 0, file: "voice.wav" },
    ]) {
      const { track0, track1, template: like } = c.files;
      const native = nativeEncoding([...(like ? ["--like", like] : []), track0, ...(track1 ? [track1] : [])]);
      const { begun } = begin(c.files, good.value);
      assert.equal(begun, 0, line());
      assert.equal(call("SondrelEncodeLayOut", "number", ["string"], ["out.XA"]), 1);
      assert.equal(line(), words(native.error).replace("wav2xa resamples", "the page resamples"));
      assert.equal(line(), `${c.file}: cannot resample from ${c.from} Hz to ${c.to} Hz: the page resamples between 1000 and 768000 Hz`);
      module._SondrelEncodeEnd();
    }
  });

  test("what the encoder reads itself, what it leaves to the browser's decoder, and what it refuses", () => {
    const folder = join(work, "steps");
    const at22 = writeFile(join(folder, "a.wav"), toneWav(22050, 1000, 2, 440, 440));
    const at44 = writeFile(join(folder, "b.wav"), toneWav(44100, 1000, 2, 440, 440));
    const notes = writeFile(join(folder, "notes.ogg"), Buffer.from("no RIFF here at all"));
    const sixChannels = Buffer.from(toneWav(22050, 1000, 2, 440, 440));
    sixChannels.writeUInt16LE(6, 22);
    const surround = writeFile(join(folder, "surround.wav"), sixChannels);
    const forged = Buffer.from(toneWav(22050, 1000, 2, 440, 440));
    forged.write("LIST", 36, "latin1");
    const cut = writeFile(join(folder, "cut.wav"), forged.subarray(0, 400));
    const game = writeFile(join(folder, "Game.XA"), xaFile({ sampleRate: 44100, compression: 1, blockSize: 512 }));
    const odd = writeFile(join(folder, "Odd.XA"), xaFile({ sampleRate: 44100, compression: 1, blockSize: 511 }));
    const noRate = writeFile(join(folder, "NoRate.XA"), xaFile({ sampleRate: 0, compression: 1, blockSize: 512 }));
    const nativeLine = (file) => nativeEncoding([file]).error.trim().replace(`wav2xa: ${folder}/`, "");
    const cases = [
      // WAV files of any rate are read; the template's rate, or else track
      // 0's, is what the browser decodes to where a file's own is unknown.
      { files: { track0: at22, track1: at44 }, reads: [read, read], rate: 22050, rates: [22050, 44100] },
      { files: { track0: at22, template: game }, reads: [read], rate: 44100 },
      { files: { track0: notes, track1: at44 }, reads: [notWav, read], rate: 44100, line: "" },
      // Where neither gives a rate, that of CDs.
      { files: { track0: notes, track1: at22 }, reads: [notWav, read], rate: 44100 },
      // Nor does a template's rate that cannot be resampled to.
      { files: { track0: notes, template: noRate }, reads: [notWav], rate: 44100 },
      // What wav2xa cannot read the browser may; its line stays for when it cannot either.
      { files: { track0: surround }, reads: [notWav], line: nativeLine(surround) },
      { files: { track0: cut }, reads: [refused], line: nativeLine(cut) },
      { files: { track0: at22, template: odd }, begun: 1, line: "Odd.XA: invalid block size 511, so its form cannot be taken" },
    ];
    for (const c of cases) {
      const { begun, reads } = begin(c.files, 1);
      assert.equal(begun, c.begun || 0, line());
      if (c.begun) {
        assert.equal(line(), c.line);
        continue;
      }
      assert.deepEqual(reads, c.reads);
      if ("line" in c) {
        assert.equal(line(), c.line);
        assert.doesNotMatch(line(), /wav2xa|sox|--/);
      }
      if (c.rates) {
        assert.deepEqual(c.rates.map((_, track) => module._SondrelEncodeWavRate(track)), c.rates);
      }
      if (c.rate) {
        assert.equal(module._SondrelEncodeTargetRate(), c.rate);
      }
      module._SondrelEncodeEnd();
    }
  });
});
