// The page's encoder module alone in Node.js, no page and no workers: one
// range of blocks, the whole WAV file's frames, searched as one worker of the
// page searches a range (SondrelEncodeRange), RUNS times. Prints each run's
// seconds and a digest of the blocks, which must not change from one build
// of the search to the next. Run on one processor, e.g.
//
//   taskset -c 4 node bench/web_module_bench.mjs MODULE_JS MUSIC_WAV [runs] [quality 0-2]
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";

const [modulePath, wavPath, runsText = "3", qualityText = "1"] = process.argv.slice(2);
const runs = Number(runsText);
const quality = Number(qualityText);
const blockSize = 2048;

// The 16-bit stereo frames of the data chunk.
function wavFrames(bytes) {
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString("latin1", at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === "data") {
      const data = bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + size));
      return new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + (data.length & ~3)));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${wavPath}: no data chunk`);
}

const frames = wavFrames(readFileSync(wavPath));
const module = await createRequire(import.meta.url)(resolve(modulePath))();
const times = [];
let digest = "";
for (let run = 0; run < runs; ++run) {
  const at = module._SondrelRangeFrames(frames.length / 2) >>> 0;
  module.HEAP16.set(frames, at / 2);
  const start = process.hrtime.bigint();
  const size = module._SondrelEncodeRange(blockSize, quality);
  times.push(Number(process.hrtime.bigint() - start) / 1e9);
  const from = module._SondrelRangeBlocks() >>> 0;
  digest = createHash("sha256").update(module.HEAPU8.subarray(from, from + size)).digest("hex").slice(0, 16);
}
console.log(`${frames.length / 2} frames, quality ${quality}: ${times.map((s) => s.toFixed(2)).join(" ")} s; blocks ${digest}`);
