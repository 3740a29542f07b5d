// The few helpers that every part of the page uses on its document.

export const $ = (id) => document.getElementById(id);

// The line that a screen reader reads out.
export function announce(text) {
  $("announcer").textContent = text;
}

export function downloadLink(blob, name, text) {
  const link = document.createElement("a");
  link.className = "button";
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = text;
  return link;
}

export function saveBlob(blob, name) {
  const link = downloadLink(blob, name, name);
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
}
