// The ZIP of every WAV file, the tree kept, made piece by piece as the
// converter writes them: into the file the user names where the browser lets
// the page write one, or else into a Blob of pieces.
import { plural, sizeText } from "./format.js";
import { $, announce, downloadLink, forgetLinks } from "./page_dom.js";
import { protocol } from "./protocol.js";
import { converterJob, listSummary, listedFiles } from "./xa_list.js";

const zipName = "sondrel-wav.zip";
// fflate writes no ZIP64 records: a ZIP stays under 4 GiB.
const zipLimit = 2 ** 32 - (64 << 20);
let zipping = false;
let queue = null;
let changed = () => {};

export const isZipping = () => zipping;

export function setUpZip(jobQueue, onChange) {
  queue = jobQueue;
  changed = onChange;
  $("download-all").addEventListener("click", downloadAll);
}

export function clearZipStatus() {
  forgetLinks($("zip-status"));
  $("zip-status").textContent = "";
}

// A job of the worker's ZIP writer: zipBegin starts a ZIP, to which each
// streaming conversion adds its WAV files, and zipEnd writes its end.
function zipJob(type, handlers) {
  return queue.promisedJob(
    {
      start(worker, bytes, job) {
        worker.postMessage({ type, job: job.number });
      },
      last: protocol.zipDone,
      value: () => undefined,
    },
    handlers,
  );
}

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
  const { bytes: total, tracks: trackCount } = listSummary();
  const status = $("zip-status");
  if (total > zipLimit) {
    forgetLinks(status);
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
  forgetLinks(status);
  status.textContent = `Making ${zipName}: 0%`;
  zipping = true;
  changed();
  let written = 0;
  let writes = Promise.resolve();
  // The worker makes the ZIP as the converter writes each WAV file, at the
  // converter's own pace; the page only puts its bytes away.
  const zipBytes = {
    [protocol.zipBytes](message) {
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
    await zipJob(protocol.zipBegin, zipBytes);
    // One file queued behind the one being zipped, so that the worker goes
    // straight on, and no more, so that the page's writes keep pace.
    const files = listedFiles().filter((result) => result.tracks.length > 0);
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
    await zipJob(protocol.zipEnd, zipBytes);
    await writes;
    const summary = `${zipName}: ${plural(trackCount, "WAV file")}, ${sizeText(written)}`;
    if (target.writable) {
      await target.writable.close();
      status.textContent = `Saved ${summary}.`;
    } else {
      const blob = new Blob(target.parts, { type: "application/zip" });
      status.textContent = "";
      const again = downloadLink(blob, zipName, "Save the ZIP again");
      status.append(`Made ${summary}. `, again);
      again.click();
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
  changed();
}
