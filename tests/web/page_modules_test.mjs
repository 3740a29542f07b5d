// The page's modules in Node.js, without a browser: the job queue and its
// worker's life over stand-in workers, the reader's budget and chunks, the
// protocol both sides import, and the linker that bundles the modules.
//
//   node --test tests/web/page_modules_test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { runInNewContext } from "node:vm";
import { describe, test } from "node:test";

import { freshFolder, top } from "./fixtures.mjs";

const pageFolder = resolve(top, "web/page");
const { createJobQueue } = await import(join(pageFolder, "job_queue.js"));
const { createFileReader, chunkSize, readAheadBudget, wholeFileLimit } = await import(
  join(pageFolder, "file_reader.js")
);
const { convertMessage, encodeReplies, protocol } = await import(join(pageFolder, "protocol.js"));
const { linkModules } = await import(resolve(top, "web/link_modules.mjs"));
const { soundFileRate } = await import(join(pageFolder, "sound_rate.js"));

const mib = 1 << 20;
const settle = () => new Promise((done) => setImmediate(done));

// A worker that keeps what it is sent; the case answers for it.
function standInWorker(made) {
  const worker = {
    posted: [],
    terminated: false,
    postMessage(message, transfer = []) {
      worker.posted.push({ message, transfer });
    },
    terminate() {
      worker.terminated = true;
    },
    answer(data) {
      worker.onmessage({ data });
    },
    fail(message) {
      worker.onerror({ message, preventDefault() {} });
    },
  };
  made.push(worker);
  return worker;
}

// A queue over stand-in workers: the converter's and the reader's, each made
// again after a failure.
function queueUnderTest() {
  const converters = [];
  const readers = [];
  const reader = createFileReader(() => standInWorker(readers));
  const queue = createJobQueue({ startWorker: () => standInWorker(converters), reader });
  const converter = () => converters.at(-1);
  const readerWorker = () => readers.at(-1);
  // A conversion of file, as the list asks for it; its outcome, once ended.
  const convert = (file, path = "A.XA") => {
    const job = queue.promisedJob({
      file,
      start(worker, bytes, self) {
        const { message, transfer } = convertMessage(self.number, file, bytes, path, {});
        worker.postMessage(message, transfer);
      },
      last: protocol.converted,
      value: (message) => message.status,
    });
    const outcome = { ended: false };
    job.then(
      (status) => Object.assign(outcome, { ended: true, status }),
      (error) => Object.assign(outcome, { ended: true, error: error.message }),
    );
    return outcome;
  };
  // A job of no file, as the ZIP's are; it ends with zipDone.
  const fileless = () => {
    const outcome = { ended: false };
    queue
      .promisedJob({
        start: (worker, bytes, self) => worker.postMessage({ type: protocol.zipBegin, job: self.number }),
        last: protocol.zipDone,
        value: (message) => message.status,
      })
      .then((status) => Object.assign(outcome, { ended: true, status }));
    return outcome;
  };
  // The reader's worker reads every file it was sent: its chunks come back.
  const readAll = async (ok = true) => {
    for (const { message } of readerWorker().posted.splice(0)) {
      readerWorker().answer({ id: message.id, ok, chunks: message.chunks });
    }
    await settle();
  };
  // The converter's worker ends the job it was sent, its chunks given back.
  const converted = async (message, status = 0) => {
    converter().answer({ type: protocol.converted, job: message.job, status, chunks: message.chunks });
    await settle();
  };
  return { queue, reader, converter, converters, readerWorker, readers, convert, fileless, readAll, converted };
}

const file = (size) => ({ size });
const sentJobs = (worker) => worker.posted.map(({ message }) => message.job);

describe("the job queue", () => {
  test("jobs go in order, two at the worker at once, the next as one ends", async () => {
    const q = queueUnderTest();
    const outcomes = [q.fileless(), q.fileless(), q.fileless()];
    assert.deepEqual(sentJobs(q.converter()), [1, 2], "the worker keeps one waiting, no more");
    q.converter().answer({ type: protocol.zipDone, job: 1, status: 3 });
    await settle();
    assert.deepEqual(outcomes[0], { ended: true, status: 3 });
    assert.deepEqual(sentJobs(q.converter()), [1, 2, 3]);
    // A message of a job that has ended, or of none, reaches nobody.
    q.converter().answer({ type: protocol.zipDone, job: 1, status: 9 });
    q.converter().answer({ type: protocol.zipDone, job: 77, status: 9 });
    await settle();
    assert.equal(outcomes[1].ended, false);
    assert.deepEqual(outcomes[0], { ended: true, status: 3 });
  });

  test("a job's messages on the way go to its handlers; its last one ends it with a value or the problem it names", async () => {
    const q = queueUnderTest();
    const seen = [];
    const job = (value) =>
      q.queue.promisedJob(
        {
          start: (worker, bytes, self) => worker.postMessage({ type: protocol.zipBegin, job: self.number }),
          last: protocol.zipDone,
          value: () => value,
        },
        { [protocol.zipBytes]: (message) => seen.push(message.bytes) },
      );
    const good = job("made");
    const bad = job("not this");
    q.converter().answer({ type: protocol.zipBytes, job: 1, bytes: "piece" });
    q.converter().answer({ type: protocol.text, job: 1, text: "no handler: passed by" });
    q.converter().answer({ type: protocol.zipDone, job: 1, problem: "" });
    q.converter().answer({ type: protocol.zipDone, job: 2, problem: "the disk is full" });
    assert.equal(await good, "made");
    await assert.rejects(bad, { message: "the disk is full" });
    assert.deepEqual(seen, ["piece"]);
  });

  // The two ways a worker fails: the browser's error event, and the worker's
  // own word that it cannot go on.
  const failures = [
    { name: "an error event", fail: (worker) => worker.fail("out of memory") },
    {
      name: "the worker's failed message",
      fail: (worker) =>
        worker.answer({ type: protocol.failed, job: worker.posted[0].message.job, reason: "out of memory" }),
    },
  ];
  for (const failure of failures) {
    test(`a worker that fails (${failure.name}): its job ends with the reason, the one behind is read again for a new worker`, async () => {
      const q = queueUnderTest();
      const first = q.convert(file(5 * mib), "A.XA");
      const behind = q.convert(file(3 * mib), "B.XA");
      await q.readAll();
      const old = q.converter();
      assert.deepEqual(sentJobs(old), [1, 2]);
      failure.fail(old);
      await settle();
      assert.ok(old.terminated);
      assert.equal(q.converters.length, 2, "a new worker");
      assert.deepEqual(first, { ended: true, error: "out of memory" });
      assert.equal(behind.ended, false);
      // Its bytes went with the old worker: it is read again before it goes.
      assert.deepEqual(q.converter().posted, []);
      assert.deepEqual(q.readerWorker().posted.map(({ message }) => message.file.size), [3 * mib]);
      await q.readAll();
      const [{ message, transfer }] = q.converter().posted;
      assert.equal(message.path, "B.XA");
      assert.equal(message.chunks.length, 1);
      assert.deepEqual(transfer, message.chunks);
      // The old worker's last words change nothing.
      old.fail("its echo");
      await settle();
      assert.equal(q.converters.length, 2);
      await q.converted(message);
      assert.deepEqual(behind, { ended: true, status: 0 });
    });
  }
});

describe("reading ahead", () => {
  // The files chosen, in order: which the reader is sent at once, and which
  // go to the converter as they are.
  const plans = [
    { name: "two small files at a time", sizes: [1, 1, 1].map((n) => n * mib), read: [0, 1], asTheyAre: [] },
    { name: "no more than the budget held", sizes: [10 * mib, 10 * mib], read: [0], asTheyAre: [] },
    { name: "a file past the budget, held alone", sizes: [20 * mib, 1], read: [0], asTheyAre: [] },
    { name: "a file past the limit is not read", sizes: [wholeFileLimit + 1, 1], read: [1], asTheyAre: [0] },
    { name: "the limit itself is read", sizes: [wholeFileLimit], read: [0], asTheyAre: [] },
  ];
  for (const plan of plans) {
    test(plan.name, async () => {
      const q = queueUnderTest();
      const files = plan.sizes.map(file);
      files.forEach((f) => q.convert(f));
      await settle();
      const read = q.readerWorker().posted.map(({ message }) => files.indexOf(message.file));
      assert.deepEqual(read, plan.read);
      const sentAsTheyAre = q
        .converter()
        .posted.filter(({ message }) => message.file)
        .map(({ message }) => files.indexOf(message.file));
      assert.deepEqual(sentAsTheyAre, plan.asTheyAre);
      for (const { message } of q.readerWorker().posted) {
        assert.equal(message.chunks.length, Math.ceil(message.file.size / chunkSize));
      }
    });
  }

  test("a file that waits for room is read once the one before it has gone through the converter", async () => {
    const q = queueUnderTest();
    const files = [file(readAheadBudget - mib), file(2 * mib)];
    files.forEach((f) => q.convert(f));
    await q.readAll();
    assert.deepEqual(q.readerWorker().posted, [], "both files would pass the budget");
    await q.converted(q.converter().posted[0].message);
    assert.deepEqual(q.readerWorker().posted.map(({ message }) => message.file), [files[1]]);
  });

  test("the chunks come back from the converter and are filled again, never more than the limit's worth kept", async () => {
    const q = queueUnderTest();
    q.convert(file(9 * mib));
    await settle();
    const firstChunks = [...q.readerWorker().posted[0].message.chunks];
    await q.readAll();
    await q.converted(q.converter().posted[0].message);
    q.convert(file(9 * mib));
    await settle();
    const again = q.readerWorker().posted[0].message.chunks;
    assert.deepEqual(new Set(again), new Set(firstChunks), "the same buffers, not new ones");
    // Buffers of another size, or more than a whole file's worth, are let go.
    q.reader.giveBack([new ArrayBuffer(10), ...Array.from({ length: 40 }, () => new ArrayBuffer(chunkSize))]);
    assert.equal(q.reader.spareChunks(), wholeFileLimit / chunkSize);
  });

  test("a file that cannot be read goes to the converter as it is, which says what it found", async () => {
    const q = queueUnderTest();
    const f = file(mib);
    q.convert(f);
    await q.readAll(false);
    const [{ message, transfer }] = q.converter().posted;
    assert.equal(message.file, f);
    assert.equal(message.chunks, null);
    assert.deepEqual(transfer, []);
  });

  test("a reader that fails: its files go to the converter as they are, and a new reader reads the next", async () => {
    const q = queueUnderTest();
    const files = [file(mib), file(mib), file(mib)];
    files.forEach((f) => q.convert(f));
    await settle();
    const old = q.readerWorker();
    old.fail("out of memory");
    await settle();
    assert.ok(old.terminated);
    assert.deepEqual(q.converter().posted.map(({ message }) => message.file), [files[0], files[1]]);
    assert.deepEqual(q.readerWorker().posted.map(({ message }) => message.file), [files[2]]);
    // The old reader's late words change nothing.
    old.fail("its echo");
    assert.equal(q.readers.length, 2);
  });
});

describe("the protocol", () => {
  test("every message type is its own, and the replies an encoding awaits are among them", () => {
    const types = Object.values(protocol);
    assert.equal(new Set(types).size, types.length, "two messages share a type");
    for (const reply of encodeReplies) {
      assert.ok(types.includes(reply), reply);
    }
  });

  test("a conversion's message hands over the chunks read ahead, or else carries the File", () => {
    const chunks = [new ArrayBuffer(8), new ArrayBuffer(8)];
    const f = file(12);
    const read = convertMessage(4, f, { chunks, chunkSize: 8 }, "Music/A.XA", { wanted: "A.XA#0.wav" });
    assert.deepEqual(read, {
      message: {
        type: protocol.convert,
        job: 4,
        chunks,
        chunkSize: 8,
        size: 12,
        file: null,
        path: "Music/A.XA",
        wanted: "A.XA#0.wav",
      },
      transfer: chunks,
    });
    const unread = convertMessage(5, f, null, "A.XA", { streaming: true });
    assert.deepEqual(unread, {
      message: {
        type: protocol.convert,
        job: 5,
        chunks: null,
        chunkSize: 0,
        size: 12,
        file: f,
        path: "A.XA",
        streaming: true,
      },
      transfer: [],
    });
  });

  test("no script of the page spells a message's type but protocol.js", () => {
    for (const name of readdirSync(pageFolder).filter((name) => name.endsWith(".js") && name !== "protocol.js")) {
      const text = readFileSync(join(pageFolder, name), "utf8");
      const types = new Set(Object.values(protocol));
      for (const [spelled, type] of text.matchAll(/(?:type: |=== |case )"([\w-]+)"/g)) {
        assert.ok(!types.has(type), `${name}: ${spelled}`);
      }
    }
  });
});

describe("a sound file's own rate, for the browser to decode it at", () => {
  test("the files that ffmpeg and sox make, and bytes that only look like a header", () => {
    const folder = freshFolder("rates");
    // Half a second of a tone in the format and at the rate given.
    const made = (name, rate, ...codec) => {
      const path = join(folder, name);
      execFileSync("ffmpeg", ["-y", "-loglevel", "error", "-f", "lavfi", "-i", `sine=frequency=440:duration=0.5:sample_rate=${rate}`, ...codec, path]);
      return readFileSync(path);
    };
    const mp3 = made("a.mp3", 48000, "-c:a", "libmp3lame");
    const cases = [
      // MPEG-1, MPEG-2 and MPEG-2.5 layer III, after ffmpeg's ID3 tag.
      { name: "MP3 at 48 kHz", bytes: mp3, rate: 48000 },
      { name: "MP3 at 22.05 kHz", bytes: made("b.mp3", 22050, "-c:a", "libmp3lame"), rate: 22050 },
      { name: "MP3 at 8 kHz", bytes: made("c.mp3", 8000, "-c:a", "libmp3lame"), rate: 8000 },
      { name: "MP3 without a tag", bytes: made("d.mp3", 32000, "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0"), rate: 32000 },
      { name: "FLAC", bytes: made("e.flac", 96000, "-c:a", "flac"), rate: 96000 },
      { name: "Ogg Vorbis", bytes: made("f.ogg", 22050, "-c:a", "libvorbis"), rate: 22050 },
      // Opus decodes at 48 kHz whatever its input's rate.
      { name: "Ogg Opus", bytes: made("g.opus", 44100, "-c:a", "libopus"), rate: 48000 },
      { name: "Ogg FLAC", bytes: made("h.oga", 32000, "-c:a", "flac"), rate: 32000 },
      // What the page does not read: the browser decodes it at the XA file's rate.
      { name: "M4A", bytes: made("i.m4a", 44100, "-c:a", "aac"), rate: null },
      { name: "AAC in ADTS frames", bytes: made("j.aac", 44100, "-c:a", "aac", "-f", "adts"), rate: null },
      { name: "a frame's sync past other bytes", bytes: Buffer.concat([Buffer.from("RIFF"), mp3.subarray(10)]), rate: null },
      { name: "an MP3 file cut in its first header", bytes: mp3.subarray(0, mp3.indexOf(0xff, 10) + 2), rate: null },
      { name: "a FLAC file cut in its STREAMINFO", bytes: Buffer.from("fLaC\0\0\0\x22\0\x10"), rate: null },
      { name: "an Ogg page of another codec", bytes: Buffer.concat([Buffer.from("OggS"), Buffer.alloc(22), Buffer.from([1, 8]), Buffer.from("\x80theora")]), rate: null },
      { name: "nothing", bytes: Buffer.alloc(0), rate: null },
    ];
    for (const c of cases) {
      assert.equal(soundFileRate(new Uint8Array(c.bytes)), c.rate, c.name);
    }
    rmSync(folder, { recursive: true });
  });
});

describe("the page's module linker", () => {
  const link = (modules, entry = "main.js") => linkModules("/page", entry, (path) => {
    const name = path.replace(/^.*\//, "");
    if (!(name in modules)) {
      throw new Error(`${name}: no such module`);
    }
    return modules[name];
  });

  test("each module once, after those it imports, its own names kept inside it", () => {
    const script = link({
      "main.js": [
        'import { count as counted, bump } from "./counter.js";',
        'import { label } from "./label.js";',
        "bump();",
        "bump();",
        "result.push(label(counted()));",
      ].join("\n"),
      "label.js": [
        'import { count } from "./counter.js";',
        'const hidden = "n=";',
        "export function label(n) {",
        '  return hidden + n + "/" + count();',
        "}",
      ].join("\n"),
      "counter.js": [
        "let total = 0;",
        "const hidden = 1;",
        "export const bump = () => {",
        "  total += hidden;",
        "};",
        "export function count() {",
        "  return total;",
        "}",
      ].join("\n"),
    });
    const result = [];
    runInNewContext(script, { result });
    assert.deepEqual(result, ["n=2/2"], "one counter, shared by both importers");
    assert.equal(script.match(/let total/g).length, 1);
    assert.ok(script.indexOf("let total") < script.indexOf("const hidden = \"n=\""));
  });

  // What the linker does not read is refused by name, never bundled as is.
  const refused = [
    { name: "an exported let", text: "export let state = 0;\n", line: /export let state/ },
    { name: "a default export", text: "export default 1;\n", line: /export default/ },
    { name: "an import of a package", text: 'import { Zip } from "fflate";\n', line: /import \{ Zip \} from "fflate"/ },
    { name: "an import of everything", text: 'import * as all from "./main.js";\n', line: /import \* as all/ },
    { name: "a list of exports", text: "const a = 1;\nexport { a };\n", line: /export \{ a \}/ },
  ];
  for (const c of refused) {
    test(`refused: ${c.name}`, () => {
      assert.throws(() => link({ "main.js": c.text }), { message: new RegExp(`^main\\.js: .*${c.line.source}`) });
    });
  }

  test("refused: modules that import each other, named in their order", () => {
    assert.throws(
      () =>
        link({
          "main.js": 'import { b } from "./b.js";\n',
          "b.js": 'import { a } from "./a.js";\nexport const b = 1;\n',
          "a.js": 'import { b } from "./b.js";\nexport const a = 1;\n',
        }),
      { message: "main.js -> b.js -> a.js -> b.js: modules that import each other" },
    );
  });

  test("the page's own modules link into scripts that compile", () => {
    for (const entry of ["main.js", "worker.js", "reader_worker.js"]) {
      assert.doesNotThrow(() => new Function(linkModules(pageFolder, entry)), entry);
    }
  });
});
