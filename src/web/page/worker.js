// The page's worker: the C++ core (TunsnipModule) and the zip of a whole run
// are made here, off the page's own thread. Messages in: "take-apart" with
// the paths of the dropped files, then "files" with their bytes, a share at a
// time, "build" with an edited description. Messages out: "ready" once the
// module is, "plan", "results" (in batches, so that thousands of files cost
// few messages), "done", then "batch-zip" for more than one file, "built".
"use strict";

const core = TunsnipModule();
core.then(() => postMessage({ type: "ready" }));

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

// The input's bytes go with its result: the page builds with it as the original.
function withBytes(result, bytes) {
  result.bytes = bytes;
  return result;
}

function transfers(results) {
  const list = [];
  for (const result of results) {
    list.push(result.console.buffer, result.author.buffer, result.misc.buffer, result.bytes.buffer);
    for (const file of result.files) list.push(file.bytes.buffer);
  }
  return list;
}

// The files come after their paths, a share at a time: "files" messages
// fill `arriving` and wake whoever waits for a file not yet there. Only the
// latest run's files are kept; an earlier run stops at its next file.
let latestRun = 0;
let arriving = new Map();
let wake = null;
function filesArrived({ run, files }) {
  if (run !== latestRun) return;
  for (const { path, bytes } of files) arriving.set(path, bytes);
  if (wake) wake();
}
// The file's bytes, or null once a later run has begun.
async function fileAt(run, path) {
  while (run === latestRun && !arriving.has(path)) await new Promise((resolve) => (wake = resolve));
  return run === latestRun ? new Uint8Array(arriving.get(path)) : null;
}

async function takeApart({ run, paths }) {
  const module = await core;
  if (run !== latestRun) return;
  const plan = new module.Batch(paths);
  try {
    await takeApartAll(run, plan, paths.length);
  } finally {
    plan.delete();
  }
}

async function takeApartAll(run, plan, pathCount) {
  const outFolder = plan.outFolder();
  const inputs = plan.paths();
  postMessage({ type: "plan", run, count: inputs.length, outFolder });
  // One file alone gets no zip of the whole: its own is that.
  const whole = pathCount > 1 || inputs.length > 1;
  const batch = new BatchZip();
  const report = [];
  let waiting = [];
  let last = performance.now();
  for (let k = 0; k < inputs.length; ++k) {
    const bytes = await fileAt(run, inputs[k]);
    if (!bytes || run !== latestRun) return;
    const result = withBytes(plan.takeApart(k, bytes), bytes);
    if (whole) {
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
  arriving = new Map();
  postMessage({ type: "done", run, summary: plan.summary() });
  // After the last result: the page is done taking apart while this is made.
  if (whole) {
    const zip = batch.zip(outFolder + ".jsonl", report.join(""));
    postMessage({ type: "batch-zip", run, zip }, [zip.buffer]);
  }
}

async function build({ id, ini, bins, original }) {
  const module = await core;
  const built = module.build({ ini, bins, original });
  let rebuilt = null;
  if (built.ay) {
    rebuilt = withBytes(module.takeApartAlone(original.name, built.ay), built.ay);
  }
  postMessage({ type: "built", id, built, rebuilt });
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

let working = Promise.resolve();
onmessage = ({ data }) => {
  if (data.type === "take-apart") {
    latestRun = data.run;
    arriving = new Map();
    if (wake) wake();
    working = working.then(() => takeApart(data));
  }
  else if (data.type === "files") filesArrived(data);
  else if (data.type === "build") build(data);
};
