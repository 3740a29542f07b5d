// The timing of web_encode_bench.sh: for each processor count N, rounds of
// one native wav2xa run under taskset on processors 0 to N-1 (or from
// FIRST_PROCESSOR on), then one page
// run in a Chromium held to the same processors, whose page is told the
// device has N (so its encoder makes N workers). The page's time runs from
// the press of "Make the XA file" to its download link (reading the file,
// starting the workers, the search, the file put together); wav2xa's from its
// start to its end. Each page's XA file is checked against wav2xa's bytes.
//
//   node bench/web_encode_bench.mjs RUNS "COUNTS" QUALITY WORK_FOLDER WAV2XA SONDREL_HTML
import { execFileSync } from "node:child_process";
import { chmodSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [runsText, countsText, quality, work, wav2xaPath, pagePath] = process.argv.slice(2);
const runs = Number(runsText);
const counts = countsText.split(/\s+/).filter(Boolean).map(Number);
const wav2xa = resolve(wav2xaPath);
const page = resolve(pagePath);
const music = join(work, "music.wav");
const qualityValue = { fast: "0", good: "1", best: "2" }[quality];
const { chromium } = createRequire(resolve("web/package.json"))("playwright-core");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
// FIRST_PROCESSOR (default 0) moves the processors given, so that the bench
// can leave others' processors alone.
const firstProcessor = Number(process.env.FIRST_PROCESSOR || 0);
const processors = (count) => `${firstProcessor}-${firstProcessor + count - 1}`;

function nativeRun(count) {
  const output = join(work, "native.XA");
  const start = process.hrtime.bigint();
  execFileSync("taskset", ["-c", processors(count), wav2xa, "-q", "-f", "--quality", quality, "-o", output, music]);
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, bytes: readFileSync(output) };
}

// Chromium and every process it starts on the processors given.
function heldChromium(count) {
  const wrapper = join(work, `chromium-${count}.sh`);
  writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${processors(count)} /usr/bin/chromium "$@"\n`);
  chmodSync(wrapper, 0o755);
  return chromium.launch({ executablePath: wrapper, args: ["--no-sandbox"] });
}

async function pageRun(tab) {
  await tab.setInputFiles("#wav-track0", music);
  await tab.selectOption("#quality", qualityValue);
  await tab.fill("#xa-name", "Music.XA");
  const start = process.hrtime.bigint();
  await tab.click("#encode");
  const link = tab.locator("#encode-result a[download]");
  await link.waitFor({ timeout: 30 * 60 * 1000 });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const [saved] = await Promise.all([tab.waitForEvent("download"), link.click()]);
  return { ms, bytes: readFileSync(await saved.path()) };
}

console.log(`${runs} rounds per processor count; medians in seconds`);
console.log("processors | wav2xa | page | page's speed / wav2xa's");
for (const count of counts) {
  const browser = await heldChromium(count);
  const context = await browser.newContext({ acceptDownloads: true });
  await context.addInitScript((count) => {
    Object.defineProperty(Navigator.prototype, "hardwareConcurrency", { get: () => count });
  }, count);
  const tab = await context.newPage();
  await tab.goto(pathToFileURL(page).href);
  const nativeTimes = [];
  const pageTimes = [];
  for (let round = 0; round < runs; ++round) {
    const native = nativeRun(count);
    const made = await pageRun(tab);
    if (!made.bytes.equals(native.bytes)) {
      throw new Error(`${count} processors: the page's XA file is not wav2xa's`);
    }
    nativeTimes.push(native.ms);
    pageTimes.push(made.ms);
  }
  await browser.close();
  const nativeSeconds = median(nativeTimes) / 1000;
  const pageSeconds = median(pageTimes) / 1000;
  console.log(
    `${count} | ${nativeSeconds.toFixed(2)} | ${pageSeconds.toFixed(2)} | ${(nativeSeconds / pageSeconds).toFixed(2)}` +
      `   (rounds: wav2xa ${nativeTimes.map((ms) => (ms / 1000).toFixed(1)).join(" ")};` +
      ` page ${pageTimes.map((ms) => (ms / 1000).toFixed(1)).join(" ")})`,
  );
}
