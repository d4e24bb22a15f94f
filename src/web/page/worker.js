// The page's worker: the C++ core (TunsnipModule) and fflate run here, off
// the page's own thread. Messages in: "take-apart" with the dropped files,
// "build" with an edited description. Messages out: "plan", "results" (in
// batches, so that thousands of files cost few messages), "done", "built".
"use strict";

const core = TunsnipModule();

// Results wait here until this much time has passed since the last batch.
const kBatchMilliseconds = 40;

function zipOf(entries) {
  return fflate.zipSync(entries, { level: 1 });
}

function fileEntries(files) {
  const entries = {};
  for (const file of files) entries[file.name] = file.bytes;
  return entries;
}

// Every folder the batch makes for an input, from the output folder down.
function addFolders(entries, path) {
  const parts = path.split("/");
  for (let k = 1; k <= parts.length; ++k) entries[parts.slice(0, k).join("/") + "/"] = new Uint8Array(0);
}

function takenApart(module, input, bytes, outFolder) {
  const result = module.takeApart(input, bytes, outFolder);
  result.input = input;
  result.zip = zipOf(fileEntries(result.files));
  return result;
}

function transfers(results) {
  const list = [];
  for (const result of results) {
    list.push(result.zip.buffer, result.console.buffer, result.author.buffer, result.misc.buffer);
    for (const file of result.files) list.push(file.bytes.buffer);
  }
  return list;
}

async function takeApart({ run, files }) {
  const module = await core;
  const plan = module.planBatch(files.map((file) => file.path));
  postMessage({ type: "plan", run, count: plan.inputs.length, outFolder: plan.outFolder });
  const bytesOf = new Map(files.map((file) => [file.path, file.bytes]));
  const batch = {};
  const report = [];
  let waiting = [];
  let last = performance.now();
  for (const input of plan.inputs) {
    const result = takenApart(module, input, bytesOf.get(input.path), plan.outFolder);
    report.push(result.report + "\n");
    const folder = plan.outFolder + "/" + input.folder;
    addFolders(batch, folder);
    for (const file of result.files) batch[folder + "/" + file.name] = file.bytes.slice();
    waiting.push(result);
    if (performance.now() - last >= kBatchMilliseconds) {
      postMessage({ type: "results", run, results: waiting }, transfers(waiting));
      waiting = [];
      last = performance.now();
    }
  }
  postMessage({ type: "results", run, results: waiting }, transfers(waiting));
  batch[plan.outFolder + ".jsonl"] = new TextEncoder().encode(report.join(""));
  const zip = files.length > 1 || plan.inputs.length > 1 ? zipOf(batch) : null;
  postMessage({ type: "done", run, summary: module.summary(), zip }, zip ? [zip.buffer] : []);
}

async function build({ id, ini, bins, original }) {
  const module = await core;
  const built = module.build({ ini, bins, original });
  let rebuilt = null;
  if (built.ay) {
    const name = original.name;
    const input = { path: name, name, folder: module.folderNameFor(name), wantedFolder: "" };
    rebuilt = takenApart(module, input, built.ay, ".");
  }
  postMessage({ type: "built", id, built, rebuilt });
}

onmessage = ({ data }) => {
  if (data.type === "take-apart") takeApart(data);
  else if (data.type === "build") build(data);
};
