// A song's entry points and stack, in the words of what they do: some values
// stand for more than an address.
import { hex } from "./dom.js";
import { state } from "./state.js";

// An entry address the INI writes as DUMMY stands for no routine. The
// module names both (the init address comes resolved: a stored 0 is the
// first block's address).
const isDummy = (address) => address === state.iniKeys.dummyAddress;
const dummyWords = (brief) => (brief ? `${state.iniKeys.dummy} (none)` : `${state.iniKeys.dummy} (${state.iniKeys.dummyAddress}): no routine`);

// Each in a few words for a table (`brief`), or in a sentence's.
export function initWords(song, brief = false) {
  if (isDummy(song.init)) return dummyWords(brief);
  return `${hex(song.init)} (${song.init})`;
}

export function interruptWords(song, brief = false) {
  if (isDummy(song.interrupt)) return dummyWords(brief);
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
  if (!isDummy(song.init)) markers.push({ kind: "init", address: song.init, label: "init" });
  if (!isDummy(song.interrupt) && song.interrupt !== 0) markers.push({ kind: "interrupt", address: song.interrupt, label: "interrupt" });
  // A stack of 0 is below 65536: the top of memory.
  markers.push({ kind: "stack", address: song.stack === 0 ? 65536 : song.stack, label: "stack" });
  return markers;
}
