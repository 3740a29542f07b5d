// Reading ahead. The browser reads a chosen file fastest whole, two at a
// time, and away from the converter: while its worker converts one file, the
// next ones are read, as long as the files held stay within a budget (a
// larger file is held alone). They go into chunks of one size that come back
// to be filled again, since buffers left to the garbage collector pile up far
// past the budget before it comes by; the chunks of the largest file so far
// stay for the next ones.

export const filesAtTheReader = 2;
export const readAheadBudget = 16 << 20;
// A larger file goes to the worker as it is: the converter reads it at
// positions, only its header and one track at a time.
export const wholeFileLimit = 128 << 20;
export const chunkSize = 4 << 20;

// The reader over the worker that startWorker makes (reader_worker.js), made
// again when it fails: its reads then end unread, and their files go to the
// converter's worker as they are.
export function createFileReader(startWorker) {
  const spareChunks = [];
  const readsAtWork = new Map();
  let nextReadNumber = 1;
  let readsRunning = 0;
  let heldBytes = 0;
  let worker = null;

  function takeChunks(size) {
    const chunks = [];
    for (let left = size; left > 0; left -= chunkSize) {
      chunks.push(spareChunks.pop() || new ArrayBuffer(chunkSize));
    }
    return chunks;
  }

  function giveBack(chunks) {
    for (const chunk of chunks) {
      if (chunk && chunk.byteLength === chunkSize && spareChunks.length < wholeFileLimit / chunkSize) {
        spareChunks.push(chunk);
      }
    }
  }

  function start() {
    const started = startWorker();
    started.onmessage = (event) => {
      const settle = readsAtWork.get(event.data.id);
      readsAtWork.delete(event.data.id);
      settle(event.data);
    };
    // An earlier reader's last words change nothing.
    started.onerror = (event) => {
      event.preventDefault();
      if (started !== worker) {
        return;
      }
      started.terminate();
      for (const settle of readsAtWork.values()) {
        settle({ ok: false, chunks: [] });
      }
      readsAtWork.clear();
      start();
    };
    worker = started;
  }

  // What to do with a file of size now: "read" it, hand it over "as it is",
  // or wait for room ("later"), in the queue's order, so that no later file
  // takes the room of an earlier one.
  function plan(size) {
    if (readsRunning >= filesAtTheReader) {
      return "later";
    }
    if (size > wholeFileLimit) {
      return "as it is";
    }
    if (heldBytes > 0 && heldBytes + size > readAheadBudget) {
      return "later";
    }
    return "read";
  }

  // The file's bytes, { chunks, chunkSize }, or null where they could not be
  // read. They count against the budget until release.
  function read(file) {
    heldBytes += file.size;
    readsRunning += 1;
    const chunks = takeChunks(file.size);
    const id = nextReadNumber++;
    return new Promise((resolve) => {
      readsAtWork.set(id, ({ ok, chunks: back }) => {
        readsRunning -= 1;
        if (ok) {
          resolve({ chunks: back, chunkSize });
        } else {
          giveBack(back);
          resolve(null);
        }
      });
      worker.postMessage({ id, file, chunks, chunkSize }, chunks);
    });
  }

  // The budget of a file read, given back with its chunks where they are
  // still the page's.
  function release(bytes, size) {
    if (bytes) {
      giveBack(bytes.chunks);
    }
    heldBytes -= size;
  }

  start();
  return { plan, read, release, giveBack, spareChunks: () => spareChunks.length };
}
