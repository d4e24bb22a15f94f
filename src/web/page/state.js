// What the page holds, in one place: the run under way and its results, what
// the person chose, and what must be let go when the next run begins.
export const state = {
  // The INI's keys the page writes, as the worker's module names them.
  iniKeys: null,
  // The latest pick's number: what the worker says of an earlier one is dropped.
  run: 0,
  // The files of folders given, by path, until the worker says which are inputs.
  files: new Map(),
  // How many files this run takes apart, and its results in the order they came.
  expected: 0,
  results: [],
  // "auto" reads each file's texts in the code page guessed for it.
  codePage: "auto",
  // How the list is shown.
  filter: "",
  sort: "found",
  failuresFirst: false,
  // Texts on the page, read again when the code page changes.
  shownTexts: [],
  // Open editors, whose text is read again in a new code page.
  editors: [],
  // Blob URLs of this run's downloads, revoked when the next run begins.
  urls: new Set(),
  // Builds the worker has not answered yet, by their number.
  builds: new Map(),
  nextBuild: 0,
};
