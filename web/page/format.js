// What the page writes about files and their names: sizes as people read
// them, and paths in the order and the form that xa2wav gives them.

export function sizeText(bytes) {
  if (bytes >= 1 << 30) {
    return (bytes / (1 << 30)).toFixed(2) + "\u00a0GB";
  }
  if (bytes >= 1 << 20) {
    return (bytes / (1 << 20)).toFixed(1) + "\u00a0MB";
  }
  return Math.max(1, Math.round(bytes / 1024)) + "\u00a0KB";
}

// The tree's order of xa2wav -r: each folder's entries sorted by name.
export function comparePaths(a, b) {
  const x = a.path.split("/");
  const y = b.path.split("/");
  for (let i = 0; i < Math.min(x.length, y.length); ++i) {
    if (x[i] !== y[i]) {
      return x[i] < y[i] ? -1 : 1;
    }
  }
  return x.length - y.length;
}

export const isXaName = (name) => /\.xa$/i.test(name);

export const plural = (count, word) => `${count} ${word}${count === 1 ? "" : "s"}`;
