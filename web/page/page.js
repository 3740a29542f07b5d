// The page's own script: picks the files, hands them to the worker job by
// job, and shows what comes back: the converter's lines, a player and
// a download for each WAV file, the ZIP of them all, and the encoder's XA file.
"use strict";

const $ = (id) => document.getElementById(id);

// ---- The worker, made from the worker's script inside this very file.

const workerUrl = URL.createObjectURL(
  new Blob([$("worker-source").textContent], { type: "text/javascript" }),
);
let worker = null;
// The jobs not yet handed to the worker, in order, and those it has: the
// first of them is the one it runs, the next waits in its queue so that it
// never waits for the page between two jobs.
const waiting = [];
const sent = [];
const sentAtOnce = 2;
let nextJobNumber = 1;

function startWorker() {
  const started = new Worker(workerUrl, { name: "converter" });
  started.onmessage = (event) => {
    if (event.data.chunks) {
      giveBackChunks(event.data.chunks);
    }
    const job = sent.find((candidate) => candidate.number === event.data.job);
    if (job) {
      job.receive(event.data);
    }
  };
  started.onerror = (event) => {
    event.preventDefault();
    // An earlier worker's last words: its jobs went elsewhere already.
    if (started === worker) {
      workerFailed(event.message || "the worker stopped");
    }
  };
  worker = started;
}

// A failed worker is ended and a new one started; the job it ran ends with
// the reason, and those behind it go back to the queue, to be read again,
// since their bytes went with the old worker.
function workerFailed(reason) {
  worker.terminate();
  startWorker();
  const job = sent.shift();
  for (const behind of sent.splice(0).reverse()) {
    forgetBytes(behind);
    waiting.unshift(behind);
  }
  if (job) {
    forgetBytes(job);
    job.fail(reason);
  }
  runJobs();
}

function addJob(job) {
  job.number = nextJobNumber++;
  job.bytes = null;
  job.read = job.file ? "unread" : "ready";
  job.heldBytes = 0;
  waiting.push(job);
  runJobs();
}

// ---- Reading ahead. The browser reads a chosen file fastest whole, two at
// a time, and away from the converter: while its worker converts one file,
// the next ones are read, as long as the files held stay within a budget (a
// larger file is held alone). They go into chunks of one size that come
// back to be filled again, since buffers left to the garbage collector pile
// up far past the budget before it comes by; the chunks of the largest file
// so far stay for the next ones.

const filesAtTheReader = 2;
const readAheadBudget = 16 << 20;
// A larger file goes to the worker as it is: the converter reads it at
// positions, only its header and one track at a time.
const wholeFileLimit = 128 << 20;
const chunkSize = 4 << 20;
const spareChunks = [];
let readsRunning = 0;
let heldBytes = 0;

function takeChunks(size) {
  const chunks = [];
  for (let left = size; left > 0; left -= chunkSize) {
    chunks.push(spareChunks.pop() || new ArrayBuffer(chunkSize));
  }
  return chunks;
}

function giveBackChunks(chunks) {
  for (const chunk of chunks) {
    if (chunk && chunk.byteLength === chunkSize && spareChunks.length < wholeFileLimit / chunkSize) {
      spareChunks.push(chunk);
    }
  }
}

// The reader: a worker of its own, since the page's thread, busy with the
// list, would hold its reads back. Its whole script, made into a Worker
// below: it reads each file it is sent into the chunks that come with it
// and sends the chunks back, with ok telling whether they hold the file.
function readerScript() {
  // A stream that only its pending read refers to may be collected, and
  // that read then never ends.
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
}

const readerUrl = URL.createObjectURL(
  new Blob([`"use strict";(${readerScript})();`], { type: "text/javascript" }),
);
let fileReader = null;
const readsAtWork = new Map();
let nextReadNumber = 1;

function startFileReader() {
  const started = new Worker(readerUrl, { name: "reader" });
  started.onmessage = (event) => {
    const settle = readsAtWork.get(event.data.id);
    readsAtWork.delete(event.data.id);
    settle(event.data);
  };
  // Its reads end unread, and those files go to the converter's worker as
  // they are. An earlier reader's last words change nothing.
  started.onerror = (event) => {
    event.preventDefault();
    if (started !== fileReader) {
      return;
    }
    started.terminate();
    for (const settle of readsAtWork.values()) {
      settle({ ok: false, chunks: [] });
    }
    readsAtWork.clear();
    startFileReader();
  };
  fileReader = started;
}

// Reads the job's file; then the job is ready, with its bytes or, where
// they could not be read, with its File: the converter's worker reads it
// then, and the converter says what it found.
function startReading(job) {
  const size = job.file.size;
  job.read = "reading";
  job.heldBytes = size;
  heldBytes += size;
  readsRunning += 1;
  const chunks = takeChunks(size);
  const id = nextReadNumber++;
  readsAtWork.set(id, ({ ok, chunks: back }) => {
    readsRunning -= 1;
    if (ok) {
      job.bytes = { chunks: back, chunkSize };
    } else {
      giveBackChunks(back);
    }
    job.read = "ready";
    runJobs();
  });
  fileReader.postMessage({ id, file: job.file, chunks, chunkSize }, chunks);
}

function forgetBytes(job) {
  if (job.bytes) {
    giveBackChunks(job.bytes.chunks);
  }
  job.bytes = null;
  heldBytes -= job.heldBytes;
  job.heldBytes = 0;
  if (job.file) {
    job.read = "unread";
  }
}

// The files in the queue's order, two at the reader at a time: the browser
// reads two at once faster than one after the other.
function readAhead() {
  for (const job of waiting) {
    if (readsRunning >= filesAtTheReader) {
      return;
    }
    if (job.read !== "unread") {
      continue;
    }
    const size = job.file.size;
    if (size > wholeFileLimit) {
      job.read = "ready";
      continue;
    }
    // In order, so that no later file takes the room of an earlier one.
    if (heldBytes > 0 && heldBytes + size > readAheadBudget) {
      return;
    }
    startReading(job);
  }
}

function runJobs() {
  readAhead();
  while (sent.length < sentAtOnce && waiting.length > 0 && waiting[0].read === "ready") {
    const job = waiting.shift();
    sent.push(job);
    job.finish = () => {
      const index = sent.indexOf(job);
      if (index >= 0) {
        sent.splice(index, 1);
        forgetBytes(job);
        runJobs();
      }
    };
    job.receive = (message) => {
      if (message.type === "failed") {
        workerFailed(message.reason);
      } else {
        job.handle(message);
      }
    };
    // The bytes go with the job; the worker gives their chunks back.
    const bytes = job.bytes;
    job.bytes = null;
    job.start(worker, bytes);
  }
  updateButtons();
}

function announce(text) {
  $("announcer").textContent = text;
}

function downloadLink(blob, name, text) {
  const link = document.createElement("a");
  link.className = "button";
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = text;
  return link;
}

function saveBlob(blob, name) {
  const link = downloadLink(blob, name, name);
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
}

function sizeText(bytes) {
  if (bytes >= 1 << 30) {
    return (bytes / (1 << 30)).toFixed(2) + "\u00a0GB";
  }
  if (bytes >= 1 << 20) {
    return (bytes / (1 << 20)).toFixed(1) + "\u00a0MB";
  }
  return Math.max(1, Math.round(bytes / 1024)) + "\u00a0KB";
}

// ---- XA files to WAV. Choosing files runs the converter over each of them,
// for its lines and its tracks; a track's WAV file is made again, by the same
// converter, when it is played or downloaded, and the ZIP streams them all:
// no WAV file is kept but those the user asked for, so that a game's whole
// audio folder never sits in memory at once.

// Every file in the list, in order: its File, path, element and tracks.
const results = [];

function lastPart(path) {
  return path.slice(path.lastIndexOf("/") + 1);
}

// The tree's order of xa2wav -r: each folder's entries sorted by name.
function comparePaths(a, b) {
  const x = a.path.split("/");
  const y = b.path.split("/");
  for (let i = 0; i < Math.min(x.length, y.length); ++i) {
    if (x[i] !== y[i]) {
      return x[i] < y[i] ? -1 : 1;
    }
  }
  return x.length - y.length;
}

const isXaName = (name) => /\.xa$/i.test(name);

// Files chosen one by one are converted whatever their names; a folder's
// files only where their names end in .XA, as xa2wav -r takes them.
function convertFiles(chosen) {
  for (const item of chosen) {
    const old = results.findIndex((result) => result.path === item.path);
    if (old >= 0) {
      removeResult(results[old]);
    }
    addJob(listingJob(item.file, item.path));
  }
  updateButtons();
}

function removeResult(result) {
  results.splice(results.indexOf(result), 1);
  result.element.remove();
  for (const track of result.tracks) {
    if (track.url) {
      URL.revokeObjectURL(track.url);
    }
  }
}

// The file goes as the bytes read ahead, or else as the File itself.
function convertMessage(job, bytes, path, request) {
  return {
    type: "convert",
    job: job.number,
    chunks: bytes ? bytes.chunks : null,
    chunkSize: bytes ? bytes.chunkSize : 0,
    size: job.file.size,
    file: bytes ? null : job.file,
    path,
    ...request,
  };
}

// A job of the worker as a promise: start posts its message, handlers take
// what the worker sends on the way, by type, and the message of type last
// ends it, with its value, or with an Error where it names a problem.
function promisedJob({ file, start, last, value }, handlers) {
  return new Promise((resolve, reject) => {
    const job = {
      file,
      start: (worker, bytes) => start(worker, bytes, job),
      handle(message) {
        if (message.type === last) {
          job.finish();
          if (message.problem) {
            reject(new Error(message.problem));
          } else {
            resolve(value(message));
          }
        } else if (handlers[message.type]) {
          handlers[message.type](message);
        }
      },
      fail(reason) {
        job.finish();
        reject(new Error(reason));
      },
    };
    addJob(job);
  });
}

// One job of the converter over a result's file; it comes to the
// converter's exit status.
function converterJob(result, request, handlers) {
  return promisedJob(
    {
      file: result.file,
      start(worker, bytes, job) {
        worker.postMessage(convertMessage(job, bytes, result.path, request), bytes ? bytes.chunks : []);
      },
      last: "converted",
      value: (message) => message.status,
    },
    handlers,
  );
}

// A job of the worker's ZIP writer: "zip-begin" starts a ZIP, to which each
// streaming conversion adds its WAV files, and "zip-end" writes its end.
function zipJob(type, handlers) {
  return promisedJob(
    {
      start(worker, bytes, job) {
        worker.postMessage({ type, job: job.number });
      },
      last: "zip-done",
      value: () => undefined,
    },
    handlers,
  );
}

function listingJob(file, path) {
  const result = { file, path, tracks: [], element: document.createElement("li") };
  result.element.className = "file waiting";
  const lines = document.createElement("pre");
  lines.className = "lines";
  lines.textContent = path + "\n";
  const tracks = document.createElement("ul");
  tracks.className = "tracks";
  tracks.setAttribute("aria-label", "WAV files of " + path);
  result.element.append(lines, tracks);
  $("results").append(result.element);
  results.push(result);
  let text = "";
  const job = {
    file,
    start(worker, bytes) {
      lines.textContent = "";
      worker.postMessage(convertMessage(job, bytes, path, {}), bytes ? bytes.chunks : []);
    },
    handle(message) {
      if (message.type === "text") {
        text += message.text;
        lines.textContent = text;
      } else if (message.type === "wav" && message.committed) {
        addTrack(result, tracks, message.name, message.size);
      } else if (message.type === "converted") {
        result.element.classList.remove("waiting");
        result.element.classList.toggle("has-problem", message.status !== 0);
        job.finish();
        announceList();
      }
    },
    fail(reason) {
      result.element.classList.remove("waiting");
      result.element.classList.add("has-problem");
      if (text === "") {
        lines.textContent = path + "\n";
      }
      const line = document.createElement("span");
      line.className = "page-line";
      line.textContent = "  The page could not finish this file (" + reason + ").\n";
      lines.append(line);
      job.finish();
      announceList();
    },
  };
  return job;
}

// The track's WAV file as a Blob, made by converting its file again the first time.
async function trackBlob(result, track) {
  if (!track.blob) {
    let made = null;
    await converterJob(result, { wanted: track.name }, {
      wav(message) {
        if (message.name === track.name && message.blob) {
          made = message.blob;
        }
      },
    });
    if (!made) {
      throw new Error(`${lastPart(track.name)} was not made again: has ${result.path} changed?`);
    }
    track.blob = made;
    track.url = URL.createObjectURL(made);
  }
  return track.blob;
}

function addTrack(result, list, name, size) {
  const track = { name, size, blob: null, url: null };
  result.tracks.push(track);
  const item = document.createElement("li");
  item.className = "track";
  item.dataset.name = name;
  const label = document.createElement("span");
  label.className = "track-name";
  label.textContent = lastPart(name) + " · " + sizeText(size);
  const play = document.createElement("button");
  play.type = "button";
  play.className = "play";
  play.textContent = "Play";
  play.setAttribute("aria-label", "Play " + lastPart(name));
  const download = document.createElement("button");
  download.type = "button";
  download.className = "download secondary";
  download.textContent = "Download";
  download.setAttribute("aria-label", "Download " + lastPart(name));
  const problem = (error) => {
    label.textContent = `${lastPart(name)}: ${error.message}`;
    announce(label.textContent);
  };
  play.addEventListener("click", async () => {
    play.disabled = true;
    try {
      await trackBlob(result, track);
      const player = document.createElement("audio");
      player.controls = true;
      player.src = track.url;
      player.setAttribute("aria-label", "Player of " + lastPart(name));
      play.replaceWith(player);
      player.focus();
      await player.play().catch(() => {});
    } catch (error) {
      play.disabled = false;
      problem(error);
    }
  });
  download.addEventListener("click", async () => {
    download.disabled = true;
    try {
      saveBlob(await trackBlob(result, track), lastPart(name));
    } catch (error) {
      problem(error);
    }
    download.disabled = false;
  });
  item.append(label, play, download);
  list.append(item);
}

function updateButtons() {
  const busy = results.some((r) => r.element.classList.contains("waiting"));
  const trackCount = results.reduce((sum, result) => sum + result.tracks.length, 0);
  $("download-all").disabled = busy || zipping || trackCount === 0;
  $("clear-results").disabled = busy || zipping || results.length === 0;
}

// Once the last chosen file is converted, the list's summary is read out.
function announceList() {
  if (results.length === 0 || results.some((r) => r.element.classList.contains("waiting"))) {
    return;
  }
  const trackCount = results.reduce((sum, result) => sum + result.tracks.length, 0);
  const problems = results.filter((r) => r.element.classList.contains("has-problem")).length;
  announce(
    `Converted ${results.length} file${results.length === 1 ? "" : "s"}: ` +
      `${trackCount} WAV file${trackCount === 1 ? "" : "s"}` +
      (problems ? `, ${problems} with a problem.` : "."),
  );
}

// The files of a dropped folder, found through its entries.
function readEntries(reader) {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}
function entryFile(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}
async function filesOfEntry(entry, found) {
  if (entry.isFile) {
    found.push({ file: await entryFile(entry), path: entry.fullPath.replace(/^\//, "") });
    return;
  }
  const reader = entry.createReader();
  for (;;) {
    const batch = await readEntries(reader);
    if (batch.length === 0) {
      return;
    }
    for (const child of batch) {
      if (child.isDirectory || isXaName(child.name)) {
        await filesOfEntry(child, found);
      }
    }
  }
}

async function droppedFiles(dataTransfer) {
  const chosen = [];
  const folders = [];
  for (const item of dataTransfer.items) {
    if (item.kind !== "file") {
      continue;
    }
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) {
      folders.push(entry);
    } else {
      const file = item.getAsFile();
      if (file) {
        chosen.push({ file, path: file.name });
      }
    }
  }
  for (const folder of folders) {
    const found = [];
    await filesOfEntry(folder, found);
    chosen.push(...found.sort(comparePaths));
  }
  return chosen;
}

$("choose-files").addEventListener("click", () => $("xa-files").click());
$("choose-folder").addEventListener("click", () => $("xa-folder").click());
$("xa-files").addEventListener("change", (event) => {
  convertFiles([...event.target.files].map((file) => ({ file, path: file.name })));
  event.target.value = "";
});
$("xa-folder").addEventListener("change", (event) => {
  const found = [...event.target.files]
    .filter((file) => isXaName(file.name))
    .map((file) => ({ file, path: file.webkitRelativePath || file.name }));
  convertFiles(found.sort(comparePaths));
  event.target.value = "";
});

// A file dropped anywhere must not replace the page.
for (const type of ["dragover", "drop"]) {
  window.addEventListener(type, (event) => event.preventDefault());
}
const dropZone = $("drop-zone");
dropZone.addEventListener("dragenter", () => dropZone.classList.add("dragging"));
dropZone.addEventListener("dragleave", () => dropZone.classList.remove("dragging"));
dropZone.addEventListener("drop", async (event) => {
  dropZone.classList.remove("dragging");
  convertFiles(await droppedFiles(event.dataTransfer));
});

$("clear-results").addEventListener("click", () => {
  for (const result of [...results]) {
    removeResult(result);
  }
  $("zip-status").textContent = "";
  announce("The list is empty.");
  updateButtons();
});

// ---- The ZIP of every WAV file, the tree kept, made piece by piece as the
// converter writes them: into the file the user names where the browser lets
// the page write one, or else into a Blob of pieces.

let zipping = false;
const zipName = "sondrel-wav.zip";
// fflate writes no ZIP64 records: a ZIP stays under 4 GiB.
const zipLimit = 2 ** 32 - (64 << 20);

async function zipTarget() {
  if (typeof window.showSaveFilePicker === "function") {
    try {
      const handle = await window.showSaveFilePicker({
        suggestedName: zipName,
        types: [{ description: "ZIP file", accept: { "application/zip": [".zip"] } }],
      });
      return { writable: await handle.createWritable() };
    } catch (error) {
      if (error.name === "AbortError") {
        return null;
      }
    }
  }
  return { parts: [] };
}

async function downloadAll() {
  const total = results.reduce((sum, r) => sum + r.tracks.reduce((s, t) => s + t.size, 0), 0);
  const trackCount = results.reduce((sum, result) => sum + result.tracks.length, 0);
  const status = $("zip-status");
  if (total > zipLimit) {
    status.textContent =
      `The WAV files take ${sizeText(total)}, more than one ZIP file holds (4 GB): ` +
      "convert the folder in parts, or download the files one by one.";
    announce(status.textContent);
    return;
  }
  const target = await zipTarget();
  if (!target) {
    return;
  }
  zipping = true;
  updateButtons();
  let written = 0;
  let writes = Promise.resolve();
  // The worker makes the ZIP as the converter writes each WAV file, at the
  // converter's own pace; the page only puts its bytes away.
  const zipBytes = {
    "zip-bytes"(message) {
      const chunk = message.bytes;
      written += chunk.length;
      if (target.writable) {
        writes = writes.then(() => target.writable.write(chunk));
      } else {
        target.parts.push(new Blob([chunk]));
      }
    },
  };
  try {
    await zipJob("zip-begin", zipBytes);
    // One file queued behind the one being zipped, so that the worker goes
    // straight on, and no more, so that the page's writes keep pace.
    const files = results.filter((r) => r.tracks.length > 0);
    const zipFile = (result) => {
      const job = converterJob(result, { streaming: true }, zipBytes);
      job.catch(() => {});
      return job;
    };
    let next = files.length > 0 ? zipFile(files[0]) : null;
    for (let i = 0; i < files.length; ++i) {
      const current = next;
      next = i + 1 < files.length ? zipFile(files[i + 1]) : null;
      await current;
      await writes;
      const percent = Math.min(99, Math.floor((100 * written) / Math.max(total, 1)));
      status.textContent = `Making ${zipName}: ${percent}%`;
    }
    await zipJob("zip-end", zipBytes);
    await writes;
    const summary = `${zipName}: ${trackCount} WAV file${trackCount === 1 ? "" : "s"}, ${sizeText(written)}`;
    if (target.writable) {
      await target.writable.close();
      status.textContent = `Saved ${summary}.`;
    } else {
      const blob = new Blob(target.parts, { type: "application/zip" });
      status.textContent = "";
      status.append(`Made ${summary}. `, downloadLink(blob, zipName, "Save the ZIP again"));
      saveBlob(blob, zipName);
    }
    announce(status.textContent);
  } catch (error) {
    if (target.writable) {
      await target.writable.abort().catch(() => {});
    }
    status.textContent = `${zipName} could not be made: ${error.message || error}`;
    announce(status.textContent);
  }
  zipping = false;
  updateButtons();
}

$("download-all").addEventListener("click", downloadAll);

// ---- WAV files to XA.

// A name for the XA file: the one given, or the first WAV file's; ".XA" added
// where it does not end so, for the game and the converter look for it.
function xaName(track0) {
  let name = $("xa-name").value.trim().replace(/[\\/]/g, "_");
  if (name === "") {
    name = track0.name.replace(/\.wav$/i, "");
  }
  return /\.xa$/i.test(name) ? name : name + ".XA";
}

$("encode-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const result = $("encode-result");
  const track0 = $("wav-track0").files[0];
  const track1 = $("wav-track1").files[0];
  if (!track0) {
    result.innerHTML = "";
    const line = document.createElement("p");
    line.className = "problem";
    line.textContent = "Choose a sound file for track 0 first.";
    result.append(line);
    $("wav-track0").focus();
    return;
  }
  const output = xaName(track0);
  const inputs = [track0, track1 || null];
  const progress = $("encode-progress");
  const button = $("encode");
  button.disabled = true;
  progress.hidden = false;
  progress.removeAttribute("value");
  result.textContent = `Encoding ${output}…`;
  const notices = [];
  let pool = null;
  let encoder = null;
  const done = (element) => {
    pool?.stop();
    progress.hidden = true;
    button.disabled = false;
    result.textContent = "";
    for (const notice of notices) {
      const line = document.createElement("p");
      line.textContent = notice;
      result.append(line);
    }
    result.append(element);
    announce(element.textContent);
  };
  const problem = (text) => {
    const line = document.createElement("p");
    line.className = "problem";
    line.textContent = text;
    return line;
  };
  const job = {
    start(worker) {
      encoder = worker;
      worker.postMessage({
        type: "encode",
        job: job.number,
        output,
        inputs,
        like: $("xa-template").files[0] || null,
        quality: Number($("quality").value),
      });
    },
    async handle(message) {
      switch (message.type) {
        case "encode-pool":
          // The job runs: a failing worker of the pool fails it as its own.
          pool = startEncoderPool(encoderWorkerCount(message.workers), workerFailed);
          encoder.postMessage({ type: "encode-ports", job: job.number, ports: pool.ports }, pool.ports);
          break;
        case "encode-decode": {
          const { tracks, problem, notices: decodedNotices } = await decodeForEncoder(message, inputs);
          notices.push(...decodedNotices);
          const buffers = (tracks || []).flatMap((track) => track.channels.map((channel) => channel.buffer));
          encoder.postMessage({ type: "encode-decoded", job: job.number, tracks, problem }, buffers);
          break;
        }
        case "progress":
          progress.value = message.percent;
          result.textContent = `Encoding ${output}: ${message.percent}%${message.left ? ", " + message.left : ""}`;
          break;
        case "notice":
          notices.push(message.line);
          break;
        case "encoded": {
          const blob = new Blob([message.bytes], { type: "application/octet-stream" });
          const line = document.createElement("p");
          const link = downloadLink(blob, output, "Download " + output);
          line.append(`${output} is ready (${sizeText(blob.size)}). `, link);
          done(line);
          link.focus();
          job.finish();
          break;
        }
        case "encode-failed":
          done(problem(message.line));
          job.finish();
          break;
      }
    },
    fail(reason) {
      done(problem(`The page could not finish ${output} (${reason}).`));
      job.finish();
    },
  };
  addJob(job);
});

startWorker();
startFileReader();
