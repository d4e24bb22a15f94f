// The page's player: a Play and a "Save WAV" button for each song, and the
// bar that shows what plays (Stop, the time against the song's length, a
// toggle and a live level for each voice). The sound is made off this
// thread: a second worker renders it with tunplay's core and hands it to an
// audio worklet, which plays it and counts any block it found no samples for.
import { $, element } from "./dom.js";
import { downloadLink } from "./downloads.js";
import { newWorker } from "./worker_link.js";

const kVoices = ["A", "B", "C", "beeper"];

// The worklet's text, loaded as a data: URL (a Blob URL is refused from disk).
const kFeedSource = `
class Feed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.reset(-1);
    this.port.onmessage = ({ data }) => {
      this.worker = data.port;
      this.worker.onmessage = ({ data: chunk }) => this.take(chunk);
    };
  }
  reset(session) {
    Object.assign(this, { session, queue: [], offset: 0, played: 0, starved: 0, loudest: 0, started: false, ending: false, ended: false, blocks: 0 });
  }
  take(chunk) {
    if (chunk.reset) return this.reset(chunk.session);
    if (chunk.session !== this.session) return;
    this.queue.push(chunk.samples);
    this.started = true;
    if (chunk.last) this.ending = true;
  }
  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let n = 0;
    while (n < left.length && this.queue.length) {
      const chunk = this.queue[0];
      for (; n < left.length && this.offset < chunk.length; this.offset += 2, ++n) {
        left[n] = chunk[this.offset];
        right[n] = chunk[this.offset + 1];
        this.loudest = Math.max(this.loudest, Math.abs(left[n]), Math.abs(right[n]));
      }
      if (this.offset >= chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    left.fill(0, n);
    right.fill(0, n);
    if (!this.started || this.ended) return true;
    this.played += n;
    if (n < left.length) {
      if (this.ending) this.ended = true;
      else ++this.starved;
    }
    if (++this.blocks % 4 === 0 || this.ended) {
      const said = { session: this.session, played: this.played, starved: this.starved, loudest: this.loudest, ended: this.ended };
      this.worker.postMessage(said);
      this.port.postMessage(said);
      this.loudest = 0;
    }
    return true;
  }
}
registerProcessor("tunplay-feed", Feed);
`;

let audio = null;
let worker = null;
const player = { session: -1, total: 0, rate: 44100, muted: [false, false, false, false], levels: [], played: 0 };
const wavWaiting = new Map();
let nextWav = 0;

function theWorker() {
  if (worker) return worker;
  worker = newWorker();
  worker.onmessage = ({ data }) => {
    if (data.type === "playing") started(data);
    else if (data.type === "levels" && data.session === player.session) player.levels.push(data);
    else if (data.type === "wav") wavWaiting.get(data.id)?.(data.wav);
  };
  return worker;
}

async function theAudio() {
  if (audio) return audio;
  const context = new AudioContext();
  await context.audioWorklet.addModule("data:text/javascript;charset=utf-8," + encodeURIComponent(kFeedSource));
  const node = new AudioWorkletNode(context, "tunplay-feed", { outputChannelCount: [2] });
  node.connect(context.destination);
  const channel = new MessageChannel();
  node.port.postMessage({ port: channel.port1 }, [channel.port1]);
  theWorker().postMessage({ type: "audio-port", port: channel.port2 }, [channel.port2]);
  node.port.onmessage = ({ data }) => heard(data);
  audio = { context, node };
  return audio;
}

const clock = (frames, rate) => {
  const seconds = Math.floor(frames / rate);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
};

function showTime() {
  $("#play-time").textContent = `${clock(player.played, player.rate)} / ${clock(player.total, player.rate)}`;
}

function started({ session, total, rate, error }) {
  player.session = session;
  const bar = $("#player");
  if (error) {
    $("#now-playing").textContent = error;
    return;
  }
  Object.assign(player, { total, rate, played: 0, levels: [] });
  bar.dataset.state = "playing";
  bar.dataset.starved = "0";
  showTime();
  if (!showing) requestAnimationFrame(showLevels);
}

function heard({ session, played, starved, loudest, ended }) {
  if (session !== player.session) return;
  const bar = $("#player");
  player.played = played;
  bar.dataset.played = String(played);
  bar.dataset.starved = String(starved);
  // The loudest sample since the last word, out of 1: what the mute toggles
  // are heard to do.
  bar.dataset.loudest = loudest.toFixed(4);
  if (ended) bar.dataset.state = "ended";
  showTime();
}

// The levels of the chunk that plays now, a frame at a time while a song
// plays (and no work at all while none does).
let showing = false;
function showLevels() {
  let latest = null;
  while (player.levels.length && player.levels[0].at - 2048 <= player.played) latest = player.levels.shift();
  if (latest) document.querySelectorAll("#voices meter").forEach((meter, k) => (meter.value = latest.peaks[k]));
  showing = $("#player").dataset.state === "playing";
  if (showing) requestAnimationFrame(showLevels);
}

export async function playSong(bytes, song, title) {
  const { context } = await theAudio();
  await context.resume();
  const bar = $("#player");
  bar.hidden = false;
  $("#now-playing").textContent = `Song ${song}: ${title}`;
  theWorker().postMessage({ type: "play", bytes: bytes.slice(), song, rate: context.sampleRate });
  theWorker().postMessage({ type: "mute", muted: player.muted });
}

// "Save WAV": the bytes tunplay writes for the song at 44,100 Hz, as a link
// that downloads them, clicked once they are made.
export function saveWav(bytes, song, name, beside) {
  const id = ++nextWav;
  wavWaiting.set(id, (wav) => {
    wavWaiting.delete(id);
    if (!wav) return beside.replaceChildren("the page cannot write this song");
    const link = downloadLink(() => wav, name);
    beside.replaceChildren(link);
    link.click();
  });
  beside.replaceChildren("making the WAV file\u2026");
  theWorker().postMessage({ type: "wav", id, bytes: bytes.slice(), song, rate: 44100 });
}

export function listenButtons(result, song, title, baseName) {
  const saved = element("span", { class: "wav" });
  const play = element("button", { type: "button", class: "play" }, "Play");
  play.addEventListener("click", () => playSong(result.bytes, song, title));
  const save = element("button", { type: "button", class: "save-wav" }, "Save WAV");
  save.addEventListener("click", () => saveWav(result.bytes, song, `${baseName}-song${song}.wav`, saved));
  return element("span", { class: "listen" }, play, " ", save, " ", saved);
}

export function setUpPlayer() {
  const voices = $("#voices");
  kVoices.forEach((name, k) => {
    const toggle = element("input", { type: "checkbox", checked: "", "data-voice": name });
    toggle.addEventListener("change", () => {
      player.muted[k] = !toggle.checked;
      worker?.postMessage({ type: "mute", muted: player.muted });
    });
    voices.append(element("label", { class: "voice" }, toggle, ` ${name} `,
      element("meter", { min: "0", max: "1", value: "0", "aria-label": `voice ${name}'s level` })));
  });
  $("#stop").addEventListener("click", () => {
    worker?.postMessage({ type: "stop" });
    $("#player").dataset.state = "stopped";
  });
}
