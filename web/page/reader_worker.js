// The reader's worker: a worker of its own, since the page's thread, busy
// with the list, would hold its reads back. It reads each file it is sent
// into the chunks that come with it and sends the chunks back, with ok
// telling whether they hold the file.

// A stream that only its pending read refers to may be collected, and that
// read then never ends.
const streamsAtWork = new Set();

async function readWhole(file, chunks, chunkSize) {
  let stream;
  try {
    stream = file.stream().getReader({ mode: "byob" });
  } catch {
    // Where the browser reads into no buffer of ours.
    const bytes = new Uint8Array(await file.arrayBuffer());
    chunks.forEach((chunk, i) => {
      new Uint8Array(chunk).set(bytes.subarray(i * chunkSize, (i + 1) * chunkSize));
    });
    return;
  }
  streamsAtWork.add(stream);
  try {
    for (let i = 0; i < chunks.length; ++i) {
      const length = Math.min(chunkSize, file.size - i * chunkSize);
      for (let filled = 0; filled < length; ) {
        const { done, value } = await stream.read(new Uint8Array(chunks[i], filled, length - filled));
        if (done) {
          throw new Error("the file is shorter than it was");
        }
        chunks[i] = value.buffer;
        filled += value.byteLength;
      }
    }
  } finally {
    streamsAtWork.delete(stream);
    stream.releaseLock();
  }
}

onmessage = async (event) => {
  const { id, file, chunks, chunkSize } = event.data;
  let ok = true;
  try {
    await readWhole(file, chunks, chunkSize);
  } catch {
    ok = false;
  }
  const whole = chunks.filter((chunk) => chunk.byteLength > 0);
  postMessage({ id, ok, chunks: whole }, whole);
};
