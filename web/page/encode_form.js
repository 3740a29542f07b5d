// WAV files to XA: the form, and the encoding job it hands the converter's
// worker, which asks the page for a pool of workers and for what the browser
// must decode on the way.
import { sizeText } from "./format.js";
import { $, announce, downloadLink, forgetLinks } from "./page_dom.js";
import { decodeForEncoder, encoderWorkerCount, startEncoderPool } from "./encoder_pool.js";
import { protocol } from "./protocol.js";

// A name for the XA file: the one given, or the first WAV file's; ".XA" added
// where it does not end so, for the game and the converter look for it.
function xaName(track0) {
  let name = $("xa-name").value.trim().replace(/[\\/]/g, "_");
  if (name === "") {
    name = track0.name.replace(/\.wav$/i, "");
  }
  return /\.xa$/i.test(name) ? name : name + ".XA";
}

function problemLine(text) {
  const line = document.createElement("p");
  line.className = "problem";
  line.textContent = text;
  return line;
}

// The encoding of the form's files, as a job of the queue; workerUrl is the
// converter's worker's script, which the pool's workers run too.
function encodingJob(queue, workerUrl, { output, inputs, like, quality, matchLoudness }) {
  const result = $("encode-result");
  const progress = $("encode-progress");
  const button = $("encode");
  button.disabled = true;
  progress.hidden = false;
  progress.removeAttribute("value");
  forgetLinks(result);
  result.textContent = `Encoding ${output}…`;
  const notices = [];
  let pool = null;
  let encoder = null;
  const done = (element) => {
    pool?.stop();
    progress.hidden = true;
    button.disabled = false;
    result.textContent = "";
    for (const notice of notices) {
      const line = document.createElement("p");
      line.textContent = notice;
      result.append(line);
    }
    result.append(element);
    announce(element.textContent);
  };
  const job = {
    start(worker) {
      encoder = worker;
      worker.postMessage({ type: protocol.encode, job: job.number, output, inputs, like, quality, matchLoudness });
    },
    async handle(message) {
      switch (message.type) {
        case protocol.encodePool:
          // The job runs: a failing worker of the pool fails it as its own.
          pool = startEncoderPool(workerUrl, encoderWorkerCount(message.workers), queue.workerFailed);
          encoder.postMessage({ type: protocol.encodePorts, job: job.number, ports: pool.ports }, pool.ports);
          break;
        case protocol.encodeDecode: {
          const { tracks, problem, notices: decodedNotices } = await decodeForEncoder(message, inputs);
          notices.push(...decodedNotices);
          const buffers = (tracks || []).flatMap((track) => track.channels.map((channel) => channel.buffer));
          encoder.postMessage({ type: protocol.encodeDecoded, job: job.number, tracks, problem }, buffers);
          break;
        }
        case protocol.progress:
          progress.value = message.percent;
          result.textContent = `Encoding ${output}: ${message.percent}%${message.left ? ", " + message.left : ""}`;
          break;
        case protocol.notice:
          notices.push(message.line);
          break;
        case protocol.encoded: {
          const blob = new Blob([message.bytes], { type: "application/octet-stream" });
          const line = document.createElement("p");
          const link = downloadLink(blob, output, "Download " + output);
          line.append(`${output} is ready (${sizeText(blob.size)}). `, link);
          done(line);
          link.focus();
          job.finish();
          break;
        }
        case protocol.encodeFailed:
          done(problemLine(message.line));
          job.finish();
          break;
      }
    },
    fail(reason) {
      done(problemLine(`The page could not finish ${output} (${reason}).`));
      job.finish();
    },
  };
  return job;
}

export function setUpEncodeForm(queue, workerUrl) {
  // The game's loudness is that of a template: without one there is none to match.
  const template = $("xa-template");
  const matchable = () => {
    $("match-loudness").disabled = template.files.length === 0;
  };
  template.addEventListener("change", matchable);
  matchable();
  $("encode-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const track0 = $("wav-track0").files[0];
    const track1 = $("wav-track1").files[0];
    if (!track0) {
      const result = $("encode-result");
      forgetLinks(result);
      result.innerHTML = "";
      result.append(problemLine("Choose a sound file for track 0 first."));
      $("wav-track0").focus();
      return;
    }
    const request = {
      output: xaName(track0),
      inputs: [track0, track1 || null],
      like: template.files[0] || null,
      quality: Number($("quality").value),
      matchLoudness: template.files.length > 0 && $("match-loudness").checked,
    };
    queue.addJob(encodingJob(queue, workerUrl, request));
  });
}
