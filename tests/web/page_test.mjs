// sondrel.html in real Chromium, driven by playwright-core, opened from disk
// (a file:// address) and served by a small HTTP server of this suite on
// 127.0.0.1: what a user does with it, compared byte for byte with the native
// programs. Any request to another address fails the case.
//
//   node --test tests/web/page_test.mjs   (after the native and web builds)
import assert from "node:assert/strict";
import { closeSync, copyFileSync, mkdirSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { basename, dirname, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";

import {
  endToEndCases,
  freshFolder,
  nativeConversion,
  nativeEncoding,
  nativeTreeConversion,
  pagePath,
  samplesFolder,
  toneWav,
  webBuild,
  writeFile,
  xaFile,
} from "./fixtures.mjs";

const webPackages = createRequire(resolve(dirname(pagePath), "../../web/package.json"));
const { chromium } = webPackages("playwright-core");
const { unzipSync } = webPackages("fflate");

const chromiumPath = process.env.SONDREL_CHROMIUM || "/usr/bin/chromium";
let browser;
let server;
let served = [];
let work;
let cases;

before(async () => {
  work = freshFolder("page");
  cases = endToEndCases(work);
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required"],
  });
  const page = readFileSync(pagePath);
  server = createServer((request, response) => {
    served.push(request.url);
    if (request.url === "/sondrel.html") {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

const ways = [
  { name: "from disk", address: () => pathToFileURL(pagePath).href },
  { name: "served on 127.0.0.1", address: () => `http://127.0.0.1:${server.address().port}/sondrel.html` },
];

// A fresh page at the address; every request that is not the page itself,
// nor a blob: or data: address of its own, is refused and fails the case.
async function openPage(way, { initScript, initArgument, viewport } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: viewport || { width: 900, height: 900 } });
  const address = way.address();
  const foreign = [];
  const allowed = (url) => url === address || url.startsWith("blob:") || url.startsWith("data:");
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (allowed(url)) {
      route.continue();
    } else {
      foreign.push(url);
      route.abort();
    }
  });
  if (initScript) {
    await context.addInitScript(initScript, initArgument);
  }
  const page = await context.newPage();
  const errors = [];
  page.on("request", (request) => {
    if (!allowed(request.url())) {
      foreign.push(request.url());
    }
  });
  page.on("pageerror", (error) => errors.push(error.message));
  served = [];
  await page.goto(address);
  return {
    page,
    async close() {
      await context.close();
      assert.deepEqual(foreign, [], "the page asked for other addresses");
      assert.deepEqual(errors, [], "the page's script failed");
      if (address.startsWith("http:")) {
        assert.deepEqual(served, ["/sondrel.html"], "the page asked the server for more than itself");
      }
    },
  };
}

// Waits until the list holds count files, none of them still waiting.
async function settled(page, count) {
  await page.waitForFunction(
    (count) => document.querySelectorAll(".file").length === count && !document.querySelector(".file.waiting"),
    count,
    { timeout: 60000 },
  );
}

async function chooseFiles(page, paths) {
  const before = await page.locator(".file").count();
  await page.setInputFiles("#xa-files", paths);
  await settled(page, before + paths.length);
}

// What the list shows: for each file its lines, whether it is marked as
// having a problem, and its WAV files' names.
function listed(page) {
  return page.$$eval(".file", (files) =>
    files.map((file) => ({
      lines: file.querySelector(".lines").textContent,
      problem: file.classList.contains("has-problem"),
      tracks: [...file.querySelectorAll(".track")].map((track) => track.dataset.name.replace(/^.*\//, "")),
    })),
  );
}

// The bytes that a download link gives, through the browser's download.
async function download(page, locator) {
  const [saved] = await Promise.all([page.waitForEvent("download"), locator.click()]);
  return { name: saved.suggestedFilename(), bytes: readFileSync(await saved.path()) };
}

async function clearList(page) {
  await page.click("#clear-results");
  await page.waitForFunction(() => document.querySelectorAll(".file").length === 0);
}

// The file's lines, its problem mark and every WAV file, as the native xa2wav gives them.
async function expectNativeFile(page, index, file, shown) {
  const native = nativeConversion(file);
  assert.equal(shown.lines, native.lines, `${file}: the lines`);
  assert.equal(shown.problem, native.status !== 0, `${file}: the problem mark`);
  assert.deepEqual(shown.tracks, [...native.wavs.keys()], `${file}: the WAV files`);
  const links = page.locator(".file").nth(index).locator(".track button.download");
  for (let t = 0; t < shown.tracks.length; ++t) {
    const got = await download(page, links.nth(t));
    assert.equal(got.name, shown.tracks[t]);
    assert.ok(got.bytes.equals(native.wavs.get(shown.tracks[t])), `${file}: ${got.name} differs`);
  }
}

// A tree like a game's audio folder: the table's XA files under folders of
// two levels, and files of other names that a folder's conversion passes by.
function makeTree() {
  const root = join(work, "tree", "Audio");
  let n = 0;
  for (const c of cases) {
    for (const input of c.inputs) {
      const folder = ["Music", "Speech", "Speech/Missions", "Speech/Missions/Deep"][n % 4];
      copyFileSync(input, writeFile(join(root, folder, `${c.name}-${basename(input)}`), Buffer.alloc(0)));
      n += 1;
    }
  }
  writeFile(join(root, "Music", "notes.txt"), Buffer.from("not an XA file, and not named like one"));
  writeFile(join(root, "Readme.TXT"), Buffer.from("neither"));
  return { parent: join(work, "tree"), root, count: n };
}

for (const way of ways) {
  describe(`sondrel.html ${way.name}`, () => {
    test("every file of the converter's end-to-end table: the native lines and WAV bytes", async () => {
      const { page, close } = await openPage(way);
      for (const c of cases) {
        await chooseFiles(page, c.inputs);
        const shown = await listed(page);
        for (let i = 0; i < c.inputs.length; ++i) {
          await expectNativeFile(page, i, c.inputs[i], shown[i]);
        }
        await clearList(page);
      }
      await close();
    });

    test("two tracks: each with its player, which plays it for its whole duration", async () => {
      const { page, close } = await openPage(way);
      const chord = join(samplesFolder, "Chord.XA");
      await chooseFiles(page, [chord]);
      const [shown] = await listed(page);
      await expectNativeFile(page, 0, chord, shown);
      const native = nativeConversion(chord);
      // A track's player comes when its Play button is pressed.
      for (let t = 0; t < 2; ++t) {
        await page.locator(".track button.play").first().click();
      }
      const players = page.locator(".track audio");
      await page.waitForFunction(() => document.querySelectorAll(".track audio").length === 2);
      for (let t = 0; t < 2; ++t) {
        const wav = native.wavs.get(`Chord.XA#${t}.wav`);
        const seconds = wav.readUInt32LE(40) / 4 / wav.readUInt32LE(24);
        const played = await players.nth(t).evaluate(async (player) => {
          if (player.readyState < 1) {
            await new Promise((loaded) => player.addEventListener("loadedmetadata", loaded, { once: true }));
          }
          player.muted = true;
          player.playbackRate = 4;
          const ended = new Promise((end) => player.addEventListener("ended", end, { once: true }));
          await player.play();
          await ended;
          return { duration: player.duration, at: player.currentTime };
        });
        assert.ok(Math.abs(played.duration - seconds) < 0.01, `duration ${played.duration}, want ${seconds}`);
        assert.ok(Math.abs(played.at - seconds) < 0.01, `the player ended at ${played.at} s`);
      }
      await close();
    });

    test("a folder of many files: the tree's lines in order, and its ZIP unpacked", async () => {
      const tree = makeTree();
      const native = nativeTreeConversion(tree.parent, "Audio");
      // The ZIP both ways: into a Blob, and into the file a save picker gives.
      for (const picker of [false, true]) {
        const { page, close } = await openPage(way, { initScript: picker ? stubSavePicker : removeSavePicker });
        await page.setInputFiles("#xa-folder", tree.root);
        await settled(page, tree.count);
        const shown = await listed(page);
        assert.equal(shown.map((file) => file.lines).join(""), native.lines);
        const names = shown.flatMap((file) => file.tracks);
        assert.equal(names.length, native.wavs.size);
        let zip;
        if (picker) {
          await page.click("#download-all");
          await page.waitForFunction(() => window.savedZip && window.savedZip.closed, null, { timeout: 60000 });
          zip = Buffer.from(await page.evaluate(() => window.savedZip.base64()), "base64");
        } else {
          zip = (await download(page, page.locator("#download-all"))).bytes;
        }
        const unpacked = unzipSync(new Uint8Array(zip));
        assert.deepEqual(Object.keys(unpacked).sort(), [...native.wavs.keys()].map((name) => `Audio/${name}`).sort());
        for (const [name, bytes] of native.wavs) {
          assert.ok(Buffer.from(unpacked[`Audio/${name}`]).equals(bytes), `${name} in the ZIP differs`);
        }
        assert.match(await page.textContent("#announcer"), /Converted|sondrel-wav\.zip/);
        await close();
      }
    });

    test("files dropped on the page are converted", async () => {
      const { page, close } = await openPage(way);
      const tone = join(samplesFolder, "Tone.XA");
      const files = [{ name: "Tone.XA", bytes: [...readFileSync(tone)] }];
      const dataTransfer = await page.evaluateHandle((files) => {
        const transfer = new DataTransfer();
        for (const file of files) {
          transfer.items.add(new File([new Uint8Array(file.bytes)], file.name));
        }
        return transfer;
      }, files);
      await page.dispatchEvent("#drop-zone", "drop", { dataTransfer });
      await settled(page, 1);
      await expectNativeFile(page, 0, tone, (await listed(page))[0]);
      await close();
    });

    test("forged files that claim 2 GiB, and files that are no XA files: their lines, nothing else", async () => {
      const { page, close } = await openPage(way);
      const inputs = [
        writeFile(join(work, "hostile", "Huge.XA"), xaFile({ tracks: [[40, 0x7fffffff], [40, 0x7ffffff0]] }, Buffer.alloc(64))),
        writeFile(
          join(work, "hostile", "HugeAdpcm.XA"),
          xaFile({ compression: 1, blockSize: 2048, sampleRate: 44100, tracks: [[40, 0x7ffff800], [0, 0]] }, Buffer.alloc(64)),
        ),
        writeFile(join(work, "hostile", "Picture.png"), readFileSync(resolve(dirname(pagePath), "../../docs/sondrel-window.png"))),
        writeFile(join(work, "hostile", "notes.txt"), Buffer.from("Just some words.\n")),
        join(samplesFolder, "Tone.XA"),
      ];
      await chooseFiles(page, inputs);
      const shown = await listed(page);
      for (let i = 0; i < inputs.length; ++i) {
        await expectNativeFile(page, i, inputs[i], shown[i]);
      }
      assert.deepEqual(shown.slice(0, 4).map((file) => file.problem), [true, true, true, true]);
      await close();
    });

    test("files of every size: tracks across the page's 4 MiB read chunks, and one past 128 MiB read at positions", async () => {
      const { page, close } = await openPage(way);
      const mib = 1 << 20;
      // Bytes that differ everywhere, so that a chunk out of place shows.
      const noise = (count, seed) => {
        const bytes = Buffer.alloc(count);
        for (let i = 0, x = seed; i < count; ++i) {
          x = (Math.imul(x, 1103515245) + 12345) >>> 0;
          bytes[i] = x >>> 24;
        }
        return bytes;
      };
      const first = 5 * mib + 3;
      const second = 4 * mib + 11;
      const chunked = writeFile(
        join(work, "sizes", "Chunked.XA"),
        xaFile({ tracks: [[40, first], [40 + first, second]] }, noise(first + second, 1)),
      );
      const farTrack = 129 * mib;
      const far = join(work, "sizes", "Far.XA");
      writeFile(far, xaFile({ tracks: [[farTrack, mib + 5], [0, 0]] }));
      const descriptor = openSync(far, "r+");
      writeSync(descriptor, noise(mib + 5, 2), 0, mib + 5, farTrack);
      closeSync(descriptor);
      await chooseFiles(page, [chunked, far]);
      const shown = await listed(page);
      await expectNativeFile(page, 0, chunked, shown[0]);
      await expectNativeFile(page, 1, far, shown[1]);
      assert.equal(shown[1].tracks.length, 1);
      rmSync(far);
      await close();
    });

    test("the worker is started again after it fails, and the next file converts", async () => {
      const { page, close } = await openPage(way, {
        initScript: failFirstWorker,
        initArgument: { name: "converter", type: "convert" },
      });
      const tone = join(samplesFolder, "Tone.XA");
      const chord = join(samplesFolder, "Chord.XA");
      await chooseFiles(page, [chord, tone]);
      const shown = await listed(page);
      assert.ok(shown[0].problem);
      assert.match(shown[0].lines, /^Chord\.XA\n {2}The page could not finish this file \(.+\)\.\n$/);
      assert.deepEqual(shown[0].tracks, []);
      await expectNativeFile(page, 1, tone, shown[1]);
      assert.equal(await page.evaluate(() => window.workersMade), 2);
      await close();
    });

    test("a file reader that fails: its files go to the converter as they are, and a new reader reads the next", async () => {
      const { page, close } = await openPage(way, { initScript: failFirstWorker, initArgument: { name: "reader" } });
      const chord = join(samplesFolder, "Chord.XA");
      const tone = join(samplesFolder, "Tone.XA");
      await chooseFiles(page, [chord, tone]);
      await chooseFiles(page, [join(cases[0].inputs[0])]);
      const shown = await listed(page);
      await expectNativeFile(page, 0, chord, shown[0]);
      await expectNativeFile(page, 1, tone, shown[1]);
      await expectNativeFile(page, 2, cases[0].inputs[0], shown[2]);
      // Both files of the first choice were at the first reader.
      assert.deepEqual(await page.evaluate(() => [window.workersMade, window.messagesRefused]), [2, 2]);
      await close();
    });

    test("WAV files to XA: the native wav2xa's bytes for each quality, with its progress", async () => {
      const { page, close } = await openPage(way);
      // Longer than 5 seconds, so that the encoder shows its progress.
      const song = writeFile(join(work, "encode", "song.wav"), toneWav(8000, 8000 * 7, 2, 440, 660));
      const voice = writeFile(join(work, "encode", "voice.wav"), toneWav(8000, 8000 * 2, 1, 300, 300));
      const template = writeFile(join(work, "encode", "Game.XA"), xaFile({ sampleRate: 8000, compression: 1, blockSize: 256 }));
      const runs = [
        { quality: "0", args: ["--quality", "fast"], files: [song] },
        { quality: "1", args: ["--quality", "good"], files: [song, voice] },
        { quality: "1", args: ["--like", template, "--quality", "good"], files: [voice], like: template },
        { quality: "3", args: ["--pcm"], files: [song, voice] },
      ];
      for (const run of runs) {
        const native = nativeEncoding([...run.args, ...run.files]);
        assert.equal(native.status, 0, native.error);
        await page.setInputFiles("#wav-track0", run.files[0]);
        await page.setInputFiles("#wav-track1", run.files.slice(1));
        await page.setInputFiles("#xa-template", run.like ? [run.like] : []);
        await page.selectOption("#quality", run.quality);
        await page.fill("#xa-name", "Mine.XA");
        await page.evaluate(() => {
          window.widestProgress = 0;
          const bar = document.getElementById("encode-progress");
          window.progressWatch = new MutationObserver(() => {
            window.widestProgress = Math.max(window.widestProgress, Number(bar.getAttribute("value")));
          });
          window.progressWatch.observe(bar, { attributes: true, attributeFilter: ["value"] });
        });
        await page.click("#encode");
        const link = page.locator("#encode-result a[download]");
        await link.waitFor({ timeout: 60000 });
        const got = await download(page, link);
        assert.equal(got.name, "Mine.XA");
        assert.ok(got.bytes.equals(native.bytes), `${run.args.join(" ")}: not the native bytes`);
        const widest = await page.evaluate(() => (window.progressWatch.disconnect(), window.widestProgress));
        if (run.quality !== "3" && !run.like) {
          assert.ok(widest > 0, "no progress was shown");
        }
        // The way back: the page's own converter gives the native WAV files of it.
        const made = writeFile(join(work, "encode", `made-${runs.indexOf(run)}`, "Mine.XA"), got.bytes);
        await chooseFiles(page, [made]);
        await expectNativeFile(page, 0, made, (await listed(page))[0]);
        await clearList(page);
      }
      await close();
    });

    test("WAV files to XA: a refusal is wav2xa's own line", async () => {
      const { page, close } = await openPage(way);
      const a = writeFile(join(work, "refuse", "a.wav"), toneWav(22050, 1000, 2, 440, 440));
      // Below the rates that wav2xa resamples from.
      const b = writeFile(join(work, "refuse", "b.wav"), toneWav(500, 1000, 2, 440, 440));
      const native = nativeEncoding([a, b]);
      await page.setInputFiles("#wav-track0", a);
      await page.setInputFiles("#wav-track1", b);
      await page.click("#encode");
      const problem = page.locator("#encode-result .problem");
      await problem.waitFor();
      assert.equal(await problem.textContent(), native.error.trim().split(dirname(a) + "/").join(""));
      assert.equal(await page.textContent("#announcer"), await problem.textContent());
      await close();
    });
  });
}

describe("sondrel.html for people", () => {
  test("a phone's width: one column, large targets, every control named; the screenshot", async () => {
    const { page, close } = await openPage(ways[0], { viewport: { width: 390, height: 844 } });
    await chooseFiles(page, [join(samplesFolder, "Chord.XA"), join(samplesFolder, "Tone.XA")]);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} pixels wider than the phone`);
    const small = await page.$$eval("button, a.button, select", (controls) =>
      controls
        .filter((control) => control.offsetParent !== null)
        .filter((control) => control.getBoundingClientRect().height < 44)
        .map((control) => control.textContent.trim()),
    );
    assert.deepEqual(small, [], "controls smaller than a fingertip");
    const unnamed = await page.$$eval("button, a, input, select, audio", (controls) =>
      controls
        .filter((control) => !control.hidden)
        .filter(
          (control) =>
            !(control.textContent.trim() || control.getAttribute("aria-label") || (control.labels && control.labels.length)),
        )
        .map((control) => control.outerHTML.slice(0, 80)),
    );
    assert.deepEqual(unnamed, [], "controls without a name");
    // The keyboard reaches the choices first, in the order they are read.
    const order = [];
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press("Tab");
      order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.textContent.trim()));
    }
    assert.deepEqual(order, ["choose-files", "choose-folder", "download-all", "clear-results"]);
    mkdirSync(join(webBuild, "screenshots"), { recursive: true });
    await page.screenshot({ path: join(webBuild, "screenshots", "sondrel-web-phone.png"), fullPage: true });
    await close();

    // The README's picture: the page as a desktop browser first shows it.
    const wide = await openPage(ways[0], { viewport: { width: 860, height: 1040 } });
    await chooseFiles(wide.page, [join(samplesFolder, "Chord.XA"), join(samplesFolder, "Tone.XA")]);
    await wide.page.locator(".track button.play").first().click();
    await wide.page.locator(".track audio").evaluate(async (player) => {
      player.muted = true;
      if (player.readyState < 1) {
        await new Promise((loaded) => player.addEventListener("loadedmetadata", loaded, { once: true }));
      }
      player.pause();
      player.muted = false;
      player.currentTime = 1.2;
      player.blur();
    });
    await wide.page.screenshot({ path: join(webBuild, "screenshots", "sondrel-web.png") });
    await wide.close();
  });
});

// Init scripts, run in the page before its own script.

// No save picker: the ZIP goes into a Blob and a download.
function removeSavePicker() {
  delete window.showSaveFilePicker;
}

// A save picker whose file keeps what is written to it, for the suite to read.
function stubSavePicker() {
  const chunks = [];
  window.savedZip = {
    closed: false,
    base64() {
      let text = "";
      for (const chunk of chunks) {
        for (let i = 0; i < chunk.length; i += 0x8000) {
          text += String.fromCharCode(...chunk.subarray(i, i + 0x8000));
        }
      }
      return btoa(text);
    },
  };
  window.showSaveFilePicker = async () => ({
    createWritable: async () => ({
      write: async (chunk) => chunks.push(new Uint8Array(chunk)),
      close: async () => {
        window.savedZip.closed = true;
      },
      abort: async () => {},
    }),
  });
}

// The first worker of the page's that has the name stops at its first
// message (of the type, where one is given), as a worker that runs out of
// memory does; the workers after it work.
function failFirstWorker({ name, type }) {
  const RealWorker = window.Worker;
  window.workersMade = 0;
  window.messagesRefused = 0;
  window.Worker = class extends RealWorker {
    constructor(...args) {
      super(...args);
      if (args[1]?.name !== name) {
        return;
      }
      window.workersMade += 1;
      if (window.workersMade === 1) {
        const post = this.postMessage.bind(this);
        this.postMessage = (message, transfer) => {
          if (type && message.type !== type) {
            post(message, transfer);
            return;
          }
          window.messagesRefused += 1;
          this.terminate();
          setTimeout(() => this.dispatchEvent(new ErrorEvent("error", { message: "out of memory" })), 0);
        };
      }
    }
  };
}
