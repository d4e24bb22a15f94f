// The run's files as rows: name, title, author, songs and outcome, the zip
// of what tunsnip wrote; filtered, sorted, failures first if asked. Rows are
// added a few milliseconds' worth a frame, and the browser draws only those
// in view (content-visibility), so thousands of files never hold up a click.
import { $, element } from "./dom.js";
import { downloadLink } from "./downloads.js";
import { fileView } from "./file_view.js";
import { codePageOf, shownText } from "./shown_text.js";
import { state } from "./state.js";
import { textOf } from "./texts.js";
import { zipFiles } from "./zip.js";

const kFrameBudgetMilliseconds = 6;
const list = $("#results");
let waiting = [];
let whenShown = null;

// What happened to a file, in a person's words.
function outcomeWords(result) {
  switch (result.outcome) {
    case "done": return "done";
    case "not-ay": return "not an AY file";
    case "not-emul": return "an AY file, but not of the Z80-emulation kind (EMUL)";
    case "bad-name": return "not taken apart: tunsnip needs a \".\" after the name's first character";
    case "not-read": return `not read: ${result.reason}`;
    default: return `failed: ${result.meaning} (status ${result.status})`;
  }
}

const isFailure = (result) => result.outcome !== "done";

// A row: the file's details (a summary line, the file's view once opened)
// and beside them the zip of what tunsnip wrote, when it wrote anything.
function rowOf(result) {
  const row = element("div", { class: `result ${result.outcome}`, "data-path": result.input.path,
    "data-outcome": result.outcome, "data-status": result.outcome === "not-read" ? "" : result.status });
  const summary = element("summary", {}, element("span", { class: "name mono" }, result.input.path));
  if (result.outcome === "done") {
    const first = result.songs[0];
    summary.append(
      element("span", { class: "title" }, first ? shownText(first.name, result) : ""),
      element("span", { class: "author" }, shownText(result.author, result)),
      element("span", { class: "songs" }, result.songs.length === 1 ? "1 song" : `${result.songs.length} songs`));
  }
  summary.append(element("span", { class: "outcome" }, outcomeWords(result)));
  const details = element("details", {}, summary);
  details.addEventListener("toggle", () => {
    if (details.open && !details.dataset.shown) {
      details.dataset.shown = "yes";
      details.append(fileView(result));
    }
  }, { passive: true });
  row.append(details);
  if (result.files.length) {
    const zipName = result.input.folder.split("/").pop() + ".zip";
    row.append(downloadLink(() => zipFiles(result.files), zipName));
  }
  return row;
}

// Rows stand in chunks of this many: the browser lays out and styles only
// the chunks in view, so a list of 10,000 costs what a few hundred do.
const kRowsAChunk = 128;
let shownCount = 0;

function lastChunk() {
  const last = list.lastElementChild;
  if (last && last.childElementCount < kRowsAChunk) return last;
  return list.appendChild(element("div", { class: "rows" }));
}

function addSome() {
  const until = performance.now() + kFrameBudgetMilliseconds;
  let taken = 0;
  while (taken < waiting.length && (taken % 16 !== 0 || performance.now() < until)) {
    const result = waiting[taken++];
    result.row = rowOf(result);
    result.row.hidden = !matches(result);
    lastChunk().append(result.row);
  }
  waiting = waiting.slice(taken);
  shownCount += taken;
  $("#progress").value = shownCount;
  $("#progress-text").textContent = `${shownCount} of ${state.expected} files`;
  if (waiting.length) return requestAnimationFrame(addSome);
  if (state.sort !== "found" || state.failuresFirst) arrange();
  if (whenShown) {
    const then = whenShown;
    whenShown = null;
    then();
  }
}

export function addResults(results) {
  if (!waiting.length) requestAnimationFrame(addSome);
  waiting.push(...results);
}

// Calls `then` once every result given so far has its row.
export function afterRows(then) {
  if (waiting.length) whenShown = then;
  else then();
}

export function clearList() {
  ++arranging;
  waiting = [];
  whenShown = null;
  shownCount = 0;
  list.replaceChildren();
}

// The text a filter looks in (the name, the titles, the author, the
// outcome), made once for each code page the file is read in.
function searchedText(result) {
  const codePage = codePageOf(result);
  if (result.searched?.codePage !== codePage) {
    const text = [result.input.path, outcomeWords(result), textOf(result.author ?? [], codePage),
      ...(result.songs ?? []).map((song) => textOf(song.name, codePage))].join("\n").toLowerCase();
    result.searched = { codePage, text };
  }
  return result.searched.text;
}

const matches = (result) => !state.filter || searchedText(result).includes(state.filter.toLowerCase());

const outcomeOrder = ["failed", "not-read", "bad-name", "not-emul", "not-ay", "done"];
const sortKeys = {
  found: (result) => result.order,
  name: (result) => result.input.path.toLowerCase(),
  author: (result) => textOf(result.author ?? [], codePageOf(result)).toLowerCase(),
  outcome: (result) => outcomeOrder.indexOf(result.outcome),
};

// Hides what the filter leaves out; a row whose state stays is not touched.
export function applyFilter() {
  for (const result of state.results) {
    if (result.row && result.row.hidden === matches(result)) result.row.hidden = !result.row.hidden;
  }
}

// Puts the rows in the order chosen, a chunk a frame from the top: each new
// chunk takes its rows from the old ones, which go once empty, so the rows in
// view are in order at once and no frame moves more than a chunk's worth
// (moving all 10,000 at once would hold the page up).
let arranging = 0;
export function arrange() {
  const key = sortKeys[state.sort];
  const keyed = state.results.filter((result) => result.row)
    .map((result) => ({ result, key: key(result), failure: state.failuresFirst && isFailure(result) ? 0 : 1 }));
  keyed.sort((a, b) => a.failure - b.failure || (a.key < b.key ? -1 : a.key > b.key ? 1 : a.result.order - b.result.order));
  applyFilter();
  const old = [...list.children];
  const arrangement = ++arranging;
  let placed = 0;
  const moveOne = () => {
    if (arrangement !== arranging) return;
    const chunk = element("div", { class: "rows" });
    chunk.append(...keyed.slice(placed, placed + kRowsAChunk).map(({ result }) => result.row));
    list.insertBefore(chunk, old.find((candidate) => candidate.isConnected) ?? null);
    placed += kRowsAChunk;
    for (const emptied of old) if (emptied.isConnected && !emptied.childElementCount) emptied.remove();
    if (placed < keyed.length) requestAnimationFrame(moveOne);
  };
  moveOne();
}
