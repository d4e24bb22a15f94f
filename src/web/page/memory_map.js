// A song's place in the Z80's 64 KiB: its blocks, its entry points and its
// stack, zoomed and panned down to single bytes (wheel, pinch, drag, the
// buttons, or keys on the focused map: + - arrows, 0 for all, F to fit).
import { addressText, element, hex, nameText, svg } from "./dom.js";
import { markersOf } from "./entry_points.js";

const kAll = 65536;
const kFewestBytes = 16;
const kLane = 16;
const kTop = 34;
const kAxis = 22;
// No block is drawn narrower than this, however far out the view is.
const kNarrowestBlock = 3;
const kTickSpacing = 80;

export function blockCaption(block) {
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

// The addresses the blocks and entry points take, with a little room around.
function usedRange(song) {
  const ends = song.blocks.flatMap((block) => [block.address, Math.min(block.address + Math.max(block.length, 1), kAll)]);
  for (const marker of markersOf(song)) if (marker.kind !== "stack") ends.push(marker.address, marker.address + 1);
  if (!ends.length) return { from: 0, to: kAll };
  const from = Math.min(...ends);
  const to = Math.max(...ends);
  const room = Math.max((to - from) * 0.04, 2);
  return { from: from - room, to: to + room };
}

// `onBlock(block)` is called when a block is opened (clicked, or Enter on it).
export function memoryMap(song, sharedBins, onBlock) {
  const lanes = lanesOf(song.blocks);
  const height = kTop + Math.max(1, ...lanes.map((lane) => lane + 1)) * kLane + kAxis;
  const picture = svg("svg", { class: "map-picture", height, tabindex: "0", role: "group",
    "aria-label": "Z80 memory: wheel or + and - to zoom, drag or arrows to move, 0 for all of it, F to fit" });
  const range = element("span", { class: "range mono" });
  const caption = element("div", { class: "caption mono" });
  const view = { from: 0, to: kAll };
  let width = 0;

  const xOf = (address) => ((address - view.from) * width) / (view.to - view.from);
  const addressAt = (x) => view.from + (x / width) * (view.to - view.from);
  // Where a pointer is across the picture, whatever part of it is under it.
  const across = (event) => event.clientX - picture.getBoundingClientRect().left;

  function setView(from, to) {
    const span = Math.min(Math.max(to - from, kFewestBytes), kAll);
    view.from = Math.min(Math.max(from, 0), kAll - span);
    view.to = view.from + span;
    draw();
  }
  const zoomAround = (address, factor) => {
    const span = (view.to - view.from) * factor;
    const from = address - (address - view.from) * factor;
    setView(from, from + span);
  };
  const zoomMiddle = (factor) => zoomAround((view.from + view.to) / 2, factor);
  const pan = (share) => setView(view.from + (view.to - view.from) * share, view.to + (view.to - view.from) * share);
  const fit = () => { const used = usedRange(song); setView(used.from, used.to); };

  function draw() {
    width = picture.clientWidth;
    if (!width) return;
    picture.setAttribute("viewBox", `0 0 ${width} ${height}`);
    const span = view.to - view.from;
    range.textContent = `${hex(Math.floor(view.from))}\u2013${hex(Math.min(Math.ceil(view.to), kAll) - 1)} (${Math.round(span)} bytes in view)`;
    const parts = [];
    let step = 1;
    while ((step * width) / span < kTickSpacing) step *= 2;
    for (let address = Math.ceil(view.from / step) * step; address <= view.to && address < kAll; address += step) {
      const x = xOf(address);
      parts.push(svg("line", { class: "axis", x1: x, x2: x, y1: kTop - 4, y2: height - kAxis + 4 }));
      // A label that would run past the right edge is left out.
      if (x < width - 48) parts.push(svg("text", { class: "tick", x: x + 2, y: height - 8 }, hex(address)));
    }
    // Entry points under the blocks: a line never hides one.
    for (const { kind, address, label } of markersOf(song)) {
      if (address < view.from || address > view.to) continue;
      const x = xOf(address);
      const row = { init: 10, interrupt: 20, stack: 30 }[kind];
      const right = x > width - 90;
      parts.push(svg("g", { class: `marker ${kind}`, "data-address": address },
        svg("line", { x1: x, x2: x, y1: row - 8, y2: height - kAxis }),
        svg("text", { x: right ? x - 3 : x + 3, y: row, "text-anchor": right ? "end" : "start" }, label),
        svg("title", {}, `${label}: ${addressText(Math.min(address, kAll - 1))}`)));
    }
    song.blocks.forEach((block, k) => {
      const end = Math.min(block.address + block.length, kAll);
      if (end < view.from || block.address > view.to) return;
      const shared = sharedBins.has(block.bin);
      const x = Math.max(xOf(block.address), 0);
      const rect = svg("rect", {
        class: shared ? "block shared" : "block", tabindex: "0", role: "button",
        x, y: kTop + lanes[k] * kLane, height: kLane - 3,
        width: Math.max(Math.min(xOf(end), width) - x, kNarrowestBlock),
        "data-address": block.address, "data-length": block.length, "data-bin": nameText(block.bin),
        "aria-label": blockCaption(block) + (shared ? ", shared with another song" : "") + ": open its bytes",
      }, svg("title", {}, blockCaption(block) + (shared ? ", shared with another song" : "")));
      const show = () => (caption.textContent = blockCaption(block) + (shared ? " \u2014 shared" : ""));
      rect.addEventListener("mouseenter", show);
      rect.addEventListener("focus", show);
      rect.addEventListener("click", () => onBlock(block));
      rect.addEventListener("keydown", (event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          event.stopPropagation();
          onBlock(block);
        }
      });
      parts.push(rect);
    });
    picture.replaceChildren(...parts);
  }

  picture.addEventListener("wheel", (event) => {
    event.preventDefault();
    const lines = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? 16 : 1;
    zoomAround(addressAt(across(event)), Math.exp(event.deltaY * lines * 0.002));
  }, { passive: false });

  // One pointer drags the view along; two pinch it.
  const pointers = new Map();
  let gesture = null;
  picture.addEventListener("pointerdown", (event) => {
    pointers.set(event.pointerId, across(event));
    gesture = { pointers: new Map(pointers), view: { ...view } };
  });
  picture.addEventListener("pointermove", (event) => {
    if (!pointers.has(event.pointerId) || !gesture) return;
    pointers.set(event.pointerId, across(event));
    const bytesPerPixel = (gesture.view.to - gesture.view.from) / width;
    const [a, b] = [...gesture.pointers.keys()];
    if (pointers.size === 1) {
      const moved = pointers.get(a) - gesture.pointers.get(a);
      if (Math.abs(moved) < 3 && !picture.hasPointerCapture(event.pointerId)) return;
      picture.setPointerCapture(event.pointerId);
      setView(gesture.view.from - moved * bytesPerPixel, gesture.view.to - moved * bytesPerPixel);
    } else if (b !== undefined && pointers.has(b)) {
      const before = Math.abs(gesture.pointers.get(a) - gesture.pointers.get(b)) || 1;
      const now = Math.abs(pointers.get(a) - pointers.get(b)) || 1;
      const middle = gesture.view.from + ((gesture.pointers.get(a) + gesture.pointers.get(b)) / 2) * bytesPerPixel;
      const factor = before / now;
      const from = middle - (middle - gesture.view.from) * factor;
      setView(from, from + (gesture.view.to - gesture.view.from) * factor);
    }
  });
  const release = (event) => {
    pointers.delete(event.pointerId);
    gesture = pointers.size ? { pointers: new Map(pointers), view: { ...view } } : null;
  };
  picture.addEventListener("pointerup", release);
  picture.addEventListener("pointercancel", release);

  picture.addEventListener("keydown", (event) => {
    const act = { "+": () => zoomMiddle(0.5), "=": () => zoomMiddle(0.5), "-": () => zoomMiddle(2),
      ArrowLeft: () => pan(-0.1), ArrowRight: () => pan(0.1), 0: () => setView(0, kAll), f: fit, F: fit }[event.key];
    if (!act) return;
    event.preventDefault();
    act();
  });

  const button = (text, label, act) => {
    const made = element("button", { type: "button", "aria-label": label }, text);
    made.addEventListener("click", act);
    return made;
  };
  const tools = element("div", { class: "map-tools" },
    button("\u2212", "Zoom out", () => zoomMiddle(2)), button("+", "Zoom in", () => zoomMiddle(0.5)),
    button("Fit to what is used", "Fit to what is used", fit), button("All 64 KiB", "All 64 KiB", () => setView(0, kAll)), range);
  new ResizeObserver(draw).observe(picture);
  fit();
  return element("div", { class: "map" }, tools, picture, caption);
}
