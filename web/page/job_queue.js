// The worker bridge: owns the converter's worker, its life and its queue of
// jobs. The jobs not yet handed to the worker wait in order, read ahead by the
// reader; of those it has, the first is the one it runs and the next waits in
// its queue, so that it never waits for the page between two jobs. A failed
// worker is ended and a new one started.
//
// A job is a record: file (or none), start(worker, bytes) that posts its
// message, handle(message) for what the worker sends of it, fail(reason);
// the queue gives it number and finish(), which it calls once it has ended.
import { protocol } from "./protocol.js";

const sentAtOnce = 2;

// startWorker makes the converter's worker; reader is file_reader.js's;
// changed is called whenever jobs have moved.
export function createJobQueue({ startWorker, reader, changed = () => {} }) {
  const waiting = [];
  const sent = [];
  let nextJobNumber = 1;
  let worker = null;

  function start() {
    const started = startWorker();
    started.onmessage = (event) => {
      if (event.data.chunks) {
        reader.giveBack(event.data.chunks);
      }
      const job = sent.find((candidate) => candidate.number === event.data.job);
      if (!job) {
        return;
      }
      if (event.data.type === protocol.failed) {
        workerFailed(event.data.reason);
      } else {
        job.handle(event.data);
      }
    };
    started.onerror = (event) => {
      event.preventDefault();
      // An earlier worker's last words: its jobs went elsewhere already.
      if (started === worker) {
        workerFailed(event.message || "the worker stopped");
      }
    };
    worker = started;
  }

  // The job the worker ran ends with the reason, and those behind it go back
  // to the queue, to be read again, since their bytes went with the old worker.
  function workerFailed(reason) {
    worker.terminate();
    start();
    const job = sent.shift();
    for (const behind of sent.splice(0).reverse()) {
      forgetBytes(behind);
      waiting.unshift(behind);
    }
    if (job) {
      forgetBytes(job);
      job.fail(reason);
    }
    runJobs();
  }

  function forgetBytes(job) {
    reader.release(job.bytes, job.heldBytes);
    job.bytes = null;
    job.heldBytes = 0;
    if (job.file) {
      job.read = "unread";
    }
  }

  // The files in the queue's order, as many at the reader as it takes.
  function readAhead() {
    for (const job of waiting) {
      if (job.read !== "unread") {
        continue;
      }
      const plan = reader.plan(job.file.size);
      if (plan === "later") {
        return;
      }
      if (plan === "as it is") {
        job.read = "ready";
        continue;
      }
      job.read = "reading";
      job.heldBytes = job.file.size;
      reader.read(job.file).then((bytes) => {
        job.bytes = bytes;
        job.read = "ready";
        runJobs();
      });
    }
  }

  function finish(job) {
    const index = sent.indexOf(job);
    if (index >= 0) {
      sent.splice(index, 1);
      forgetBytes(job);
      runJobs();
    }
  }

  function runJobs() {
    readAhead();
    while (sent.length < sentAtOnce && waiting.length > 0 && waiting[0].read === "ready") {
      const job = waiting.shift();
      sent.push(job);
      // The bytes go with the job; the worker gives their chunks back.
      const bytes = job.bytes;
      job.bytes = null;
      job.start(worker, bytes);
    }
    changed();
  }

  function addJob(job) {
    job.number = nextJobNumber++;
    job.bytes = null;
    job.read = job.file ? "unread" : "ready";
    job.heldBytes = 0;
    job.finish = () => finish(job);
    waiting.push(job);
    runJobs();
  }

  // A job as a promise: start posts its message, handlers take what the
  // worker sends on the way, by type, and the message of type last ends it,
  // with its value, or with an Error where it names a problem.
  function promisedJob({ file, start: post, last, value }, handlers = {}) {
    return new Promise((resolve, reject) => {
      const job = {
        file,
        start: (to, bytes) => post(to, bytes, job),
        handle(message) {
          if (message.type === last) {
            job.finish();
            if (message.problem) {
              reject(new Error(message.problem));
            } else {
              resolve(value(message));
            }
          } else if (handlers[message.type]) {
            handlers[message.type](message);
          }
        },
        fail(reason) {
          job.finish();
          reject(new Error(reason));
        },
      };
      addJob(job);
    });
  }

  start();
  return { addJob, promisedJob, workerFailed };
}
