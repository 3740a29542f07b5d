// The encoder's side of the page's workers, after the module's script and
// before worker.js. The converter's worker runs an encoding step by step
// (web_encoder.cpp): it reads the template and the WAV files, asks the page
// for what the browser must decode, and hands the blocks out in ranges to the
// pool of encoder workers, over a port each, then puts the file together. A
// worker of the pool only searches the ranges that come over its port.
import { encodeReplies, protocol } from "./protocol.js";

const reader = new FileReaderSync();

// The folders of the module's file system that the encoder's files lie in.
const encoderFolders = ["/input/track0/", "/input/track1/", "/input/template/"];

// What SondrelEncodeReadWav comes to (web_encoder.cpp).
const wavRead = 0;
const wavRefused = 1;
const notWav = 2;

// Ranges per worker: enough that a worker whose ranges are slow leaves the
// others little to wait for at the end, and that the progress moves often.
const rangesPerWorker = 8;

// The page's replies to the encoding at hand, which come while it runs, so
// they pass by the queue of jobs; one that comes before it is awaited waits
// for it, and one for an encoding that has ended is dropped.
const replyTypes = new Set(encodeReplies);
let encodingJob = 0;
const arrivedReplies = new Map();
const awaitedReplies = new Map();

function pageReply(type) {
  const arrived = arrivedReplies.get(type);
  arrivedReplies.delete(type);
  return arrived ? Promise.resolve(arrived) : new Promise((resolve) => awaitedReplies.set(type, resolve));
}

// True when the message is a reply to an encoding, taken here.
export function takeReply(message) {
  if (!replyTypes.has(message.type)) {
    return false;
  }
  if (message.job !== encodingJob) {
    for (const port of message.ports || []) {
      port.close();
    }
    return true;
  }
  const resolve = awaitedReplies.get(message.type);
  awaitedReplies.delete(message.type);
  if (resolve) {
    resolve(message);
  } else {
    arrivedReplies.set(message.type, message);
  }
  return true;
}

// An encoding refused: the line says why, in the encoder's words.
class EncodeRefusal extends Error {}

// A 32-bit float WAV file of the channels that the browser decoded, for the
// encoder's own reader, which rounds them to 16 bits as any float WAV file's.
function floatWav(channels, rate) {
  const count = channels.length;
  const frames = channels[0].length;
  const dataBytes = frames * count * 4;
  const bytes = new Uint8Array(44 + dataBytes);
  const view = new DataView(bytes.buffer);
  const text = (at, letters) => [...letters].forEach((letter, i) => view.setUint8(at + i, letter.charCodeAt(0)));
  text(0, "RIFF");
  // A file past 4 GiB says so as a streamed one does: up to its end.
  view.setUint32(4, Math.min(36 + dataBytes, 0xffffffff), true);
  text(8, "WAVEfmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 3, true); // IEEE float
  view.setUint16(22, count, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * count * 4, true);
  view.setUint16(32, count * 4, true);
  view.setUint16(34, 32, true);
  text(36, "data");
  view.setUint32(40, Math.min(dataBytes, 0xffffffff), true);
  for (let c = 0; c < count; ++c) {
    const samples = channels[c];
    for (let i = 0, at = 44 + 4 * c; i < frames; ++i, at += 4 * count) {
      view.setFloat32(at, samples[i], true);
    }
  }
  return bytes;
}

function encoderCalls(module) {
  const call = (name, returns, types, args) => module.ccall(name, returns, types || [], args || []);
  const number = (name, ...args) => call(name, "number", args.map(() => "number"), args);
  const line = () => call("SondrelEncodeLine", "string");
  const refuse = () => {
    throw new EncodeRefusal(line());
  };
  return { call, number, line, refuse };
}

// Searches every track's blocks on the pool: ranges of whole blocks in the
// file's order, each handed to the next worker that is free, two at a time,
// so that none waits for the next; their blocks go where the whole track's
// would be. The bar and the time left move as ranges come back, as the
// module counts them.
function encodeBlocks(module, ports, quality, post) {
  const { number, call } = encoderCalls(module);
  const blockSize = number("SondrelEncodeBlockSize");
  const framesPerBlock = number("SondrelEncodeFramesPerBlock");
  const tracks = [0, 1].filter((track) => number("SondrelEncodeBlocks", track) > 0);
  const total = tracks.reduce((sum, track) => sum + number("SondrelEncodeBlocks", track), 0);
  const workers = ports.slice(0, Math.max(1, Math.min(ports.length, number("SondrelEncodeWorkers"))));
  const rangeBlocks = Math.max(1, Math.ceil(total / (workers.length * rangesPerWorker)));
  const ranges = [];
  for (const track of tracks) {
    const blocks = number("SondrelEncodeBlocks", track);
    for (let first = 0; first < blocks; first += rangeBlocks) {
      ranges.push({ track, first, count: Math.min(rangeBlocks, blocks - first) });
    }
  }
  const started = performance.now();
  let next = 0;
  let running = 0;
  let failed = false;
  return new Promise((resolve, reject) => {
    const give = (port) => {
      if (next >= ranges.length) {
        return;
      }
      const index = next++;
      const { track, first, count } = ranges[index];
      const trackFrames = number("SondrelEncodeFrames", track);
      const begin = first * framesPerBlock;
      const end = Math.min(begin + count * framesPerBlock, trackFrames);
      const at = (number("SondrelEncodeSamples", track) >>> 0) / 2;
      const frames = module.HEAP16.slice(at + 2 * begin, at + 2 * end);
      running += 1;
      port.postMessage({ index, frames, blockSize, quality }, [frames.buffer]);
    };
    for (const port of workers) {
      port.onmessage = ({ data }) => {
        running -= 1;
        // After a failure the encoding's memory is given back: later blocks have no place.
        if (failed || data.problem) {
          failed = true;
          next = ranges.length;
          reject(new Error(data.problem));
          return;
        }
        const { track, first, count } = ranges[data.index];
        const payload = number("SondrelEncodePayload", track) >>> 0;
        module.HEAPU8.set(data.blocks, payload + first * blockSize);
        const percent = number("SondrelEncodeBlocksDone", count, (performance.now() - started) / 1000);
        post({ type: protocol.progress, percent, left: call("SondrelEncodeTimeLeft", "string") });
        give(port);
        if (running === 0 && next >= ranges.length) {
          resolve();
        }
      };
      give(port);
      give(port);
    }
    if (running === 0) {
      resolve();
    }
  });
}

// One encoding, from the message encode of the page to encoded with the XA
// file's bytes or encodeFailed with the line that says why; post sends the
// page the messages of the job at hand.
export async function encode(module, message, post) {
  const { FS } = module;
  const { call, number, line, refuse } = encoderCalls(module);
  const { output, quality, inputs, like, matchLoudness } = message;
  let ports = [];
  encodingJob = message.job;
  const put = (folder, name, bytes) => {
    FS.mkdirTree(folder);
    FS.writeFile(folder + name, bytes);
    return folder + name;
  };
  const readFile = (file) => new Uint8Array(reader.readAsArrayBuffer(file));
  const readWav = (track, path, name) =>
    call("SondrelEncodeReadWav", "number", ["number", "string", "string"], [track, path, name]);
  // The module's lines of one step, one notice each.
  const notice = (lines = line()) => {
    for (const text of lines.split("\n").filter((text) => text !== "")) {
      post({ type: protocol.notice, line: text });
    }
  };
  let likePath = "";
  try {
    likePath = like ? put(encoderFolders[2], like.name, readFile(like)) : "";
    const begun = call(
      "SondrelEncodeBegin",
      "number",
      ["string", "string", "number", "number"],
      [likePath, like ? like.name : "", quality, matchLoudness ? 1 : 0],
    );
    if (begun !== 0) {
      refuse();
    }
    // The pool starts while the files are read.
    if (number("SondrelEncodeBlockSize") > 0) {
      post({ type: protocol.encodePool, workers: number("SondrelEncodeWorkers") });
    }
    const forTheBrowser = [];
    for (let track = 0; track < 2; ++track) {
      const file = inputs[track];
      if (!file) {
        continue;
      }
      const path = put(encoderFolders[track], file.name, readFile(file));
      const read = readWav(track, path, file.name);
      FS.unlink(path);
      if (read === wavRefused) {
        refuse();
      } else if (read === notWav) {
        forTheBrowser.push({ track, refusal: line() });
      } else {
        notice();
      }
    }
    if (forTheBrowser.length > 0) {
      const rate = number("SondrelEncodeTargetRate");
      post({ type: protocol.encodeDecode, rate, tracks: forTheBrowser });
      const decoded = await pageReply(protocol.encodeDecoded);
      if (decoded.problem) {
        throw new EncodeRefusal(decoded.problem);
      }
      for (const { track, channels, rate: decodedRate } of decoded.tracks) {
        const path = put(encoderFolders[track], inputs[track].name, floatWav(channels, decodedRate));
        const read = readWav(track, path, inputs[track].name);
        FS.unlink(path);
        if (read !== wavRead) {
          refuse();
        }
      }
    }
    // What was done to the tracks before a problem comes before it, as in wav2xa's lines.
    const laidOut = call("SondrelEncodeLayOut", "number", ["string"], [output]);
    notice(call("SondrelEncodeNotices", "string"));
    if (laidOut !== 0) {
      refuse();
    }
    if (number("SondrelEncodeBlockSize") > 0) {
      ports = (await pageReply(protocol.encodePorts)).ports;
      try {
        await encodeBlocks(module, ports, quality, post);
      } catch (error) {
        call("SondrelEncodeOutOfMemory", null, ["string"], [output]);
        refuse();
      }
    }
    const size = call("SondrelEncodeFinish", "number", ["string"], [output]);
    if (size < 0) {
      refuse();
    }
    const at = number("SondrelEncodeFile") >>> 0;
    const bytes = module.HEAPU8.slice(at, at + size);
    post({ type: protocol.encoded, bytes }, [bytes.buffer]);
  } catch (error) {
    if (!(error instanceof EncodeRefusal)) {
      throw error;
    }
    post({ type: protocol.encodeFailed, line: error.message });
  } finally {
    if (likePath) {
      FS.unlink(likePath);
    }
    encodingJob = 0;
    awaitedReplies.clear();
    for (const { ports: early } of arrivedReplies.values()) {
      ports.push(...(early || []));
    }
    arrivedReplies.clear();
    for (const port of ports) {
      port.close();
    }
    call("SondrelEncodeEnd", null);
  }
}

// A worker of the pool: searches each range of blocks that comes over the
// port, one after the other, and sends its blocks back.
export async function serveRanges(modulePromise, port) {
  let module;
  try {
    module = await modulePromise;
  } catch (error) {
    port.onmessage = ({ data }) => port.postMessage({ index: data.index, problem: String(error) });
    return;
  }
  port.onmessage = ({ data }) => {
    const { index, frames, blockSize, quality } = data;
    const at = module._SondrelRangeFrames(frames.length / 2) >>> 0;
    let size = -1;
    if (at !== 0) {
      module.HEAP16.set(frames, at / 2);
      size = module._SondrelEncodeRange(blockSize, quality);
    }
    if (size < 0) {
      port.postMessage({ index, problem: "out of memory" });
      return;
    }
    const from = module._SondrelRangeBlocks() >>> 0;
    const blocks = module.HEAPU8.slice(from, from + size);
    port.postMessage({ index, blocks }, [blocks.buffer]);
  };
}
