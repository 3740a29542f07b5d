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
    onOutputCreated: (output, name) => outputs.set(output, { name, pieces: [], committed: false }),
    onOutputWritten: (output, bytes) => outputs.get(output).pieces.push(bytes.slice()),
    onOutputCommitted: (output) => {
      outputs.get(output).committed = true;
    },
    onOutputClosed: () => {},
    // The encoder's progress line: not what these cases look at.
    printErr: () => {},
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

  test("an input larger than the module's memory is refused, not a crash", () => {
    assert.equal(module._SondrelAllocateInput(5 * 2 ** 30), 0);
    assert.equal(module._SondrelAllocateInput(-1), 0);
    expectSameAsNative(join(samplesFolder, "Tone.XA"));
  });
});

describe("the encoder in the module's file system", () => {
  const folders = { track0: "/input/track0/", track1: "/input/track1/", template: "/input/template/" };

  // Puts the files in the module's file system and runs the encoder; the XA
  // bytes, or its problem line with the folders taken out.
  function encode(files, quality, matchLoudness = 0) {
    const FS = module.FS;
    const paths = {};
    for (const [role, file] of Object.entries(files)) {
      FS.mkdirTree(folders[role]);
      paths[role] = folders[role] + basename(file);
      FS.writeFile(paths[role], readFileSync(file));
    }
    FS.mkdirTree("/output");
    const status = module.ccall(
      "SondrelEncode",
      "number",
      ["string", "string", "string", "string", "number", "number"],
      ["/output/out.XA", paths.template || "", paths.track0, paths.track1 || "", quality, matchLoudness],
    );
    for (const path of Object.values(paths)) {
      FS.unlink(path);
    }
    if (status !== 0) {
      let line = module.ccall("SondrelEncodeProblem", "string", [], []);
      for (const folder of Object.values(folders)) {
        line = line.split(folder).join("");
      }
      return { problem: line };
    }
    const bytes = Buffer.from(FS.readFile("/output/out.XA"));
    FS.unlink("/output/out.XA");
    return { bytes };
  }

  test("every quality, one track and two, with and without a template, as the native wav2xa", () => {
    const stereo = writeFile(join(work, "enc", "song.wav"), toneWav(22050, 22050 * 2 + 17, 2, 440, 554));
    const mono = writeFile(join(work, "enc", "voice.wav"), toneWav(22050, 22050 + 5, 1, 300, 300));
    const template = writeFile(
      join(work, "enc", "Game.XA"),
      xaFile({ sampleRate: 22050, compression: 1, blockSize: 512 }),
    );
    for (const quality of qualities) {
      for (const files of [{ track0: stereo }, { track0: stereo, track1: mono }, { track0: mono, template }]) {
        const args = [...(files.template ? ["--like", files.template] : []), ...quality.args];
        if (files.template && quality.name === "pcm") {
          continue;
        }
        const native = nativeEncoding([...args, files.track0, ...(files.track1 ? [files.track1] : [])]);
        assert.equal(native.status, 0, native.error);
        const got = encode(files, quality.value);
        assert.ok(got.bytes, got.problem);
        assert.ok(got.bytes.equals(native.bytes), `${quality.name}, ${Object.keys(files)}: not the native bytes`);
      }
    }
  });

  // libsoxr and libebur128 built for WebAssembly from Debian's source
  // packages compute what Debian's own builds do natively.
  test("resampled inputs and a matched loudness, as the native wav2xa", () => {
    const song = writeFile(join(work, "enc", "song48k.wav"), toneWav(48000, 48000 + 11, 2, 440, 554));
    const voice = writeFile(join(work, "enc", "voice11k.wav"), toneWav(11025, 11025 * 2, 1, 300, 300));
    const tone = toneWav(22050, 22050, 2, 1000, 1000).subarray(44);
    const loud = writeFile(
      join(work, "enc", "Loud.XA"),
      xaFile({ sampleRate: 22050, compression: 0, tracks: [[40, tone.length], [0, 0]] }, tone),
    );
    // Silent ADPCM blocks: the ADPCM encoder after the resampler, and a
    // loudness that cannot be matched.
    const quiet = writeFile(
      join(work, "enc", "Quiet.XA"),
      xaFile({ sampleRate: 32000, compression: 1, blockSize: 512, tracks: [[40, 2048], [0, 0]] }, Buffer.alloc(2048)),
    );
    for (const files of [{ track0: song, track1: voice, template: loud }, { track0: voice, template: quiet }]) {
      for (const match of [0, 1]) {
        const args = ["--like", files.template, ...(match ? ["--match-loudness"] : [])];
        const native = nativeEncoding([...args, files.track0, ...(files.track1 ? [files.track1] : [])]);
        assert.equal(native.status, 0, native.error);
        assert.match(native.error, /resampled from/);
        const got = encode(files, 1, match);
        assert.ok(got.bytes, got.problem);
        assert.ok(got.bytes.equals(native.bytes), `${Object.keys(files)}, match ${match}: not the native bytes`);
      }
    }
  });

  test("a refusal is wav2xa's own line", () => {
    const a = writeFile(join(work, "refuse", "a.wav"), toneWav(22050, 1000, 2, 440, 440));
    // Below the rates that wav2xa resamples from.
    const b = writeFile(join(work, "refuse", "b.wav"), toneWav(500, 1000, 2, 440, 440));
    const notWav = writeFile(join(work, "refuse", "notes.wav"), Buffer.from("no RIFF here at all"));
    for (const files of [{ track0: a, track1: b }, { track0: notWav }]) {
      const native = nativeEncoding([files.track0, ...(files.track1 ? [files.track1] : [])]);
      assert.notEqual(native.status, 0);
      const got = encode(files, 1);
      const nativeLine = native.error.trim().split(join(work, "refuse") + "/").join("");
      assert.equal(got.problem, nativeLine);
    }
  });
});
