// The page's entry: makes the workers from the scripts inside this very
// file, and sets the list, the ZIP and the encoder's form to work over one
// queue of the converter's jobs.
import { createFileReader } from "./file_reader.js";
import { createJobQueue } from "./job_queue.js";
import { $, announce } from "./page_dom.js";
import { workerNames } from "./protocol.js";
import { setUpEncodeForm } from "./encode_form.js";
import { setUpXaChoice } from "./xa_choice.js";
import { clearList, convertFiles, listSummary, setUpXaList } from "./xa_list.js";
import { clearZipStatus, isZipping, setUpZip } from "./zip.js";

function scriptUrl(id) {
  return URL.createObjectURL(new Blob([$(id).textContent], { type: "text/javascript" }));
}

function updateButtons() {
  const { busy, files, tracks } = listSummary();
  $("download-all").disabled = busy || isZipping() || tracks === 0;
  $("clear-results").disabled = busy || isZipping() || files === 0;
}

const workerUrl = scriptUrl("worker-source");
const readerUrl = scriptUrl("reader-source");
const reader = createFileReader(() => new Worker(readerUrl, { name: workerNames.reader }));
const queue = createJobQueue({
  startWorker: () => new Worker(workerUrl, { name: workerNames.converter }),
  reader,
  changed: updateButtons,
});

setUpXaList(queue, updateButtons);
setUpXaChoice(convertFiles);
setUpZip(queue, updateButtons);
setUpEncodeForm(queue, workerUrl);
$("clear-results").addEventListener("click", () => {
  clearList();
  clearZipStatus();
  announce("The list is empty.");
});
