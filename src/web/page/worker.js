// The page's worker: the C++ core (TunsnipModule, emscripten's module, whose
// script comes before this one) and the zip of a whole run are made here,
// off the page's own thread. Messages in: "take-apart" with a run's PATHs
// and files' paths, then "files" with their bytes (or why one could not be
// read), a share at a time, "build" with an edited description. Messages
// out: "ready" once the module is, "plan", "results" (in batches, so that
// thousands of files cost few messages), "done", then "batch-zip" for more
// than one file, and "built". A failure on one file is shown on that file,
// and the run goes on.
import { nameOfText, zipFiles } from "./zip.js";

let core = TunsnipModule();
core.then(() => postMessage({ type: "ready" }));

// The module's memory holds at most 2 GiB, and a file is in it twice while
// it is taken apart: what is bigger is turned down before it goes in.
const kMostBytes = 768 * 1024 * 1024;
const tooBig = (bytes) => `it holds ${(bytes / 1048576).toFixed(0)} MiB, more than the page can take (768 MiB); tunsnip on the command line can take it apart`;

// Results wait here until this much time has passed since the last batch.
const kBatchMilliseconds = 40;

// The zip of a whole run, laid out as tunsnip-batch lays out its folders.
class BatchZip {
  constructor() {
    this.entries = [];
    this.folders = new Set();
  }

  // Every folder the batch makes for an input, from the output folder down,
  // then the input's files, copied: the page gets the bytes themselves.
  add(folder, files) {
    const parts = nameOfText(folder).split("/");
    for (let k = 1; k <= parts.length; ++k) {
      const path = parts.slice(0, k).join("/") + "/";
      if (!this.folders.has(path)) this.entries.push({ name: path });
      this.folders.add(path);
    }
    for (const file of files) this.entries.push({ name: parts.join("/") + "/" + file.name, bytes: file.bytes.slice() });
  }

  zip(report, reportText) {
    return zipFiles([...this.entries, { name: nameOfText(report), bytes: new TextEncoder().encode(reportText) }]);
  }
}

function transfers(results) {
  const list = [];
  for (const result of results) {
    for (const bytes of [result.console, result.author, result.misc, result.bytes]) if (bytes) list.push(bytes.buffer);
    for (const file of result.files) list.push(file.bytes.buffer);
  }
  return list;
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
  const plan = new module.Batch(tops, paths);
  const outFolder = plan.outFolder();
  const inputs = plan.paths();
  postMessage({ type: "plan", run, inputs, outFolder });
  // One file alone gets no zip of the whole: its own is that.
  const whole = tops.length > 1 || inputs.length > 1;
  const batch = new BatchZip();
  const report = [];
  let notReadCount = 0;
  let waiting = [];
  let last = performance.now();
  try {
    for (let k = 0; k < inputs.length; ++k) {
      const file = await fileAt(run, inputs[k]);
      if (!file || run !== latestRun) return;
      let result;
      if (file.error) {
        result = notRead(plan.input(k), `the browser could not read it (${file.error}); it may have changed or moved since it was picked`);
      } else if (file.bytes.byteLength > kMostBytes) {
        result = notRead(plan.input(k), tooBig(file.bytes.byteLength));
      } else {
        try {
          result = plan.takeApart(k, file.bytes);
          result.bytes = file.bytes;
        } catch (error) {
          result = notRead(plan.input(k), `the page could not take it apart (${failureOf(error)}); tunsnip on the command line can`);
        }
      }
      if (result.outcome === "not-read") ++notReadCount;
      else if (whole) {
        report.push(result.report + "\n");
        batch.add(outFolder + "/" + result.input.folder, result.files);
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
      const zip = batch.zip(outFolder + ".jsonl", report.join(""));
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
      rebuilt = module.takeApartAlone(original.name, built.ay);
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
};
