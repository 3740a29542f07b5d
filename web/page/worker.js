// The page's worker, after the module's own script (SondrelModule): runs the
// converter and the encoder, one job at a time, and posts to the page what
// they make as they make it. The page starts a new worker after any failure.
// SondrelModule and fflate are the scripts before it.
import { encode, serveRanges, takeReply } from "./encoder_worker.js";
import { protocol } from "./protocol.js";

// The job at hand: its number, and its file: the bytes the page read, in
// chunks, or else the browser's File, read here piece by piece.
let job = 0;
let pageChunks = null;
let pageChunkSize = 0;
let pageSize = 0;
let pageFile = null;
const reader = new FileReaderSync();

function post(message, transfer) {
  message.job = job;
  postMessage(message, transfer || []);
}

// Reads into target from the page's file at position; the bytes moved, or
// -1 when the browser refuses (the file went away or changed).
function readPageFile(position, target) {
  if (pageChunks) {
    let moved = 0;
    while (moved < target.length && position + moved < pageSize) {
      const at = position + moved;
      const offset = at % pageChunkSize;
      const count = Math.min(target.length - moved, pageChunkSize - offset, pageSize - at);
      target.set(new Uint8Array(pageChunks[Math.floor(at / pageChunkSize)], offset, count), moved);
      moved += count;
    }
    return moved;
  }
  try {
    // Pieces, so that no second copy of a whole track is held at once.
    const piece = 16 << 20;
    let moved = 0;
    while (moved < target.length && position + moved < pageFile.size) {
      const end = Math.min(position + moved + Math.min(piece, target.length - moved), pageFile.size);
      const bytes = new Uint8Array(reader.readAsArrayBuffer(pageFile.slice(position + moved, end)));
      if (bytes.length === 0) {
        break;
      }
      target.set(bytes, moved);
      moved += bytes.length;
    }
    return moved;
  } catch (error) {
    return -1;
  }
}

const textDecoder = new TextDecoder();

// The WAV files of the job at hand. A conversion that lists a file's tracks
// only counts their bytes; one that makes a track keeps its pieces as Blobs,
// which the browser holds out of the worker's memory, and hands the page the
// whole file as one Blob once the converter has committed it; one for the ZIP
// adds each WAV file to the ZIP as the converter writes it.
const outputs = new Map();
let wanted = null;
let streaming = false;

// The ZIP of "Download all", made here rather than in the page, so that its
// checksums go at the converter's pace and keep the page's thread free.
let zip = null;
let zipEntry = null;
let zipProblem = "";
let ownPiece = null;

function startZip() {
  zipProblem = "";
  zip = new fflate.Zip((error, chunk) => {
    if (error) {
      zipProblem = String(error.message || error);
      return;
    }
    // Our own pieces pass through and can be handed over; fflate's records
    // are copied, since it may keep them.
    const bytes = chunk === ownPiece ? chunk : chunk.slice();
    post({ type: protocol.zipBytes, bytes }, [bytes.buffer]);
  });
}

function endZip() {
  if (zip) {
    zip.end();
  } else if (!zipProblem) {
    zipProblem = "the ZIP was begun by a worker that has stopped";
  }
  zip = null;
  post({ type: protocol.zipDone, problem: zipProblem });
}

const modulePromise = SondrelModule({
  readPageFile,
  onText(bytes) {
    post({ type: protocol.text, text: textDecoder.decode(bytes) });
  },
  onOutputCreated(output, name, fileName) {
    outputs.set(output, { name, fileName, size: 0, pieces: name === wanted ? [] : null, committed: false });
    if (streaming) {
      zipEntry = new fflate.ZipPassThrough(name);
      // Made on Unix: as made on MS-DOS (fflate's default), Info-ZIP's unzip
      // reads the names as of a DOS code page, UTF-8 flag or not.
      zipEntry.os = 3;
      zipEntry.attrs = 0o644 << 16;
      zip.add(zipEntry);
    }
  },
  onOutputWritten(output, bytes) {
    const wav = outputs.get(output);
    wav.size += bytes.length;
    if (wav.pieces) {
      wav.pieces.push(new Blob([bytes]));
    }
    if (streaming) {
      ownPiece = bytes.slice();
      zipEntry.push(ownPiece);
      ownPiece = null;
    }
  },
  onOutputCommitted(output) {
    outputs.get(output).committed = true;
  },
  onOutputClosed(output) {
    const { name, fileName, size, pieces, committed } = outputs.get(output);
    outputs.delete(output);
    if (streaming) {
      zipEntry.push(new Uint8Array(0), true);
      zipEntry = null;
    }
    const blob = committed && pieces ? new Blob(pieces, { type: "audio/wav" }) : null;
    post({ type: protocol.wav, name, fileName, size, committed, blob });
  },
});

// The converter reads its file at positions, only its header and its
// tracks: the module's memory holds one track at a time, not the whole file
// besides, and a file that cannot be read gets the converter's own lines.
function convert(module, message) {
  // The ZIP went with a worker that stopped: zipEnd says so.
  if (message.streaming && !zip) {
    post({ type: protocol.converted, status: -1, chunks: message.chunks }, message.chunks || []);
    return;
  }
  wanted = message.wanted || null;
  streaming = Boolean(message.streaming);
  pageChunks = message.chunks;
  pageChunkSize = message.chunkSize;
  pageSize = message.size;
  pageFile = message.file;
  try {
    const status = module.ccall(
      "SondrelConvertPageFile",
      "number",
      ["number", "string"],
      [pageSize, message.path],
    );
    // The page reads its next files into the chunks again.
    post({ type: protocol.converted, status, chunks: message.chunks }, message.chunks || []);
  } finally {
    pageChunks = null;
    pageFile = null;
    wanted = null;
    streaming = false;
  }
}

// Every message of the page but the replies that an encoding awaits is a
// job, run after the one before it has ended.
let jobsRun = Promise.resolve();

async function runJob(message) {
  let module;
  try {
    module = await modulePromise;
  } catch (error) {
    postMessage({ type: protocol.failed, job: message.job, reason: String(error) });
    return;
  }
  job = message.job;
  try {
    if (message.type === protocol.convert) {
      convert(module, message);
    } else if (message.type === protocol.zipBegin) {
      startZip();
      post({ type: protocol.zipDone, problem: "" });
    } else if (message.type === protocol.zipEnd) {
      endZip();
    } else if (message.type === protocol.encode) {
      await encode(module, message, post);
    }
  } catch (error) {
    post({ type: protocol.failed, reason: String(error) });
  }
}

onmessage = (event) => {
  const message = event.data;
  if (message.type === protocol.serveRanges) {
    // A worker of the encoder's pool, which searches ranges of blocks only.
    serveRanges(modulePromise, message.port);
  } else if (!takeReply(message)) {
    jobsRun = jobsRun.then(() => runJob(message));
  }
};
