// The page's own thread: files in, the worker's results out as rows, and the
// controls around them. No format is read here: the worker's C++ core does
// that; the page shows its answers.
import { $ } from "./dom.js";
import { downloadLink, revokeDownloads } from "./downloads.js";
import { listenForFiles } from "./picking.js";
import { setUpPlayer } from "./player_view.js";
import { addResults, afterRows, applyFilter, arrange, clearList } from "./result_list.js";
import { runInputs } from "./run_inputs.js";
import { showTextsAgain } from "./shown_text.js";
import { state } from "./state.js";
import { guessCodePage } from "./texts.js";
import { onWorker, toWorker } from "./worker_link.js";

const progress = $("#progress");
const progressText = $("#progress-text");
const kCodePageKey = "tunsnip.codePage";

// Reading a file here costs the page's thread less than handing the File to
// the worker: the reads run side by side off the thread, and their bytes
// move to the worker for nothing. Only the inputs the worker's search found
// are read, a share a message, a few shares read ahead so that the worker
// never waits. A file that cannot be read goes with why.
const kFilesAMessage = 32;
const kSharesAhead = 8;
async function postFiles(run, files) {
  const readShare = (from) => Promise.all(files.slice(from, from + kFilesAMessage).map((file) =>
    file.read().then((bytes) => ({ path: file.path, bytes }), (error) => ({ path: file.path, error: error.message || String(error) }))));
  const reading = [];
  for (let from = 0; from < files.length && reading.length < kSharesAhead; from += kFilesAMessage) reading.push(readShare(from));
  for (let from = 0; from < files.length; from += kFilesAMessage) {
    const read = await reading.shift();
    if (run !== state.run) return;
    const next = from + kSharesAhead * kFilesAMessage;
    if (next < files.length) reading.push(readShare(next));
    toWorker({ type: "files", run, files: read }, read.flatMap(({ bytes }) => (bytes ? [bytes.buffer] : [])));
  }
}

function showEnd(summary) {
  $("#summary").textContent = summary;
  document.body.dataset.state = "done";
  performance.mark("take-apart-done");
  const rows = document.querySelectorAll("#results .result details");
  if (state.expected === 1 && rows.length === 1) rows[0].open = true;
}

async function start(groups) {
  if (!groups.length) return;
  performance.mark("take-apart-start");
  const run = ++state.run;
  // What showed the last run's files goes with them.
  revokeDownloads();
  clearList();
  Object.assign(state, { expected: 0, results: [], shownTexts: [], editors: [], files: new Map() });
  document.body.dataset.state = "working";
  $("#work").hidden = false;
  $("#summary").textContent = "";
  $("#batch").replaceChildren();
  progress.value = 0;
  progressText.textContent = "reading\u2026";
  const { tops, files } = await runInputs(groups);
  if (run !== state.run) return;
  toWorker({ type: "take-apart", run, tops, paths: files.map(({ path }) => path) });
  // A file given by itself is an input whatever its name: those go at once,
  // while the worker plans the run; the files of folders when it has.
  const given = new Set(tops);
  state.files = new Map(files.filter(({ path }) => !given.has(path)).map((file) => [file.path, file]));
  postFiles(run, files.filter(({ path }) => given.has(path)));
}

onWorker("ready", ({ iniKeys }) => {
  state.iniKeys = iniKeys;
  document.body.dataset.ready = "yes";
});
onWorker("plan", ({ run, inputs }) => {
  if (run !== state.run) return;
  state.expected = inputs.length;
  progress.max = Math.max(inputs.length, 1);
  progressText.textContent = `0 of ${inputs.length} files`;
  postFiles(run, inputs.filter((path) => state.files.has(path)).map((path) => state.files.get(path)));
  state.files = new Map();
});
onWorker("results", ({ run, results }) => {
  if (run !== state.run) return;
  for (const result of results) {
    result.order = state.results.length;
    result.codePage = guessCodePage([result.author ?? [], result.misc ?? [], ...(result.songs ?? []).map((song) => song.name)]);
    state.results.push(result);
  }
  addResults(results);
});
onWorker("done", ({ run, summary }) => {
  if (run === state.run) afterRows(() => showEnd(summary));
});
onWorker("batch-zip", ({ run, zip }) => {
  if (run !== state.run) return;
  $("#batch").replaceChildren("All of them, laid out as tunsnip-batch lays out its folders, with its report: ",
    downloadLink(() => zip, "parts.zip"));
  performance.mark("batch-zip-offered");
});
onWorker("built", (answer) => {
  state.builds.get(answer.id)?.(answer);
  state.builds.delete(answer.id);
});
// The worker failed where no file could hold the failure: what waits for it
// is told, and the next pick starts afresh.
onWorker("stopped", ({ message }) => {
  for (const [id, answer] of state.builds) answer({ id, error: message });
  state.builds.clear();
  if (document.body.dataset.state === "working") {
    $("#summary").textContent = `The page stopped taking the files apart: ${message}`;
    document.body.dataset.state = "done";
  }
});

const codePage = $("#codepage");
try {
  codePage.value = localStorage.getItem(kCodePageKey) ?? "auto";
} catch { /* no storage here: the guess */ }
if (!codePage.value) codePage.value = "auto";
state.codePage = codePage.value;
codePage.addEventListener("change", () => {
  state.codePage = codePage.value;
  try { localStorage.setItem(kCodePageKey, codePage.value); } catch { /* kept for this page only */ }
  showTextsAgain();
  for (const redecode of state.editors) redecode();
  if (state.filter) applyFilter();
  if (state.sort === "author") arrange();
});

$("#filter").addEventListener("input", (event) => {
  state.filter = event.target.value;
  applyFilter();
});
$("#sort").addEventListener("change", (event) => {
  state.sort = event.target.value;
  arrange();
});
$("#failures-first").addEventListener("change", (event) => {
  state.failuresFirst = event.target.checked;
  arrange();
});

listenForFiles(start);
setUpPlayer();
