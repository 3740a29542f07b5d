// What the web page's suites share: the end-to-end table's fixtures, written
// by the native suite itself, the native programs' answers for them, and the
// few fixtures of the web suites' own, made here from numbers.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const top = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const nativeBuild = resolve(top, process.env.SONDREL_NATIVE_BUILD || "build/native");
export const webBuild = resolve(top, process.env.SONDREL_WEB_BUILD || "build/web");
export const xa2wav = join(nativeBuild, "tool/xa2wav");
export const wav2xa = join(nativeBuild, "encoder/wav2xa");
export const pagePath = join(webBuild, "sondrel.html");
// The suite's module, with its own calls besides the page's; the page's own.
export const modulePath = join(webBuild, "web/sondrel_test_module.js");
export const shippedModulePath = join(webBuild, "web/sondrel_module.js");
export const samplesFolder = join(top, "samples");

export function freshFolder(label) {
  return mkdtempSync(join(tmpdir(), `sondrel-web-${label}-`));
}

// Every regular file below the folder, by path relative to it, sorted.
export function filesBelow(folder) {
  const found = [];
  const walk = (at) => {
    for (const name of readdirSync(at).sort()) {
      const path = join(at, name);
      if (statSync(path).isDirectory()) {
        walk(path);
      } else {
        found.push(relative(folder, path));
      }
    }
  };
  walk(folder);
  return found;
}

// The cases of the converter's end-to-end table that give the page a file:
// each with its inputs (every file of the case but the WAV files that stand
// beside them before the run).
export function endToEndCases(work) {
  const folder = join(work, "end_to_end");
  mkdirSync(folder);
  execFileSync(join(nativeBuild, "tests/end_to_end_test"), ["--gtest_filter=EndToEndFixtures.*"], {
    env: { ...process.env, SONDREL_WRITE_FIXTURES: folder },
    stdio: "ignore",
  });
  const cases = [];
  for (const name of readdirSync(folder).sort()) {
    const inputs = filesBelow(join(folder, name))
      .filter((file) => !file.endsWith(".wav"))
      .map((file) => join(folder, name, file));
    if (inputs.length > 0) {
      cases.push({ name, inputs });
    }
  }
  if (cases.length < 20) {
    throw new Error(`the end-to-end table gave only ${cases.length} cases with files`);
  }
  return cases;
}

// What the native xa2wav makes of one file named by its bare name, as the
// page names a chosen file: its lines, its exit status and its WAV files.
export function nativeConversion(file) {
  const out = freshFolder("native");
  const run = spawnSync(xa2wav, ["-o", out, basename(file)], { cwd: dirname(file) });
  const wavs = new Map(filesBelow(out).map((name) => [name, readFileSync(join(out, name))]));
  rmSync(out, { recursive: true });
  return { lines: run.stdout.toString(), status: run.status, wavs };
}

// The native xa2wav -r over a folder, run beside it: the lines and the tree of WAV files.
export function nativeTreeConversion(parent, folderName) {
  const out = freshFolder("native-tree");
  const run = spawnSync(xa2wav, ["-r", "-o", out, folderName], { cwd: parent });
  const wavs = new Map(filesBelow(out).map((name) => [name, readFileSync(join(out, name))]));
  rmSync(out, { recursive: true });
  return { lines: run.stdout.toString(), status: run.status, wavs };
}

// The native wav2xa's XA file for these arguments, or its problem line.
export function nativeEncoding(args) {
  const out = freshFolder("native-xa");
  const output = join(out, "out.XA");
  const run = spawnSync(wav2xa, ["-q", "-o", output, ...args]);
  const result = {
    status: run.status,
    error: run.stderr.toString(),
    bytes: run.status === 0 ? readFileSync(output) : null,
  };
  rmSync(out, { recursive: true });
  return result;
}

export const qualities = [
  { name: "fast", value: 0, args: ["--quality", "fast"] },
  { name: "good", value: 1, args: ["--quality", "good"] },
  { name: "best", value: 2, args: ["--quality", "best"] },
  { name: "pcm", value: 3, args: ["--pcm"] },
];

// A 16-bit WAV file of two tones, mono or stereo, fading from amplitude to
// half of it (a tone of 0 Hz is silence).
export function toneWav(sampleRate, frames, channels, leftHz, rightHz, amplitude = 12000) {
  const data = Buffer.alloc(frames * channels * 2);
  for (let i = 0; i < frames; ++i) {
    for (let c = 0; c < channels; ++c) {
      const hz = c === 0 ? leftHz : rightHz;
      const fade = 1 - i / (2 * frames);
      const value = Math.round(amplitude * fade * Math.sin((2 * Math.PI * hz * i) / sampleRate));
      data.writeInt16LE(value, 2 * (i * channels + c));
    }
  }
  return wavFile({ format: 1, channels, rate: sampleRate, bits: 16 }, data);
}

// A canonical 44-byte WAV header of the format (1: integer PCM, 3: float), then data.
export function wavFile({ format, channels, rate, bits }, data) {
  const frameBytes = (channels * bits) / 8;
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "latin1");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVEfmt ", 8, "latin1");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(format, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * frameBytes, 28);
  header.writeUInt16LE(frameBytes, 32);
  header.writeUInt16LE(bits, 34);
  header.write("data", 36, "latin1");
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// An XA header with magic "XA30" and the given fields, then payload.
export function xaFile({ sampleRate = 22050, compression = 0, tracks = [[0, 0], [0, 0]], blockSize = 0 }, payload = Buffer.alloc(0)) {
  const header = Buffer.alloc(40);
  header.write("XA30", 0, "latin1");
  header.writeInt32LE(sampleRate, 8);
  header.writeInt32LE(compression, 12);
  header.writeInt32LE(tracks[0][0], 16);
  header.writeInt32LE(tracks[1][0], 20);
  header.writeInt32LE(tracks[0][1], 24);
  header.writeInt32LE(tracks[1][1], 28);
  header.writeInt32LE(blockSize, 36);
  return Buffer.concat([header, payload]);
}

export function writeFile(path, bytes) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, bytes);
  return path;
}
