// sondrel.html in real Chromium, driven by playwright-core, opened from disk
// (a file:// address) and served by a small HTTP server of this suite on
// 127.0.0.1: what a user does with it, compared byte for byte with the native
// programs. Any request to another address fails the case.
//
//   node --test tests/web/page_test.mjs   (after the native and web builds)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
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
  top,
  wavFile,
  webBuild,
  writeFile,
  xaFile,
} from "./fixtures.mjs";

const timeScale = Number(process.env.SONDREL_TEST_TIME_SCALE) || 1;
const webPackages = createRequire(resolve(top, "web/package.json"));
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

// Served, the page has an http: origin where from disk it has file:'s, and
// its workers, its downloads and the browser's decoder run there: the cases of
// those run both ways, the others (the same code whatever the address) from
// disk alone.
const ways = [
  { name: "from disk", address: () => pathToFileURL(pagePath).href, everyCase: true },
  { name: "served on 127.0.0.1", address: () => `http://127.0.0.1:${server.address().port}/sondrel.html`, everyCase: false },
];

// A fresh page at the address; every request that is not the page itself,
// nor a blob: or data: address of its own, is refused and fails the case.
async function openPage(way, { initScript, initArgument, viewport, bypassCSP = false } = {}) {
  const context = await browser.newContext({
    acceptDownloads: true,
    bypassCSP,
    viewport: viewport || { width: 900, height: 900 },
  });
  // Playwright's waits are 30 s by default: on a machine shared with other
  // steps they stretch as the other suites' time bounds do.
  context.setDefaultTimeout(30000 * timeScale);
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
    { timeout: 60000 * timeScale },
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

// Chromium drops, without a word, a download that a page starts when ten or
// so have started in the last second; a user's clicks never come that fast,
// the cases' do. So no more than downloadBurst start in any downloadSpan.
const downloadBurst = 8;
const downloadSpan = 1500;
const downloadStarts = [];

async function paceDownloads() {
  if (downloadStarts.length === downloadBurst) {
    const wait = downloadStarts.shift() + downloadSpan - Date.now();
    if (wait > 0) {
      await new Promise((done) => setTimeout(done, wait));
    }
  }
  downloadStarts.push(Date.now());
}

// The bytes that a download link gives, through the browser's download.
async function download(page, locator) {
  await paceDownloads();
  const [saved] = await Promise.all([page.waitForEvent("download"), locator.click()]);
  return { name: saved.suggestedFilename(), bytes: readFileSync(await saved.path()), url: saved.url() };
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
      const folder = ["Music", "Speech", "Speech/Missions", "Speech/Missions/Deep", "ru/Музыка"][n % 5];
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
    const fromDisk = way.everyCase ? test : (name) => test(name, { skip: "run from disk: the address changes nothing of it" });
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

    fromDisk("two tracks: each with its player, which plays it for its whole duration", async () => {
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
          await page.waitForFunction(() => window.savedZip && window.savedZip.closed, null, { timeout: 60000 * timeScale });
          zip = Buffer.from(await page.evaluate(() => window.savedZip.base64()), "base64");
        } else {
          zip = (await download(page, page.locator("#download-all"))).bytes;
        }
        const unpacked = unzipSync(new Uint8Array(zip));
        assert.deepEqual(Object.keys(unpacked).sort(), [...native.wavs.keys()].map((name) => `Audio/${name}`).sort());
        for (const [name, bytes] of native.wavs) {
          assert.ok(Buffer.from(unpacked[`Audio/${name}`]).equals(bytes), `${name} in the ZIP differs`);
        }
        // Info-ZIP's unzip, as Debian has it, gives the Unicode names too.
        const unzipped = freshFolder("unzip");
        writeFileSync(join(unzipped, "all.zip"), zip);
        execFileSync("unzip", ["-q", "all.zip", "-d", "out"], { cwd: unzipped });
        for (const [name, bytes] of native.wavs) {
          assert.ok(readFileSync(join(unzipped, "out", "Audio", name)).equals(bytes), `${name} as unzip gives it`);
        }
        rmSync(unzipped, { recursive: true });
        assert.match(await page.textContent("#announcer"), /Converted|sondrel-wav\.zip/);
        await close();
      }
    });

    fromDisk("what the page made is let go once it can no longer be saved: the list cleared, a new ZIP or XA file made", async () => {
      // Its own policy forbids the page to fetch, its blob: addresses too.
      const { page, close } = await openPage(way, { initScript: removeSavePicker, bypassCSP: true });
      const held = (url) => page.evaluate((url) => fetch(url).then(() => true, () => false), url);
      await chooseFiles(page, [join(samplesFolder, "Chord.XA")]);
      const track = await download(page, page.locator(".track button.download").first());
      const zips = [];
      for (let i = 0; i < 2; ++i) {
        zips.push(await download(page, page.locator("#download-all")));
      }
      assert.deepEqual([await held(track.url), await held(zips[0].url), await held(zips[1].url)], [true, false, true]);
      assert.equal(await page.getAttribute("#zip-status a[download]", "href"), zips[1].url, "the link to save it again");
      await clearList(page);
      assert.deepEqual([await held(track.url), await held(zips[1].url)], [false, false]);

      const song = writeFile(join(work, "let-go", "song.wav"), toneWav(8000, 8000, 2, 440, 660));
      const made = [];
      for (let i = 0; i < 2; ++i) {
        made.push(await encodeOnPage(page, { files: [song], quality: "3", name: `Made${i}.XA` }));
      }
      assert.deepEqual([await held(made[0].url), await held(made[1].url)], [false, true]);
      await close();
    });

    fromDisk("files dropped on the page are converted", async () => {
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

    fromDisk("forged files that claim 2 GiB, and files that are no XA files: their lines, nothing else", async () => {
      const { page, close } = await openPage(way);
      const inputs = [
        writeFile(join(work, "hostile", "Huge.XA"), xaFile({ tracks: [[40, 0x7fffffff], [40, 0x7ffffff0]] }, Buffer.alloc(64))),
        writeFile(
          join(work, "hostile", "HugeAdpcm.XA"),
          xaFile({ compression: 1, blockSize: 2048, sampleRate: 44100, tracks: [[40, 0x7ffff800], [0, 0]] }, Buffer.alloc(64)),
        ),
        writeFile(join(work, "hostile", "Picture.png"), readFileSync(resolve(top, "docs/sondrel-window.png"))),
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

    fromDisk("files of every size: tracks across the page's 4 MiB read chunks, and one past 128 MiB read at positions", async () => {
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

    fromDisk("the worker is started again after it fails, and the next file converts", async () => {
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

    fromDisk("a file reader that fails: its files go to the converter as they are, and a new reader reads the next", async () => {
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

    test("WAV files to XA on three workers: the native wav2xa's bytes for each quality, with its progress and time left", async () => {
      const { page, close } = await openPage(way, { initScript: countEncoderWorkers, initArgument: 3 });
      // Blocks enough that each worker gets several ranges.
      const song = writeFile(join(work, "encode", "song.wav"), toneWav(8000, 8000 * 7, 2, 440, 660));
      const voice = writeFile(join(work, "encode", "voice.wav"), toneWav(8000, 8000 * 2, 1, 300, 300));
      const template = writeFile(join(work, "encode", "Game.XA"), xaFile({ sampleRate: 8000, compression: 1, blockSize: 256 }));
      // The name typed, and the download's: ".XA" is added where it does not end so.
      const runs = [
        { quality: "0", args: ["--quality", "fast"], files: [song], typed: "Mine.XA", saved: "Mine.XA" },
        { quality: "1", args: ["--quality", "good"], files: [song, voice], typed: "Music", saved: "Music.XA" },
        { quality: "2", args: ["--like", template, "--quality", "best"], files: [voice, song], like: template, typed: "v.xa", saved: "v.xa" },
        { quality: "3", args: ["--pcm"], files: [song, voice], typed: "", saved: "song.XA" },
      ];
      for (const run of runs) {
        const native = nativeEncoding([...run.args, ...run.files]);
        assert.equal(native.status, 0, native.error);
        const workersBefore = await page.evaluate(() => window.encoderWorkers);
        const got = await encodeOnPage(page, { files: run.files, like: run.like, quality: run.quality, name: run.typed });
        assert.equal(got.name, run.saved);
        assert.ok(got.bytes.equals(native.bytes), `${run.args.join(" ")}: not the native bytes`);
        // wav2xa's lines without its name: with the template, each track's loudness.
        const lines = native.error.replaceAll("wav2xa: ", "").replaceAll(`${join(work, "encode")}/`, "").split("\n");
        assert.deepEqual(got.notices, lines.filter((line) => line !== ""));
        assert.equal(got.notices.length, run.like ? 2 : 0);
        const workersMade = (await page.evaluate(() => window.encoderWorkers)) - workersBefore;
        if (run.quality === "3") {
          assert.equal(workersMade, 0, "PCM tracks need no search");
        } else {
          assert.equal(workersMade, 3, "a worker per processor");
          assert.ok(got.widest > 0, "no progress was shown");
          // As wav2xa's progress line tells it, without the program's name.
          assert.ok(
            got.texts.some((text) => new RegExp(`^Encoding ${run.saved.replace(".", "\\.")}: \\d{1,2}%, \\d+:\\d\\d left$`).test(text)),
            `no time left among ${JSON.stringify(got.texts)}`,
          );
        }
        // The way back: the page's own converter gives the native WAV files of it.
        const made = writeFile(join(work, "encode", `made-${runs.indexOf(run)}`, got.name), got.bytes);
        await chooseFiles(page, [made]);
        await expectNativeFile(page, 0, made, (await listed(page))[0]);
        await clearList(page);
      }
      await close();
    });

    test("sound files that are no WAV files, decoded by the browser at their own rate, and WAV files of another rate: resampled as wav2xa resamples", async () => {
      const { page, close } = await openPage(way);
      const folder = join(work, "decoded");
      const tone = writeFile(join(folder, "tone44.wav"), toneWav(44100, 44100 * 2, 2, 440, 660));
      const voice = writeFile(join(folder, "voice.wav"), toneWav(22050, 22050 + 301, 1, 300, 300));
      const ogg = join(folder, "tone.ogg");
      const flac = join(folder, "tone.flac");
      const alaw = join(folder, "alaw.wav");
      execFileSync("sox", [tone, ogg]);
      execFileSync("sox", [tone, flac]);
      // A WAV file that wav2xa does not read and whose rate the page does not tell.
      execFileSync("sox", [tone, "-e", "a-law", alaw]);
      const template = writeFile(join(folder, "Game.XA"), xaFile({ sampleRate: 22050, compression: 1, blockSize: 512 }));
      const words = (text) => text.replaceAll("wav2xa: ", "").replaceAll(`${folder}/`, "").trim().split("\n");
      const runs = [
        // Decoded at its own rate, then resampled to the template's.
        {
          files: [ogg],
          like: template,
          rate: 22050,
          notes: [
            "tone.ogg: decoded by this browser at 44100 Hz",
            // Neither track of the template has sound: the other slot, #1, stands for #0.
            /^loudness: Game\.XA#1 not measured, tone\.ogg -\d+\.\d LUFS$/,
            "tone.ogg: resampled from 44100 Hz to 22050 Hz",
          ],
        },
        { files: [flac], rate: 44100, notes: ["tone.flac: decoded by this browser at 44100 Hz"] },
        // Track 0's WAV file sets the rate, and keeps wav2xa's bytes.
        {
          files: [voice, ogg],
          rate: 22050,
          notes: ["tone.ogg: decoded by this browser at 44100 Hz", "tone.ogg: resampled from 44100 Hz to 22050 Hz"],
          sameTrack0: [voice],
        },
        // A rate the page cannot tell: the browser decodes to the XA file's.
        { files: [alaw], like: template, rate: 22050, notes: ["alaw.wav: decoded by this browser at 22050 Hz", /^loudness: /] },
        // WAV files alone: wav2xa's very bytes and lines.
        { files: [voice, tone], rate: 22050, native: [voice, tone] },
        { files: [tone], like: template, rate: 22050, native: ["--like", template, tone] },
      ];
      for (const run of runs) {
        const got = await encodeOnPage(page, { files: run.files, like: run.like, quality: "1" });
        const label = run.files.map((file) => basename(file)).join(" ");
        assert.ok(got.bytes, `${label}: ${got.problem}`);
        assert.equal(got.bytes.readInt32LE(8), run.rate, "the XA file's rate");
        if (run.native) {
          const native = nativeEncoding(run.native);
          assert.equal(native.status, 0, native.error);
          assert.deepEqual(got.notices, words(native.error));
          assert.ok(got.bytes.equals(native.bytes), `${label}: not the native bytes`);
          continue;
        }
        assert.equal(got.notices.length, run.notes.length, JSON.stringify(got.notices));
        run.notes.forEach((note, i) => assert.match(got.notices[i], typeof note === "string" ? new RegExp(`^${note.replace(/[.#]/g, "\\$&")}$`) : note));
        const made = writeFile(join(folder, `made-${runs.indexOf(run)}`, "Mine.XA"), got.bytes);
        const wavs = nativeConversion(made).wavs;
        // The two seconds of the tone, at the XA file's rate, and the last block's padding.
        const decodedTrack = run.files.findIndex((file) => [tone, ogg, flac, alaw].includes(file));
        const wav = wavs.get(`Mine.XA#${decodedTrack}.wav`);
        const frames = wav.readUInt32LE(40) / 4;
        const padding = got.bytes.readInt32LE(36) - 7;
        assert.ok(frames > 2 * run.rate - 100 && frames < 2 * run.rate + padding + 100, `${frames} frames at ${run.rate} Hz`);
        assert.ok(toneLevel(wav, 440) > 0.5, "the tone did not come through");
        if (run.sameTrack0) {
          const native = nativeEncoding(run.sameTrack0);
          const size = native.bytes.readInt32LE(24);
          assert.ok(got.bytes.subarray(40, 40 + size).equals(native.bytes.subarray(40, 40 + size)), "track 0 is not wav2xa's");
        }
      }
      await close();
    });

    fromDisk("an MP3 file and a game's XA file, its loudness matched: what wav2xa --like --match-loudness makes of the browser's decoding", async () => {
      const { page, close } = await openPage(way);
      const folder = join(work, "loudness");
      const song48k = writeFile(join(folder, "song48k.wav"), toneWav(48000, 48000 * 3, 2, 440, 554, 20000));
      const mp3 = join(folder, "song.mp3");
      execFileSync("ffmpeg", ["-y", "-loglevel", "error", "-i", song48k, "-c:a", "libmp3lame", "-b:a", "128k", mp3]);
      const gameFrom = (name, amplitude, rightHz) => {
        const source = writeFile(join(folder, `${name}.wav`), toneWav(22050, 22050 * 4, 2, 300, rightHz, amplitude));
        return writeFile(join(folder, `${name}.XA`), nativeEncoding([source]).bytes);
      };
      const quiet = gameFrom("Game", 3000, 300);
      const loud = gameFrom("Loud", 30000, 300);
      // One channel silent and quiet: matched to the loud game, it clips.
      const lopsided = writeFile(join(folder, "lopsided.wav"), toneWav(44100, 44100 * 2, 2, 440, 0, 3000));
      // What this browser decodes of the MP3 file at its own rate, as a WAV
      // file of 32-bit floats under the MP3 file's name, for the native wav2xa.
      const decoded = await page.evaluate(async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (letter) => letter.charCodeAt(0));
        const audio = await new OfflineAudioContext(2, 1, 48000).decodeAudioData(bytes.buffer);
        const frames = new Float32Array(2 * audio.length);
        for (let c = 0; c < 2; ++c) {
          audio.getChannelData(c).forEach((sample, i) => {
            frames[2 * i + c] = sample;
          });
        }
        let text = "";
        const raw = new Uint8Array(frames.buffer);
        for (let i = 0; i < raw.length; i += 0x8000) {
          text += String.fromCharCode(...raw.subarray(i, i + 0x8000));
        }
        return btoa(text);
      }, readFileSync(mp3).toString("base64"));
      const browserWav = writeFile(join(folder, "browser", "song.mp3"), floatWav(Buffer.from(decoded, "base64"), 48000));
      const words = (text) =>
        text.replaceAll("wav2xa: ", "").replaceAll(`${folder}/browser/`, "").replaceAll(`${folder}/`, "").trim().split("\n");
      assert.ok(await page.isDisabled("#match-loudness"), "a choice without a template to match");
      const runs = [
        { files: [mp3], like: quiet, native: [browserWav], notes: ["song.mp3: decoded by this browser at 48000 Hz"] },
        { files: [lopsided], like: loud, native: [lopsided], notes: [], clips: true },
      ];
      for (const run of runs) {
        const native = nativeEncoding(["--like", run.like, "--match-loudness", ...run.native]);
        assert.equal(native.status, 0, native.error);
        const got = await encodeOnPage(page, { files: run.files, like: run.like, match: true, quality: "1" });
        assert.ok(got.bytes, got.problem);
        const lines = words(native.error);
        assert.deepEqual(got.notices, [...run.notes, ...lines]);
        assert.match(lines[0], /^loudness: \w+\.XA#0 -\d+\.\d LUFS, \w+\.\w+ -\d+\.\d LUFS$/);
        assert.match(lines.at(-1), /loudness matched, gain [-+]\d+\.\d dB/);
        assert.equal(/clipped/.test(lines.at(-1)), Boolean(run.clips), lines.at(-1));
        assert.ok(got.bytes.equals(native.bytes), `${basename(run.files[0])}: not wav2xa's bytes`);
      }
      // Told, not matched: the loudness line alone, and wav2xa's bytes without the gain.
      const told = await encodeOnPage(page, { files: [lopsided], like: loud, match: false, quality: "1" });
      const plain = nativeEncoding(["--like", loud, lopsided]);
      assert.deepEqual(told.notices, words(plain.error));
      assert.ok(told.bytes.equals(plain.bytes), "not wav2xa's bytes without the gain");
      await close();
    });

    fromDisk("WAV files to XA: what cannot be encoded gets a line for the page's user", async () => {
      const { page, close } = await openPage(way);
      const folder = join(work, "refuse");
      const a = writeFile(join(folder, "a.wav"), toneWav(22050, 1000, 2, 440, 440));
      const notes = writeFile(join(folder, "notes.wav"), Buffer.from("no RIFF here, and no sound either"));
      // A data chunk that claims more than the file holds, after a chunk that does too.
      const forged = Buffer.from(toneWav(22050, 1000, 2, 440, 440));
      forged.write("LIST", 36, "latin1");
      const cut = writeFile(join(folder, "cut.wav"), forged.subarray(0, 400));
      const notXa = writeFile(join(folder, "Game.XA"), Buffer.from("not the header of any XA file at all, no"));
      const cases = [
        { files: [notes], line: "notes.wav: neither a WAV file nor a sound file that this browser can decode" },
        { files: [a, notes], line: "notes.wav: neither a WAV file nor a sound file that this browser can decode" },
        { files: [a], like: notXa, line: "Game.XA: not a valid XA file, so its form cannot be taken" },
        // The encoder's own line, without its name.
        { files: [cut], line: nativeEncoding([cut]).error.trim().replace(`wav2xa: ${folder}/`, "") },
      ];
      for (const c of cases) {
        const got = await encodeOnPage(page, { files: c.files, like: c.like, quality: "1" });
        assert.equal(got.problem, c.line);
        assert.doesNotMatch(got.problem, /wav2xa|sox|--/);
        assert.equal(await page.textContent("#announcer"), got.problem);
      }
      await close();
    });

    fromDisk("two WAV files: wav2xa's lines of each in its order, those of the first before the second's refusal", async () => {
      const { page, close } = await openPage(way);
      const folder = join(work, "second");
      // Headers that wav2xa reads with a notice: a RIFF chunk that claims too
      // little, a block align that the channels and bits contradict.
      const shortRiff = Buffer.from(toneWav(22050, 2000, 2, 440, 440));
      shortRiff.writeUInt32LE(36, 4);
      const claims = writeFile(join(folder, "claims.wav"), shortRiff);
      const wrongAlign = Buffer.from(toneWav(22050, 2000, 2, 330, 330));
      wrongAlign.writeUInt16LE(6, 32);
      const align = writeFile(join(folder, "align.wav"), wrongAlign);
      const tone44 = writeFile(join(folder, "tone44.wav"), toneWav(44100, 4410, 2, 440, 660));
      const slow = writeFile(join(folder, "slow.wav"), toneWav(800, 800, 2, 100, 100));
      const template = writeFile(join(folder, "Game.XA"), xaFile({ sampleRate: 22050, compression: 1, blockSize: 512 }));
      const words = (text) =>
        text.replaceAll("wav2xa: ", "").replaceAll(`${folder}/`, "").replaceAll("wav2xa resamples", "the page resamples").trim().split("\n");
      const cases = [
        // The first file's notice, then the second's rate refused.
        { files: [claims, slow] },
        // Every rate is checked before any sound is changed: the refusal
        // alone, no line of the first's resampling or loudness.
        { files: [tone44, slow], like: template },
        // Made: each file's notice.
        { files: [claims, align] },
      ];
      for (const c of cases) {
        const native = nativeEncoding([...(c.like ? ["--like", c.like] : []), ...c.files]);
        const got = await encodeOnPage(page, { files: c.files, like: c.like, quality: "0" });
        const label = c.files.map((file) => basename(file)).join(" ");
        if (native.status === 0) {
          assert.ok(got.bytes, `${label}: ${got.problem}`);
          assert.deepEqual(got.notices, words(native.error), label);
        } else {
          assert.deepEqual([...got.notices, got.problem], words(native.error), label);
        }
      }
      await close();
    });

    fromDisk("a worker of the encoder that fails: the XA file's line says so, and the next one is made", async () => {
      const { page, close } = await openPage(way, {
        initScript: failFirstWorker,
        initArgument: { name: "encoder" },
      });
      const song = writeFile(join(work, "pool", "song.wav"), toneWav(8000, 8000 * 3, 2, 440, 660));
      const failed = await encodeOnPage(page, { files: [song], quality: "0" });
      assert.match(failed.problem, /^The page could not finish Mine\.XA \(.+\)\.$/);
      const got = await encodeOnPage(page, { files: [song], quality: "0" });
      assert.ok(got.bytes.equals(nativeEncoding(["--quality", "fast", song]).bytes));
      // The converter's worker is new too, and converts.
      const tone = join(samplesFolder, "Tone.XA");
      await chooseFiles(page, [tone]);
      await expectNativeFile(page, 0, tone, (await listed(page))[0]);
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

// Makes an XA file with the form: the files, the template, the quality; its
// download (name, bytes) or its problem line, the notices shown before it,
// the progress bar's widest value and the texts the result showed on the way.
async function encodeOnPage(page, { files, like, match = false, quality, name = "Mine.XA" }) {
  await page.setInputFiles("#wav-track0", files[0]);
  await page.setInputFiles("#wav-track1", files.slice(1));
  await page.setInputFiles("#xa-template", like ? [like] : []);
  if (like) {
    await page.setChecked("#match-loudness", match);
  }
  await page.selectOption("#quality", quality);
  await page.fill("#xa-name", name);
  await page.evaluate(() => {
    window.widestProgress = 0;
    window.resultTexts = [];
    const bar = document.getElementById("encode-progress");
    const result = document.getElementById("encode-result");
    window.progressWatch = new MutationObserver(() => {
      window.widestProgress = Math.max(window.widestProgress, Number(bar.getAttribute("value")));
      window.resultTexts.push(result.textContent);
    });
    window.progressWatch.observe(bar, { attributes: true, attributeFilter: ["value"] });
    window.progressWatch.observe(result, { childList: true, characterData: true, subtree: true });
  });
  await page.click("#encode");
  const ended = page.locator("#encode-result a[download], #encode-result .problem");
  await ended.first().waitFor({ timeout: 120000 * timeScale });
  const { widest, texts, notices } = await page.evaluate(() => {
    window.progressWatch.disconnect();
    const notices = [...document.querySelectorAll("#encode-result p:not(.problem)")]
      .filter((line) => !line.querySelector("a"))
      .map((line) => line.textContent);
    return { widest: window.widestProgress, texts: window.resultTexts, notices };
  });
  const problem = page.locator("#encode-result .problem");
  if ((await problem.count()) > 0) {
    return { problem: await problem.textContent(), notices };
  }
  return { ...(await download(page, page.locator("#encode-result a[download]"))), widest, texts, notices };
}

// A WAV file of 32-bit float stereo frames, interleaved, as the page's worker
// makes of what the browser decodes.
function floatWav(frames, rate) {
  return wavFile({ format: 3, channels: 2, rate, bits: 32 }, frames);
}

// How much of a 16-bit stereo WAV file's left channel is the tone of hz:
// its amplitude at hz against the channel's, 1 for a pure tone.
function toneLevel(wav, hz) {
  const rate = wav.readUInt32LE(24);
  const frames = wav.readUInt32LE(40) / 4;
  let re = 0;
  let im = 0;
  let power = 0;
  for (let i = 0; i < frames; ++i) {
    const x = wav.readInt16LE(44 + 4 * i);
    re += x * Math.cos((2 * Math.PI * hz * i) / rate);
    im += x * Math.sin((2 * Math.PI * hz * i) / rate);
    power += x * x;
  }
  return (2 * Math.hypot(re, im)) / frames / Math.sqrt((2 * power) / frames);
}

// Init scripts, run in the page before its own script.

// A device of count processors, whose encoder's workers are counted.
function countEncoderWorkers(count) {
  Object.defineProperty(Navigator.prototype, "hardwareConcurrency", { get: () => count });
  const RealWorker = window.Worker;
  window.encoderWorkers = 0;
  window.Worker = class extends RealWorker {
    constructor(...args) {
      super(...args);
      if (args[1]?.name === "encoder") {
        window.encoderWorkers += 1;
      }
    }
  };
}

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
