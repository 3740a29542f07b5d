// The encoder's side of the page: the pool of workers that search the XA
// file's blocks, and the browser's own decoder for the sound files that are no
// WAV files the encoder reads, at their own rates where the page can tell them.
import { protocol, workerNames } from "./protocol.js";
import { soundFileRate } from "./sound_rate.js";

// A worker per processor, made from the worker's own script; each serves
// ranges of blocks over one end of a channel, whose other end goes to the
// converter's worker, which hands the ranges out and puts the file together.
export function startEncoderPool(workerUrl, count, failed) {
  const workers = [];
  const ports = [];
  let stopped = false;
  const stop = () => {
    stopped = true;
    for (const worker of workers.splice(0)) {
      worker.terminate();
    }
  };
  for (let i = 0; i < count; ++i) {
    const channel = new MessageChannel();
    const worker = new Worker(workerUrl, { name: workerNames.encoder });
    // The first failure ends the pool and the encoding; the others are its echoes.
    worker.onerror = (event) => {
      event.preventDefault();
      if (!stopped) {
        stop();
        failed(event.message || "a worker of the encoder stopped");
      }
    };
    worker.postMessage({ type: protocol.serveRanges, port: channel.port2 }, [channel.port2]);
    workers.push(worker);
    ports.push(channel.port1);
  }
  return { ports, stop };
}

// The processors to encode on: as many workers as the device has, within
// what the encoder's memory budget holds.
export function encoderWorkerCount(affordable) {
  return Math.max(1, Math.min(navigator.hardwareConcurrency || 1, affordable));
}

// The file as this browser decodes it at its own rate where the page can tell
// it, or else resampled to fallbackRate: its channels as Float32Arrays, one or
// two (more are mixed down to two, as for a pair of speakers), and their
// rate; null where the browser cannot decode it.
async function decodeAudio(file, fallbackRate) {
  let audio;
  let rate = fallbackRate;
  try {
    const bytes = await file.arrayBuffer();
    rate = soundFileRate(new Uint8Array(bytes)) || fallbackRate;
    let context;
    try {
      context = new OfflineAudioContext(2, 1, rate);
    } catch {
      // A rate that this browser's contexts do not take, a forged header's too.
      rate = fallbackRate;
      context = new OfflineAudioContext(2, 1, rate);
    }
    audio = await context.decodeAudioData(bytes);
    if (audio.numberOfChannels > 2) {
      const mix = new OfflineAudioContext(2, audio.length, rate);
      const source = mix.createBufferSource();
      source.buffer = audio;
      source.connect(mix.destination);
      source.start();
      audio = await mix.startRendering();
    }
  } catch {
    return null;
  }
  const channels = [];
  for (let c = 0; c < audio.numberOfChannels; ++c) {
    channels.push(audio.getChannelData(c).slice());
  }
  return { channels, rate };
}

// The tracks that the converter's worker asked the browser to decode (the
// message encodeDecode), each at its own rate or else at the message's: the
// reply, with a notice for each, or the problem of the first that the browser
// cannot decode.
export async function decodeForEncoder(message, inputs) {
  const tracks = [];
  const notices = [];
  for (const { track, refusal } of message.tracks) {
    const file = inputs[track];
    const decoded = await decodeAudio(file, message.rate);
    if (!decoded) {
      const problem = refusal || `${file.name}: neither a WAV file nor a sound file that this browser can decode`;
      return { problem, notices };
    }
    notices.push(`${file.name}: decoded by this browser at ${decoded.rate} Hz`);
    tracks.push({ track, ...decoded });
  }
  return { tracks, notices };
}
