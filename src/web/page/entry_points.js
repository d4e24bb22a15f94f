// A song's entry points and stack, in the words of what they do: some values
// stand for more than an address.
import { hex } from "./dom.js";

// The entry addresses' value for "no routine here", written DUMMY in the INI.
export const kDummy = 27;

export const initAddress = (song) => (song.init === 0 && song.blocks[0] ? song.blocks[0].address : song.init);

// Each in a few words for a table (`brief`), or in a sentence's.
export function initWords(song, brief = false) {
  if (song.init === kDummy) return brief ? "DUMMY (none)" : "DUMMY (27): no routine";
  if (song.init === 0) {
    if (!song.blocks[0]) return brief ? "0 (no block)" : "0: no block to start";
    return brief ? `0 (${hex(initAddress(song))})` : `0: the first block's address, ${hex(initAddress(song))}`;
  }
  return `${hex(song.init)} (${song.init})`;
}

export function interruptWords(song, brief = false) {
  if (song.interrupt === kDummy) return brief ? "DUMMY (none)" : "DUMMY (27): no routine";
  if (song.interrupt === 0) return brief ? "0 (none, IM 2)" : "0: none called (the player sets IM 2)";
  return `${hex(song.interrupt)} (${song.interrupt})`;
}

export function stackWords(song, brief = false) {
  if (song.stack === 0) return brief ? "0 (the top)" : "0: the top of memory (the first push lands at #FFFE)";
  return `${hex(song.stack)} (${song.stack})`;
}

// Where each is drawn on the memory map; none for what is no address.
export function markersOf(song) {
  const markers = [];
  if (song.init !== kDummy && (song.init !== 0 || song.blocks[0])) markers.push({ kind: "init", address: initAddress(song), label: "init" });
  if (song.interrupt !== kDummy && song.interrupt !== 0) markers.push({ kind: "interrupt", address: song.interrupt, label: "interrupt" });
  // A stack of 0 is below 65536: the top of memory.
  markers.push({ kind: "stack", address: song.stack === 0 ? 65536 : song.stack, label: "stack" });
  return markers;
}
