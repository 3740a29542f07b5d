// What the page and its workers say to each other: every message's type, in
// one list that both sides import, so that a name changed on one side is
// changed on the other. Each message carries its job's number, job.

export const protocol = Object.freeze({
  // Page to converter's worker: the jobs, one after another.
  convert: "convert",
  zipBegin: "zip-begin",
  zipEnd: "zip-end",
  encode: "encode",
  // Page to converter's worker: replies an encoding awaits while it runs.
  encodeDecoded: "encode-decoded",
  encodePorts: "encode-ports",
  // Page to a worker of the encoder's pool: serve ranges over this port.
  serveRanges: "serve-ranges",
  // Converter's worker to page, on the way: the converter's text, a WAV file
  // closed, a piece of the ZIP, the encoder's progress and notices, and what
  // an encoding needs of the page.
  text: "text",
  wav: "wav",
  zipBytes: "zip-bytes",
  progress: "progress",
  notice: "notice",
  encodePool: "encode-pool",
  encodeDecode: "encode-decode",
  // Converter's worker to page: the ends of jobs.
  converted: "converted",
  zipDone: "zip-done",
  encoded: "encoded",
  encodeFailed: "encode-failed",
  // The worker cannot go on: the page starts a new one.
  failed: "failed",
});

// The replies that pass by the worker's queue of jobs to the encoding at hand.
export const encodeReplies = Object.freeze([protocol.encodeDecoded, protocol.encodePorts]);

// The workers' names, which the browser's tools show.
export const workerNames = Object.freeze({ converter: "converter", reader: "reader", encoder: "encoder" });

// The file of a conversion goes as the chunks that the page read ahead, or
// else as the File itself, which the worker reads at positions; the chunks
// are handed over and come back with its "converted".
export function convertMessage(job, file, bytes, path, request) {
  const message = {
    type: protocol.convert,
    job,
    chunks: bytes ? bytes.chunks : null,
    chunkSize: bytes ? bytes.chunkSize : 0,
    size: file.size,
    file: bytes ? null : file,
    path,
    ...request,
  };
  return { message, transfer: bytes ? bytes.chunks : [] };
}
