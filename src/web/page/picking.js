// The ways files come in: the file picker (AY and zip files), the folder
// picker, and a drop of files and folders anywhere on the page. Each calls
// `start(groups)` with what was given, as run_inputs.js takes it.
import { $ } from "./dom.js";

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

export function listenForFiles(start) {
  $("#files").addEventListener("change", (event) => {
    start([...event.target.files].map((file) => ({ top: file.name, files: [{ path: file.name, file }] })));
    event.target.value = "";
  });
  $("#folder").addEventListener("change", (event) => {
    const groups = new Map();
    for (const file of event.target.files) {
      const path = file.webkitRelativePath || file.name;
      const top = path.split("/")[0];
      if (!groups.has(top)) groups.set(top, { top, files: [] });
      groups.get(top).files.push({ path, file });
    }
    start([...groups.values()]);
    event.target.value = "";
  });

  const drop = $("#drop");
  const notice = $("#drop-notice");
  document.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
  document.addEventListener("dragleave", (event) => { if (!event.relatedTarget) drop.classList.remove("over"); });
  document.addEventListener("drop", async (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    // Both ways in are taken now: the drop's data is gone after the first await.
    const dropped = [...event.dataTransfer.items].filter((item) => item.kind === "file")
      .map((item) => ({ entry: item.webkitGetAsEntry(), file: item.getAsFile() }));
    const groups = [];
    const unread = [];
    for (const { entry, file } of dropped) {
      const found = [];
      try {
        await entriesOf(entry, entry.name, found);
        groups.push({ top: entry.name, files: found });
      } catch {
        // Chromium lets a page opened from disk read a dropped file, but not
        // through the entries that folders need.
        if (entry && entry.isDirectory) unread.push(entry.name);
        else if (file) groups.push({ top: file.name, files: [{ path: file.name, file }] });
      }
    }
    notice.textContent = unread.length
      ? `This browser does not let a page opened from disk read a dropped folder (${unread.join(", ")}). ` +
        "Choose it with \u201cchoose a folder\u201d, or open the page from a web server (see the README)."
      : "";
    start(groups);
  });
}
