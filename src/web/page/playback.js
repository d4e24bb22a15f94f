// The player's side of a worker: tunplay's core renders the song playing a
// chunk at a time, a little ahead of what the audio worklet has played, and
// sends each chunk straight to the worklet through the port the page gave
// it, so that the page's own thread, however busy, never stands between
// them. Messages in: "audio-port", "play" (a file's bytes, a song, the
// rate), "mute", "stop", "wav" (the WAV file tunplay writes for a song).
// Messages out: "playing", "levels", "wav".

// Rendered ahead of what has been played; a chunk is 46 ms at 44,100 Hz.
const kAheadFrames = 16384;
const kChunkFrames = 2048;

let worklet = null;
let player = null;
let sent = 0;
let played = 0;
let session = 0;

function fill() {
  if (!player || !worklet) return;
  while (sent - played < kAheadFrames && sent < player.totalFrames()) {
    const samples = player.render(kChunkFrames);
    sent += samples.length / 2;
    const last = sent >= player.totalFrames();
    worklet.postMessage({ session, samples, last }, [samples.buffer]);
    postMessage({ type: "levels", session, at: sent, peaks: player.peaks() });
  }
}

function stop() {
  if (player) player.delete();
  player = null;
  ++session;
  worklet?.postMessage({ session, reset: true });
}

export function playbackMessage(module, data) {
  if (data.type === "audio-port") {
    worklet = data.port;
    worklet.onmessage = ({ data: heard }) => {
      if (heard.session !== session) return;
      played = heard.played;
      fill();
    };
  } else if (data.type === "play") {
    stop();
    player = new module.SongPlayer(data.bytes, data.song, data.rate);
    if (!player.playable()) {
      stop();
      return postMessage({ type: "playing", session, error: "the page cannot play this song" });
    }
    sent = 0;
    played = 0;
    worklet.postMessage({ session, reset: true });
    postMessage({ type: "playing", session, total: player.totalFrames(), rate: data.rate });
    fill();
  } else if (data.type === "mute") {
    player?.setMuted(...data.muted);
  } else if (data.type === "stop") {
    stop();
  } else if (data.type === "wav") {
    const wav = module.wavFile(data.bytes, data.song, data.rate);
    postMessage({ type: "wav", id: data.id, wav }, wav ? [wav.buffer] : []);
  }
}
