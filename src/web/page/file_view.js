// One file opened: what tunsnip said, its songs in a table and on memory
// maps, each block's bytes, and the editor.
import { element, hex, nameText } from "./dom.js";
import { editorView } from "./editor.js";
import { initWords, interruptWords, stackWords } from "./entry_points.js";
import { blockCaption, memoryMap } from "./memory_map.js";
import { listenButtons } from "./player_view.js";
import { onWorker, toWorker } from "./worker_link.js";
import { shownText } from "./shown_text.js";

// The BIN files more than one song loads.
function sharedBinsOf(songs) {
  const songsOfBin = new Map();
  songs.forEach((song, k) => song.blocks.forEach(({ bin }) => songsOfBin.set(bin, (songsOfBin.get(bin) ?? new Set()).add(k))));
  return new Set([...songsOfBin].filter(([, of]) => of.size > 1).map(([bin]) => bin));
}

// Sixteen bytes a line, each line at its Z80 address.
function hexLines(bytes, address) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const row = bytes.subarray(at, at + 16);
    const codes = Array.from(row, (byte) => byte.toString(16).toUpperCase().padStart(2, "0")).join(" ");
    const chars = Array.from(row, (byte) => (byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : ".")).join("");
    lines.push(`${hex((address + at) & 0xffff).slice(1)}  ${codes.padEnd(47)}  ${chars}`);
  }
  return lines.join("\n");
}

function hexView(block, files) {
  const file = files.find((candidate) => candidate.name === block.bin);
  const bytes = file ? file.bytes.subarray(0, block.length) : new Uint8Array(0);
  return element("div", { class: "hex", "data-bin": nameText(block.bin) },
    element("h5", {}, blockCaption(block)),
    element("pre", { class: "mono", tabindex: "0", "aria-label": `the bytes of ${nameText(block.bin)}` }, hexLines(bytes, block.address)));
}

const cell = (label, ...content) => element("td", { "data-label": label }, ...content);

// The song's code, asked of the worker when first opened: what its init and
// interrupt routines reach through calls and jumps.
const listings = new Map();
let nextListing = 0;
onWorker("listing", ({ id, text }) => {
  listings.get(id)?.(text);
  listings.delete(id);
});
function codeView(result, song) {
  const listing = element("pre", { class: "mono listing", tabindex: "0", "aria-label": `the code of song ${song}` });
  const view = element("details", { class: "code" }, element("summary", {}, "Code from init and interrupt"), listing);
  view.addEventListener("toggle", () => {
    if (!view.open || listing.textContent) return;
    const id = ++nextListing;
    listings.set(id, (text) => (listing.textContent = text));
    toWorker({ type: "listing", id, bytes: result.bytes.slice(), song });
  });
  return view;
}

function songsView(result) {
  const shared = sharedBinsOf(result.songs);
  const headings = ["#", "Name", "Registers (high, low)", "Stack", "Init", "Interrupt", "Blocks"];
  const baseName = result.input.name.replace(/\.[^./]*$/, "");
  const table = element("table", { class: "songs" },
    element("thead", {}, element("tr", {}, ...headings.map((heading) => element("th", { scope: "col" }, heading)))));
  const body = element("tbody");
  const maps = element("div", {});
  result.songs.forEach((song, k) => {
    body.append(element("tr", {},
      cell("#", String(k)),
      cell("Name", shownText(song.name, result), element("br"),
        listenButtons(result, k, shownText(song.name, result).textContent, baseName)),
      cell("Registers", element("span", { class: "mono" }, `${hex(song.highRegByte, 2)}, ${hex(song.lowRegByte, 2)}`)),
      cell("Stack", stackWords(song, true)), cell("Init", initWords(song, true)), cell("Interrupt", interruptWords(song, true)),
      cell("Blocks", element("span", { class: "mono" }, song.blocks.map((b) => `${nameText(b.bin)} at ${hex(b.address)}, ${b.length}`).join("; ")))));
    const bytes = element("div", { class: "block-bytes" });
    const onBlock = (block) => {
      bytes.replaceChildren(hexView(block, result.files));
      bytes.querySelector("pre").focus();
    };
    maps.append(element("h4", {}, `Song ${k}: `, shownText(song.name, result)),
      element("p", { class: "hint" }, `init ${initWords(song)} \u00b7 interrupt ${interruptWords(song)} \u00b7 stack ${stackWords(song)}`),
      memoryMap(song, shared, onBlock), bytes, codeView(result, k));
  });
  table.append(body);
  const legend = element("p", { class: "legend hint" },
    element("span", {}, element("i", { class: "swatch alone" }), "a block of this song alone"),
    element("span", {}, element("i", { class: "swatch shared" }), "a block several songs share"),
    element("span", {}, "lines: init (green), interrupt (purple), stack (red); a block opens its bytes"));
  return element("div", { class: "songs-view" }, element("div", { class: "table-frame" }, table), element("h3", {}, "Memory"), legend, maps);
}

// What tunsnip printed, once, then for a file taken apart its songs.
function runView(result) {
  const view = element("div", { class: "run" });
  if (result.outcome === "not-read") return view;
  view.append(element("p", { class: "hint" }, "What tunsnip printed:"),
    shownText(result.console, result, { asLines: true, tag: "pre" }));
  view.lastChild.classList.add("console");
  if (result.outcome === "done") view.append(songsView(result));
  return view;
}

export function fileView(result) {
  return element("div", { class: "file-view" }, runView(result), editorView(result, runView));
}
