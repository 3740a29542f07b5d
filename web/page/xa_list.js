// XA files to WAV. Choosing files runs the converter over each of them, for
// its lines and its tracks; a track's WAV file is made again, by the same
// converter, when it is played or downloaded, and the ZIP streams them all:
// no WAV file is kept but those the user asked for, so that a game's whole
// audio folder never sits in memory at once.
import { plural, sizeText } from "./format.js";
import { $, announce, saveUrl } from "./page_dom.js";
import { convertMessage, protocol } from "./protocol.js";

// Every file in the list, in order: its File, path, state ("waiting",
// "converted", "problem"), element and tracks.
const results = [];
let queue = null;
let changed = () => {};

export function setUpXaList(jobQueue, onChange) {
  queue = jobQueue;
  changed = onChange;
}

export const listedFiles = () => results;

// The list in numbers, for its buttons and its summary.
export function listSummary() {
  return {
    files: results.length,
    busy: results.some((result) => result.state === "waiting"),
    tracks: results.reduce((sum, result) => sum + result.tracks.length, 0),
    bytes: results.reduce((sum, result) => sum + result.tracks.reduce((s, track) => s + track.size, 0), 0),
    problems: results.filter((result) => result.state === "problem").length,
  };
}

function showState(result, state) {
  result.state = state;
  result.element.classList.toggle("waiting", state === "waiting");
  result.element.classList.toggle("has-problem", state === "problem");
}

// A file chosen again replaces its line in the list.
export function convertFiles(chosen) {
  for (const item of chosen) {
    const old = results.find((result) => result.path === item.path);
    if (old) {
      removeResult(old);
    }
    queue.addJob(listingJob(item.file, item.path));
  }
  changed();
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

export function clearList() {
  for (const result of [...results]) {
    removeResult(result);
  }
  changed();
}

// One job of the converter over a result's file; it comes to the
// converter's exit status.
export function converterJob(result, request, handlers) {
  return queue.promisedJob(
    {
      file: result.file,
      start(worker, bytes, job) {
        const { message, transfer } = convertMessage(job.number, result.file, bytes, result.path, request);
        worker.postMessage(message, transfer);
      },
      last: protocol.converted,
      value: (message) => message.status,
    },
    handlers,
  );
}

function listingJob(file, path) {
  const result = { file, path, tracks: [], element: document.createElement("li") };
  result.element.className = "file";
  showState(result, "waiting");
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
      const { message, transfer } = convertMessage(job.number, file, bytes, path, {});
      worker.postMessage(message, transfer);
    },
    handle(message) {
      if (message.type === protocol.text) {
        text += message.text;
        lines.textContent = text;
      } else if (message.type === protocol.wav && message.committed) {
        addTrack(result, tracks, message.name, message.fileName, message.size);
      } else if (message.type === protocol.converted) {
        showState(result, message.status !== 0 ? "problem" : "converted");
        job.finish();
        announceList();
      }
    },
    fail(reason) {
      showState(result, "problem");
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
    await converterJob(
      result,
      { wanted: track.name },
      {
        [protocol.wav](message) {
          if (message.name === track.name && message.blob) {
            made = message.blob;
          }
        },
      },
    );
    if (!made) {
      throw new Error(`${track.fileName} was not made again: has ${result.path} changed?`);
    }
    track.blob = made;
    track.url = URL.createObjectURL(made);
  }
  return track.blob;
}

function button(className, text, label) {
  const made = document.createElement("button");
  made.type = "button";
  made.className = className;
  made.textContent = text;
  made.setAttribute("aria-label", label);
  return made;
}

// name is the WAV file's path, which the converter is asked for again;
// fileName its own name, which the page shows and saves.
function addTrack(result, list, name, fileName, size) {
  const track = { name, fileName, size, blob: null, url: null };
  result.tracks.push(track);
  const item = document.createElement("li");
  item.className = "track";
  item.dataset.name = name;
  const label = document.createElement("span");
  label.className = "track-name";
  label.textContent = fileName + " · " + sizeText(size);
  const play = button("play", "Play", "Play " + fileName);
  const download = button("download secondary", "Download", "Download " + fileName);
  const problem = (error) => {
    label.textContent = `${fileName}: ${error.message}`;
    announce(label.textContent);
  };
  play.addEventListener("click", async () => {
    play.disabled = true;
    try {
      await trackBlob(result, track);
      const player = document.createElement("audio");
      player.controls = true;
      player.src = track.url;
      player.setAttribute("aria-label", "Player of " + fileName);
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
      await trackBlob(result, track);
      saveUrl(track.url, fileName);
    } catch (error) {
      problem(error);
    }
    download.disabled = false;
  });
  item.append(label, play, download);
  list.append(item);
}

// Once the last chosen file is converted, the list's summary is read out.
function announceList() {
  const summary = listSummary();
  if (summary.files === 0 || summary.busy) {
    return;
  }
  announce(
    `Converted ${plural(summary.files, "file")}: ${plural(summary.tracks, "WAV file")}` +
      (summary.problems ? `, ${summary.problems} with a problem.` : "."),
  );
}
