// The XA files the user gives: chosen one by one, a chosen folder's, or
// dropped, files and folders alike. Files chosen one by one are converted
// whatever their names; a folder's files only where their names end in .XA,
// as xa2wav -r takes them, in its order.
import { comparePaths, isXaName } from "./format.js";
import { $ } from "./page_dom.js";

function readEntries(reader) {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}

function entryFile(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// The files of a dropped folder, found through its entries.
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

// Calls convert with each choice: a list of { file, path }.
export function setUpXaChoice(convert) {
  $("choose-files").addEventListener("click", () => $("xa-files").click());
  $("choose-folder").addEventListener("click", () => $("xa-folder").click());
  $("xa-files").addEventListener("change", (event) => {
    convert([...event.target.files].map((file) => ({ file, path: file.name })));
    event.target.value = "";
  });
  $("xa-folder").addEventListener("change", (event) => {
    const found = [...event.target.files]
      .filter((file) => isXaName(file.name))
      .map((file) => ({ file, path: file.webkitRelativePath || file.name }));
    convert(found.sort(comparePaths));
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
    convert(await droppedFiles(event.dataTransfer));
  });
}
