// The timing of web_bench.sh: one native xa2wav run over the batch (its WAV
// files written beside the inputs, as a user runs it), then one page run over
// the same folder chosen with "Choose a folder", alternating. The page's time
// runs from the choice to the last file's result (every file converted, its
// lines and tracks shown), then for "Download all as ZIP" into a file that
// only counts (every WAV file made again and zipped). Its memory is sampled from
// /proc every 20 ms in a page run of its own after each round: the renderer
// process that holds the page and its workers, and the browser process, which
// keeps the WAV files' Blobs.
//
//   node bench/web_bench.mjs RUNS BATCH_FOLDER XA2WAV SONDREL_HTML
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [runs, batch, xa2wav, page] = process.argv.slice(2).map((arg, i) => (i === 0 ? Number(arg) : resolve(arg)));
const { chromium } = createRequire(resolve("web/package.json"))("playwright-core");

const inputs = readdirSync(batch).filter((name) => /\.xa$/i.test(name));
const largest = Math.max(...inputs.map((name) => statSync(join(batch, name)).size));
const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function nativeRun() {
  const start = process.hrtime.bigint();
  execFileSync(xa2wav, [join(batch, "*.XA")], { stdio: "ignore" });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const wavBytes = readdirSync(batch)
    .filter((name) => name.endsWith(".wav"))
    .reduce((sum, name) => sum + statSync(join(batch, name)).size, 0);
  for (const name of readdirSync(batch).filter((name) => name.endsWith(".wav"))) {
    rmSync(join(batch, name));
  }
  return { ms, wavBytes };
}

// Resident memory of the browser's processes, by kind: the browser itself
// (the one with our profile folder and no --type), and its descendants.
function processMemory(profile) {
  const processes = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      processes.set(Number(pid), {
        parent: Number(/PPid:\s+(\d+)/.exec(status)[1]),
        rss: Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] || 0) * 1024,
        command: readFileSync(`/proc/${pid}/cmdline`, "utf8"),
      });
    } catch {
      // The process ended meanwhile.
    }
  }
  const kinds = { renderer: 0, browser: 0, other: 0 };
  const top = [...processes].find(
    ([, p]) => p.command.includes(`--user-data-dir=${profile}`) && !p.command.includes("--type="),
  );
  if (!top) {
    return kinds;
  }
  kinds.browser = top[1].rss;
  const family = new Set([top[0]]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, p] of processes) {
      if (!family.has(pid) && family.has(p.parent)) {
        family.add(pid);
        grown = true;
        kinds[p.command.includes("--type=renderer") ? "renderer" : "other"] += p.rss;
      }
    }
  }
  return kinds;
}

const profile = mkdtempSync(join(tmpdir(), "sondrel-web-bench-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox"],
});

// A save picker whose file only counts what is written to it.
function countingSavePicker() {
  window.zipBytes = { count: 0, closed: false };
  window.showSaveFilePicker = async () => ({
    createWritable: async () => ({
      write: async (chunk) => {
        window.zipBytes.count += chunk.byteLength;
      },
      close: async () => {
        window.zipBytes.closed = true;
      },
      abort: async () => {},
    }),
  });
}

// A run that samples the memory is not timed: the sampling takes a good
// part of one core from the browser.
async function pageRun({ sampled }) {
  const tab = await context.newPage();
  await tab.addInitScript(countingSavePicker);
  await tab.goto(pathToFileURL(page).href);
  // Time for the worker to start its module.
  await new Promise((settle) => setTimeout(settle, 1000));
  const idle = processMemory(profile);
  const peak = { ...idle };
  const sampler = setInterval(() => {
    if (!sampled) {
      return;
    }
    const now = processMemory(profile);
    for (const kind of Object.keys(peak)) {
      peak[kind] = Math.max(peak[kind], now[kind]);
    }
  }, 20);
  const start = process.hrtime.bigint();
  await tab.setInputFiles("#xa-folder", batch);
  await tab.waitForFunction(
    (count) => document.querySelectorAll(".file").length === count && !document.querySelector(".file.waiting"),
    inputs.length,
    { timeout: 600000, polling: 10 },
  );
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const listingPeak = { ...peak };
  // Then "Download all as ZIP", into a file that keeps nothing: every WAV
  // file made again and streamed through the ZIP writer.
  const zipStart = process.hrtime.bigint();
  await tab.click("#download-all");
  await tab.waitForFunction(() => window.zipBytes && window.zipBytes.closed, null, { timeout: 600000, polling: 10 });
  const zipMs = Number(process.hrtime.bigint() - zipStart) / 1e6;
  const zipBytes = await tab.evaluate(() => window.zipBytes.count);
  clearInterval(sampler);
  const tracks = await tab.$$eval(".track", (tracks) => tracks.length);
  await tab.close();
  return { ms, zipMs, zipBytes, idle, listingPeak, peak, tracks };
}

const native = [];
const web = [];
const sampledRuns = [];
for (let run = 0; run < runs; ++run) {
  // A different one goes first in each round.
  if (run % 2 === 0) {
    native.push(nativeRun());
    web.push(await pageRun({ sampled: false }));
  } else {
    web.push(await pageRun({ sampled: false }));
    native.push(nativeRun());
  }
  sampledRuns.push(await pageRun({ sampled: true }));
}
await context.close();
rmSync(profile, { recursive: true, force: true });

const nativeMs = median(native.map((r) => r.ms));
const webMs = median(web.map((r) => r.ms));
const growth = (kind, phase = "peak") => median(sampledRuns.map((r) => r[phase][kind] - r.idle[kind]));
const target = 2 * largest + (64 << 20);
console.log(`batch: ${inputs.length} XA files, ${mib(native[0].wavBytes)} MiB of WAV, largest input ${mib(largest)} MiB; ${web[0].tracks} tracks in the page`);
console.log(`load average after timing: ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
console.log();
console.log("| case | median ms |");
console.log("|---|---|");
console.log(`| native xa2wav 'batch/*.XA' | ${nativeMs.toFixed(1)} |`);
console.log(`| sondrel.html, "Choose a folder" to the last result | ${webMs.toFixed(1)} |`);
console.log(`| sondrel.html, then "Download all as ZIP" (${mib(web[0].zipBytes)} MiB) | ${median(web.map((r) => r.zipMs)).toFixed(1)} |`);
console.log();
const speed = nativeMs / webMs;
console.log(`page speed / native speed: ${speed.toFixed(2)} (target >= 0.5: ${speed >= 0.5 ? "holds" : "MISSED"})`);
console.log(`renderer (page and workers): idle ${mib(median(sampledRuns.map((r) => r.idle.renderer)))} MiB, in runs of their own`);
for (const [phase, label] of [["listingPeak", "converting the folder"], ["peak", "then the ZIP too"]]) {
  const renderer = growth("renderer", phase);
  console.log(
    `  ${label}: growth ${mib(renderer)} MiB ` +
      `(target < 2 x ${mib(largest)} + 64 = ${mib(target)} MiB: ${renderer < target ? "holds" : "MISSED"})`,
  );
}
console.log(`browser process (the Blobs' store): growth ${mib(growth("browser"))} MiB; other processes: ${mib(growth("other"))} MiB`);
