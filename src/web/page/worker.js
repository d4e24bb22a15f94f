// The page's worker: the C++ core (TunsnipModule, emscripten's module, whose
// script comes before this one) and the zip of a whole run are made here,
// off the page's own thread. Messages in: "take-apart" with a run's PATHs
// and files' paths, then "files" with their bytes (or why one could not be
// read), a share at a time, "build" with an edited description. Messages
// out: "ready" once the module is, "plan", "results" (in batches, so that
// thousands of files cost few messages), "done", then "batch-zip" for more
// than one file, and "built". A failure on one file is shown on that file,
// and the run goes on. The page's player is a second worker of the same
// text: the messages of playback.js go to it.
import { playbackMessage } from "./playback.js";
import { nameBytes, nameOfText, zipFiles } from "./zip.js";

let core = TunsnipModule();
core.then((module) => postMessage({ type: "ready", iniKeys: module.iniKeys() }));

// The module's memory holds at most 2 GiB, and a file is in it twice while
// it is taken apart: what is bigger is turned down before it goes in.
const kMostBytes = 768 * 1024 * 1024;
const tooBig = (bytes) => `it holds ${(bytes / 1048576).toFixed(0)} MiB, more than the page can take (768 MiB); tunsnip on the command line can take it apart`;

const newLine = new Uint8Array([10]);

// Paths cross into the module as one text, each ended by a NUL; texts come
// back as their bytes, one character each.
const joined = (paths) => paths.map((path) => path + "\0").join("");
const utf8 = new TextDecoder();
const text = (bytes) => utf8.decode(nameBytes(bytes));

// Results wait here until this much time has passed since the last batch.
const kBatchMilliseconds = 40;

// The zip of a whole run, laid out as tunsnip-batch lays out its folders.
// What each input wrote is kept as it comes (a copy of its buffer, which
// moves to the page); the zip's entries are made after the last result.
class BatchZip {
  constructor() {
    this.inputs = [];
  }

  add(folder, result) {
    const kept = result.console.buffer.slice(0);
    this.inputs.push({ folder, files: result.files.map(({ name, bytes }) => ({ name, bytes: new Uint8Array(kept, bytes.byteOffset, bytes.length) })) });
  }

  // Every folder the batch makes for an input, from the output folder down,
  // then the input's files; last the report, its lines given as bytes.
  zip(report, lines) {
    const entries = [];
    const folders = new Set();
    for (const { folder, files } of this.inputs) {
      const parts = nameOfText(folder).split("/");
      for (let k = 1; k <= parts.length; ++k) {
        const path = parts.slice(0, k).join("/") + "/";
        if (!folders.has(path)) entries.push({ name: path });
        folders.add(path);
      }
      for (const file of files) entries.push({ name: parts.join("/") + "/" + file.name, bytes: file.bytes });
    }
    const bytes = new Uint8Array(lines.reduce((sum, line) => sum + line.length, 0));
    lines.reduce((at, line) => (bytes.set(line, at), at + line.length), 0);
    return zipFiles([...entries, { name: nameOfText(report), bytes }]);
  }
}

// A result as the module packs it: JSON, with its byte strings as
// [offset, length] in one buffer, made views of that buffer here.
function unpacked({ json, buffer }, input) {
  const at = ([offset, length]) => buffer.subarray(offset, offset + length);
  const result = JSON.parse(json);
  result.input = input;
  for (const key of ["report", "console", "author", "misc"]) result[key] = at(result[key]);
  for (const file of result.files) file.bytes = at(file.bytes);
  for (const song of result.songs) song.name = at(song.name);
  return result;
}

// Each result's buffers move to the page, none copied.
function transfers(results) {
  const list = new Set();
  for (const result of results) {
    for (const bytes of [result.console, result.bytes]) if (bytes) list.add(bytes.buffer);
  }
  return [...list];
}

const described = (error) => (error instanceof Error ? error.message : String(error)) || "an error with no message";

// A file the page could not take apart: it stays in the list, with why.
function notRead(input, reason) {
  return { input, outcome: "not-read", reason, files: [], songs: [], status: null };
}

// The files come after their paths, a share at a time: "files" messages
// fill `arriving` and wake whoever waits for a file not yet there. Only the
// latest run's files are kept; an earlier run stops at its next file.
let latestRun = 0;
let arriving = new Map();
let wake = null;
function filesArrived({ run, files }) {
  if (run !== latestRun) return;
  for (const file of files) arriving.set(file.path, file);
  if (wake) wake();
}
// The file as it came ({ bytes } or { error }), or null once a later run has begun.
async function fileAt(run, path) {
  while (run === latestRun && !arriving.has(path)) await new Promise((resolve) => (wake = resolve));
  if (run !== latestRun) return null;
  const file = arriving.get(path);
  arriving.delete(path);
  return file;
}

// What a call into the module that threw says. A C++ exception comes as an
// Error with its what() and leaves the module as it was; anything else (a
// trap) may not, so the next run or build starts a fresh module.
function failureOf(error) {
  if (error instanceof Error && !(error instanceof WebAssembly.RuntimeError)) {
    return error.message === "std::bad_alloc" ? "it needs more memory than the page may have" : described(error);
  }
  core = TunsnipModule();
  return described(error);
}

async function takeApart({ run, tops, paths }) {
  const module = await core;
  if (run !== latestRun) return;
  const plan = new module.Batch(joined(tops), joined(paths));
  const outFolder = plan.outFolder();
  const inputs = JSON.parse(plan.inputs()).map(({ path, name, folder }) => ({ path: text(path), name: text(name), folder: text(folder) }));
  postMessage({ type: "plan", run, inputs: inputs.map((input) => input.path), outFolder });
  // One file alone gets no zip of the whole: its own is that.
  const whole = tops.length > 1 || inputs.length > 1;
  const batch = new BatchZip();
  const report = [];
  let notReadCount = 0;
  let waiting = [];
  let last = performance.now();
  try {
    for (let k = 0; k < inputs.length; ++k) {
      const file = await fileAt(run, inputs[k].path);
      if (!file || run !== latestRun) return;
      let result;
      if (file.error) {
        result = notRead(inputs[k], `the browser could not read it (${file.error}); it may have changed or moved since it was picked`);
      } else if (file.bytes.byteLength > kMostBytes) {
        result = notRead(inputs[k], tooBig(file.bytes.byteLength));
      } else {
        try {
          plan.inputBuffer(file.bytes.byteLength).set(file.bytes);
          result = unpacked(plan.takeApart(k), inputs[k]);
          result.bytes = file.bytes;
        } catch (error) {
          result = notRead(inputs[k], `the page could not take it apart (${failureOf(error)}); tunsnip on the command line can`);
        }
      }
      if (result.outcome === "not-read") ++notReadCount;
      else if (whole) {
        report.push(result.report.slice(), newLine);
        batch.add(outFolder + "/" + result.input.folder, result);
      }
      waiting.push(result);
      if (performance.now() - last >= kBatchMilliseconds) {
        postMessage({ type: "results", run, results: waiting }, transfers(waiting));
        waiting = [];
        // Messages that came meanwhile (a build, a new drop) are heard now,
        // not after the last file.
        await nextTask();
        if (run !== latestRun) return;
        last = performance.now();
      }
    }
    postMessage({ type: "results", run, results: waiting }, transfers(waiting));
    const summary = plan.summary();
    postMessage({ type: "done", run, summary: notReadCount ? `${summary}; ${notReadCount} not read by the page` : summary });
    // After the last result: the page is done taking apart while this is made.
    if (whole) {
      const zip = batch.zip(outFolder + ".jsonl", report);
      postMessage({ type: "batch-zip", run, zip }, [zip.buffer]);
    }
  } finally {
    plan.delete();
    if (run === latestRun) arriving = new Map();
  }
}

async function build({ id, ini, bins, original }) {
  const module = await core;
  const total = [ini, original, ...bins].reduce((sum, file) => sum + file.bytes.byteLength, 0);
  if (total > kMostBytes) return postMessage({ type: "built", id, error: tooBig(total) });
  try {
    const built = module.build({ ini, bins, original });
    let rebuilt = null;
    if (built.ay) {
      const name = original.name;
      rebuilt = unpacked(module.takeApartAlone(name, built.ay), { path: name, name });
      rebuilt.bytes = built.ay;
    }
    postMessage({ type: "built", id, built, rebuilt });
  } catch (error) {
    postMessage({ type: "built", id, error: failureOf(error) });
  }
}

// Resolves in a task of its own, after the messages waiting before it.
const taskChannel = new MessageChannel();
const taskWaiters = [];
taskChannel.port1.onmessage = () => taskWaiters.shift()();
function nextTask() {
  return new Promise((resolve) => {
    taskWaiters.push(resolve);
    taskChannel.port2.postMessage(null);
  });
}

// Runs follow each other; one that fails does not hold up the next.
let working = Promise.resolve();
onmessage = ({ data }) => {
  if (data.type === "take-apart") {
    latestRun = data.run;
    arriving = new Map();
    if (wake) wake();
    working = working.then(() => takeApart(data)).catch((error) => {
      if (data.run === latestRun) postMessage({ type: "done", run: data.run, summary: `The page stopped taking the files apart: ${described(error)}` });
    });
  } else if (data.type === "files") filesArrived(data);
  else if (data.type === "build") build(data);
  else if (data.type === "listing") core.then((module) => postMessage({ type: "listing", id: data.id, text: module.codeListing(data.bytes, data.song) }));
  else core.then((module) => playbackMessage(module, data));
};
