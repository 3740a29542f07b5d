// The few helpers that every part of the page uses on its document.

export const $ = (id) => document.getElementById(id);

// The line that a screen reader reads out.
export function announce(text) {
  $("announcer").textContent = text;
}

// The link holds its blob, a whole ZIP or XA file, until forgetLinks is
// called on an element around it, before the element is emptied.
export function downloadLink(blob, name, text) {
  const link = document.createElement("a");
  link.className = "button";
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = text;
  return link;
}

export function forgetLinks(element) {
  for (const link of element.querySelectorAll('a[href^="blob:"]')) {
    URL.revokeObjectURL(link.href);
  }
}

// Saves what an address of the page's own holds, as a download link would.
export function saveUrl(url, name) {
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
}
