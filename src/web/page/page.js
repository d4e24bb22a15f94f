// The page's own thread: files in, the worker's results out as lists, tables,
// memory maps and zip files. No format is read here: the worker's C++ core
// does that; this only shows its answers.
"use strict";

const worker = new Worker(URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" })));
const $ = (selector, root = document) => root.querySelector(selector);

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  made.append(...children);
  return made;
}

const svgNamespace = "http://www.w3.org/2000/svg";
function svg(tag, attributes = {}, ...children) {
  const made = document.createElementNS(svgNamespace, tag);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  made.append(...children);
  return made;
}

// ---- Texts: bytes shown in a code page, and typed text back to the same bytes.

// Each code page maps every byte to a character of its own, so that text read
// from bytes gives those bytes back. Control bytes show as their pictures
// (U+2400...), a CR LF pair as a line end.
const codePages = (() => {
  const pages = {};
  for (const [name, label] of [["cp1251", "windows-1251"], ["cp866", "ibm866"], ["latin1", null]]) {
    const decoder = label && new TextDecoder(label);
    const chars = [];
    const used = new Set();
    for (let byte = 0; byte < 256; ++byte) {
      let char;
      if (byte < 0x20) char = String.fromCharCode(0x2400 + byte);
      else if (byte === 0x7f) char = "\u2421";
      else if (byte < 0x80 || !decoder) char = String.fromCharCode(byte);
      else char = decoder.decode(new Uint8Array([byte]));
      // A byte the code page leaves undefined keeps a private character.
      if (char.length !== 1 || char === "\ufffd" || used.has(char)) char = String.fromCharCode(0xf700 + byte);
      used.add(char);
      chars.push(char);
    }
    pages[name] = { chars, bytes: new Map(chars.map((char, byte) => [char, byte])) };
  }
  return pages;
})();

const codePageSelect = $("#codepage");
const page = () => codePages[codePageSelect.value];

// Bytes as one line of text, every byte visible.
function textOf(bytes) {
  let text = "";
  for (const byte of bytes) text += page().chars[byte];
  return text;
}

// Bytes as lines: each CR LF pair ends a line.
function linesOf(bytes) {
  const { chars } = page();
  let text = "";
  for (let k = 0; k < bytes.length; ++k) {
    if (bytes[k] === 13 && bytes[k + 1] === 10) {
      text += "\n";
      ++k;
    } else {
      text += chars[bytes[k]];
    }
  }
  return text;
}

// The inverse of linesOf; throws naming the first character the code page has not.
function bytesOfLines(text, pageName = codePageSelect.value) {
  const { bytes } = codePages[pageName];
  const out = [];
  for (const char of text) {
    if (char === "\n") out.push(13, 10);
    else if (bytes.has(char)) out.push(bytes.get(char));
    else throw new Error(`"${char}" (U+${char.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}) is not in ${pageName.toUpperCase()}; the INI keeps bytes of one code page`);
  }
  return new Uint8Array(out);
}

// Texts on the page re-read when the code page changes.
const shownTexts = [];
function shownText(bytes, asLines = false) {
  const node = element("span", { class: "text" });
  node.textContent = asLines ? linesOf(bytes) : textOf(bytes);
  shownTexts.push({ node: new WeakRef(node), bytes, asLines });
  return node;
}

const editors = [];
codePageSelect.addEventListener("change", () => {
  for (const { node, bytes, asLines } of shownTexts) {
    const live = node.deref();
    if (live) live.textContent = asLines ? linesOf(bytes) : textOf(bytes);
  }
  for (const editor of editors) editor.redecode();
});

const hex = (value, digits = 4) => "#" + value.toString(16).toUpperCase().padStart(digits, "0");
const addressText = (value) => `${value} (${hex(value)})`;
// A download of the bytes `make` gives. They and their Blob URL are made when
// the link is first about to be used (pointed at, focused or clicked: a
// click's download reads the link after its handlers ran), as making
// thousands at once would hold the page up.
function downloadLink(make, name, text) {
  const link = element("a", { href: "#", download: name, class: "download" }, text);
  const ready = () => {
    if (link.getAttribute("href") === "#") link.href = URL.createObjectURL(new Blob([make()], { type: "application/octet-stream" }));
  };
  for (const event of ["pointerenter", "focus", "click"]) link.addEventListener(event, ready);
  return link;
}

// The names of the files tunsnip writes come as the bytes it wrote, one
// character a byte; they are shown as UTF-8 (a byte that is none as U+FFFD).
const nameDecoder = new TextDecoder("utf-8");
const nameText = (name) => nameDecoder.decode(nameBytes(name));

// ---- Memory map

const kMapWidth = 1024;
const kLane = 14;
const kTop = 26;
const x = (address) => (address / 65536) * kMapWidth;

function blockCaption(block) {
  const bin = nameText(block.bin);
  if (block.length === 0) return `${bin}: 0 bytes at ${addressText(block.address)}`;
  const last = block.address + block.length - 1;
  return `${bin}: ${block.address}\u2013${last} (${hex(block.address)}\u2013${hex(last)}), ${block.length} bytes`;
}

// One lane per block that would cover another, so that none hides one.
function lanesOf(blocks) {
  const ends = [];
  return blocks.map((block) => {
    let lane = ends.findIndex((end) => end <= block.address);
    if (lane < 0) lane = ends.push(0) - 1;
    ends[lane] = block.address + Math.max(block.length, 1);
    return lane;
  });
}

function memoryMap(song, sharedBins) {
  const lanes = lanesOf(song.blocks);
  const laneCount = Math.max(1, ...lanes.map((lane) => lane + 1));
  const height = kTop + laneCount * kLane + 26;
  const picture = svg("svg", { viewBox: `0 0 ${kMapWidth} ${height}`, role: "img", "aria-label": "Z80 memory, 64 KiB" });
  const caption = element("div", { class: "caption mono" });
  for (let address = 0; address <= 65536; address += 8192) {
    const last = address === 65536;
    picture.append(
      svg("line", { class: "axis", x1: x(address), x2: x(address), y1: kTop - 4, y2: height - 20 }),
      svg("text", { x: last ? kMapWidth - 2 : x(address) + 2, y: height - 8, "text-anchor": last ? "end" : "start" }, hex(Math.min(address, 65535))),
    );
  }
  song.blocks.forEach((block, k) => {
    const shared = sharedBins.has(block.bin);
    const rect = svg("rect", {
      class: shared ? "block shared" : "block", tabindex: "0",
      x: x(block.address), y: kTop + lanes[k] * kLane, height: kLane - 3,
      // A few bytes still show: most blocks are small beside 64 KiB.
      width: Math.max(x(Math.min(block.address + block.length, 65536)) - x(block.address), 3),
      "data-address": block.address, "data-length": block.length, "data-bin": nameText(block.bin),
    }, svg("title", {}, blockCaption(block) + (shared ? ", shared with another song" : "")));
    const show = () => (caption.textContent = blockCaption(block) + (shared ? " \u2014 shared" : ""));
    rect.addEventListener("mouseenter", show);
    rect.addEventListener("focus", show);
    picture.append(rect);
  });
  const init = song.init || (song.blocks[0] ? song.blocks[0].address : 0);
  for (const [kind, address, label] of [["init", init, "init"], ["interrupt", song.interrupt, "interrupt"], ["stack", song.stack, "stack"]]) {
    picture.append(svg("g", { class: `marker ${kind}`, "data-address": address },
      svg("line", { x1: x(address), x2: x(address), y1: 2, y2: height - 20 }),
      svg("text", { x: x(address) > kMapWidth - 80 ? x(address) - 2 : x(address) + 2, y: kind === "interrupt" ? 20 : 10, "text-anchor": x(address) > kMapWidth - 80 ? "end" : "start" }, label),
      svg("title", {}, `${label}: ${addressText(address)}`)));
  }
  return element("div", { class: "map" }, picture, caption);
}

function songsView(result) {
  const sharedBins = new Set();
  const seen = new Map();
  result.songs.forEach((song, k) => {
    for (const block of song.blocks) {
      if (seen.has(block.bin) && seen.get(block.bin) !== k) sharedBins.add(block.bin);
      seen.set(block.bin, seen.get(block.bin) ?? k);
    }
  });
  const table = element("table", { class: "songs" }, element("tr", {},
    ...["#", "Name", "Registers (high, low)", "Stack", "Init", "Interrupt", "Blocks"].map((h) => element("th", {}, h))));
  const maps = element("div", {});
  result.songs.forEach((song, k) => {
    table.append(element("tr", {},
      element("td", {}, String(k)), element("td", {}, shownText(song.name)),
      element("td", { class: "mono" }, `${hex(song.highRegByte, 2)}, ${hex(song.lowRegByte, 2)}`),
      element("td", { class: "mono" }, addressText(song.stack)),
      element("td", { class: "mono" }, song.init ? addressText(song.init) : "0 (first block)"),
      element("td", { class: "mono" }, addressText(song.interrupt)),
      element("td", { class: "mono" }, song.blocks.map((b) => `${nameText(b.bin)} at ${hex(b.address)}, ${b.length}`).join("; "))));
    maps.append(element("h4", {}, `Song ${k}: `, shownText(song.name)), memoryMap(song, sharedBins));
  });
  const legend = element("p", { class: "legend hint" },
    element("span", {}, element("i", { class: "swatch", style: "background:#2a6fb0" }), "a block of this song alone"),
    element("span", {}, element("i", { class: "swatch", style: "background:#c77c11" }), "a block several songs share"),
    element("span", {}, "lines: init (green), interrupt (purple), stack (red)"));
  return element("div", { class: "songs-view" }, table, element("h3", {}, "Memory"), legend, maps);
}

// What tunsnip said and what it found.
function runView(result) {
  const view = element("div", { class: "run" });
  if (result.said) view.append(element("p", { class: "said" }, result.said.replace(/[\0-\x1f\x7f]/g, (c) => "\\x" + c.charCodeAt(0).toString(16).padStart(2, "0"))));
  view.append(element("p", {}, `Exit status ${result.status}` + (result.status ? ` (${result.statusWords})` : "")));
  const console = element("pre", { class: "console" });
  console.append(shownText(result.console, true));
  view.append(console);
  if (result.outcome === "done") {
    view.append(element("p", {}, "Author: ", shownText(result.author)), element("p", {}, "Misc: ", shownText(result.misc)));
    view.append(songsView(result));
  }
  return view;
}

// ---- Editing and building

let nextBuild = 0;
const pendingBuilds = new Map();

function editorView(result, original) {
  const iniFile = result.files.find((file) => file.name.endsWith(".INI"));
  if (!iniFile) return element("div");
  const iniName = nameText(iniFile.name);
  // Each BIN file by its name as tunsnip wrote it, its content replaceable.
  const bins = result.files.filter((file) => file !== iniFile).map(({ name, bytes }) => ({ name, bytes }));
  let iniBytes = iniFile.bytes;
  const gutter = element("div", { class: "gutter mono", "aria-hidden": "true" });
  const textarea = element("textarea", { class: "ini", spellcheck: "false", "aria-label": iniName, rows: "20" });
  const fitGutter = () => {
    const count = textarea.value.split("\n").length;
    if (gutter.childElementCount !== count) {
      gutter.replaceChildren(...Array.from({ length: count }, (_, k) => element("div", {}, String(k + 1))));
    }
    textarea.rows = count;
  };
  const clearErrorLine = () => gutter.querySelectorAll(".error-line").forEach((line) => line.classList.remove("error-line"));
  textarea.addEventListener("input", () => { fitGutter(); clearErrorLine(); });
  // The text is read again in a new code page from the bytes it stands for in the old one.
  let decodedWith = null;
  const editor = {
    redecode() {
      if (decodedWith) {
        try { iniBytes = bytesOfLines(textarea.value, decodedWith); } catch { /* the last bytes it held */ }
      }
      decodedWith = codePageSelect.value;
      textarea.value = linesOf(iniBytes);
      fitGutter();
    },
  };
  editors.push(editor);

  const binList = element("ul", { class: "bins" });
  for (const bin of bins) {
    const name = nameText(bin.name);
    const size = element("span", { class: "hint" }, ` ${bin.bytes.length} bytes`);
    const item = element("li", { "data-bin": name }, element("code", {}, name), size, " \u2014 drop a file here to replace it, or ");
    const replace = (file) => file.arrayBuffer().then((buffer) => {
      bin.bytes = new Uint8Array(buffer);
      size.textContent = ` ${buffer.byteLength} bytes, from ${file.name}`;
      item.classList.add("replaced");
    });
    const choose = element("button", { type: "button" }, "choose one");
    choose.addEventListener("click", () => {
      const input = element("input", { type: "file" });
      input.addEventListener("change", () => input.files[0] && replace(input.files[0]));
      input.click();
    });
    item.append(choose);
    item.addEventListener("dragover", (event) => { event.preventDefault(); event.stopPropagation(); item.classList.add("over"); });
    item.addEventListener("dragleave", () => item.classList.remove("over"));
    item.addEventListener("drop", (event) => {
      event.preventDefault();
      event.stopPropagation();
      item.classList.remove("over");
      if (event.dataTransfer.files[0]) replace(event.dataTransfer.files[0]);
    });
    binList.append(item);
  }

  const button = element("button", { type: "button", class: "build" }, "Build");
  const outcome = element("div", { class: "build-outcome" });
  button.addEventListener("click", () => {
    clearErrorLine();
    let bytes;
    try {
      bytes = bytesOfLines(textarea.value);
    } catch (error) {
      outcome.replaceChildren(element("p", { class: "build-failure" }, error.message));
      return;
    }
    iniBytes = bytes;
    const id = ++nextBuild;
    button.disabled = true;
    outcome.replaceChildren(element("p", { class: "hint" }, "Building\u2026"));
    pendingBuilds.set(id, (message) => {
      button.disabled = false;
      showBuilt(message, outcome, gutter, textarea);
    });
    worker.postMessage({
      type: "build", id,
      ini: { name: iniFile.name, bytes },
      bins,
      original,
    });
  });
  editor.redecode();
  return element("div", { class: "edit" },
    element("h3", {}, "Edit and build"),
    element("p", { class: "hint" }, `${iniName}: a CR LF pair is a line end; any other control byte shows as its control picture (U+2400 to U+2421) and is written back as the byte it was.`),
    element("div", { class: "editor" }, gutter, textarea),
    element("p", {}, "BIN files:"), binList, button, outcome);
}

function showBuilt({ built, rebuilt }, outcome, gutter, textarea) {
  const parts = built.notices.map((notice) => element("p", { class: "notice mono" }, notice.message));
  if (built.failure) {
    parts.push(element("p", { class: "build-failure mono" }, built.failure.message));
    const at = built.line;
    if (at > 0) {
      const line = gutter.children[at - 1];
      if (line) {
        line.classList.add("error-line");
        line.scrollIntoView({ block: "nearest" });
      }
      const lines = textarea.value.split("\n");
      const start = lines.slice(0, at - 1).reduce((sum, text) => sum + text.length + 1, 0);
      textarea.setSelectionRange(start, start + (lines[at - 1] || "").length);
    }
  } else {
    const name = rebuilt.input.name;
    parts.push(element("p", {}, `Built ${built.ay.length} bytes: `, downloadLink(() => built.ay, name, name)));
    parts.push(element("h4", {}, "The built file, taken apart again"), runView(rebuilt));
  }
  outcome.replaceChildren(...parts);
}

// ---- Taking apart

let run = 0;
let expected = 0;
const progress = $("#progress");
const progressText = $("#progress-text");

function resultRow(result) {
  const name = result.input.name;
  const zipName = result.input.folder.split("/").pop() + ".zip";
  const row = element("details", { class: `result ${result.outcome}`, "data-path": result.input.path, "data-outcome": result.outcome, "data-status": result.status });
  row.append(element("summary", {},
    element("span", { class: "name mono" }, result.input.path),
    element("span", { class: "outcome" }, result.outcome === "done" ? "done" : result.said || result.outcome),
    downloadLink(() => zipFiles(result.files), zipName, zipName)));
  row.addEventListener("toggle", () => {
    if (!row.open || row.dataset.shown) return;
    row.dataset.shown = "yes";
    const original = { name, bytes: result.bytes };
    row.append(runView(result), editorView(result, original));
  }, { passive: true });
  return row;
}

// Rows are added a few milliseconds' worth a frame, so that thousands of
// results never hold up a click; the end is shown after the last row.
const kFrameBudgetMilliseconds = 6;
let pendingRows = [];
let shown = 0;
let finish = null;
function showRows() {
  const until = performance.now() + kFrameBudgetMilliseconds;
  const fragment = document.createDocumentFragment();
  let taken = 0;
  while (taken < pendingRows.length && (taken % 16 !== 0 || performance.now() < until)) {
    fragment.append(resultRow(pendingRows[taken++]));
  }
  pendingRows = pendingRows.slice(taken);
  shown += taken;
  $("#results").append(fragment);
  progress.value = shown;
  progressText.textContent = `${shown} of ${expected} files`;
  if (pendingRows.length) requestAnimationFrame(showRows);
  else if (finish) finish();
}

function showEnd({ summary }) {
  finish = null;
  $("#summary").textContent = summary;
  document.body.dataset.state = "done";
  performance.mark("take-apart-done");
  const only = $("#results details.result");
  if (expected === 1 && only) only.open = true;
}

worker.onmessage = ({ data }) => {
  if (data.type === "ready") {
    document.body.dataset.ready = "yes";
    return;
  }
  if (data.type === "built") {
    pendingBuilds.get(data.id)?.(data);
    pendingBuilds.delete(data.id);
    return;
  }
  if (data.run !== run) return;
  if (data.type === "plan") {
    expected = data.count;
    progress.max = Math.max(expected, 1);
    progressText.textContent = `0 of ${expected} files`;
  } else if (data.type === "results") {
    if (!pendingRows.length) requestAnimationFrame(showRows);
    pendingRows.push(...data.results);
  } else if (data.type === "batch-zip") {
    $("#batch").replaceChildren("All of them, laid out as tunsnip-batch lays out its folders, with its report: ",
      downloadLink(() => data.zip, "parts.zip", "parts.zip"));
    performance.mark("batch-zip-offered");
  } else if (data.type === "done") {
    if (pendingRows.length) finish = () => showEnd(data);
    else showEnd(data);
  }
};

function start(files) {
  if (!files.length) return;
  performance.mark("take-apart-start");
  ++run;
  expected = files.length;
  shown = 0;
  pendingRows = [];
  finish = null;
  document.body.dataset.state = "working";
  $("#work").hidden = false;
  $("#results").replaceChildren();
  // What showed the last run's files goes with them.
  shownTexts.length = 0;
  editors.length = 0;
  $("#summary").textContent = "";
  $("#batch").replaceChildren();
  progress.value = 0;
  progress.max = files.length;
  progressText.textContent = `0 of ${files.length} files`;
  worker.postMessage({ type: "take-apart", run, paths: files.map((file) => file.path) });
  files.run = run;
  postFiles(files);
}

// Handing a File to the worker costs the page's thread more than reading it
// here, where the reads run side by side off the thread, and handing its
// bytes over costs nothing: they move. A share a message, with room for input
// between, and a few shares read ahead so that the worker never waits for one.
const kFilesAMessage = 32;
const kSharesAhead = 4;
async function postFiles(files) {
  const readShare = (from) => Promise.all(files.slice(from, from + kFilesAMessage)
    .map(async ({ path, file }) => ({ path, bytes: await file.arrayBuffer() })));
  const reading = [];
  for (let from = 0; from < files.length && reading.length < kSharesAhead; from += kFilesAMessage) reading.push(readShare(from));
  for (let from = 0; from < files.length && files.run === run; from += kFilesAMessage) {
    const read = await reading.shift();
    const next = from + kSharesAhead * kFilesAMessage;
    if (next < files.length) reading.push(readShare(next));
    if (files.run !== run) return;
    worker.postMessage({ type: "files", run, files: read }, read.map(({ bytes }) => bytes));
  }
}

$("#files").addEventListener("change", (event) => {
  start([...event.target.files].map((file) => ({ path: file.name, file })));
  event.target.value = "";
});

// A dropped folder is read whole, its files under their paths below the drop.
async function entriesOf(entry, path, into) {
  if (entry.isFile) {
    into.push({ path, file: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length) break;
      for (const child of batch) await entriesOf(child, `${path}/${child.name}`, into);
    }
  }
}

const drop = $("#drop");
const dropNotice = $("#drop-notice");
document.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
document.addEventListener("dragleave", (event) => { if (!event.relatedTarget) drop.classList.remove("over"); });
document.addEventListener("drop", async (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  // Both ways in are taken now: the drop's data is gone after the first await.
  const items = [...event.dataTransfer.items].filter((item) => item.kind === "file");
  const dropped = items.map((item) => ({ entry: item.webkitGetAsEntry(), file: item.getAsFile() }));
  const files = [];
  const folders = [];
  for (const { entry, file } of dropped) {
    const found = [];
    try {
      await entriesOf(entry, entry.name, found);
      files.push(...found);
    } catch {
      // Chromium lets a page opened from disk read a dropped file, but not
      // through the entries that folders need.
      if (entry && entry.isDirectory) folders.push(entry.name);
      else if (file) files.push({ path: file.name, file });
    }
  }
  dropNotice.textContent = folders.length
    ? `This browser does not let a page opened from disk read a dropped folder (${folders.join(", ")}). ` +
      "Drop the files themselves, or open the page from a web server (see the README)."
    : "";
  start(files);
});
