// The INI description as text to edit, its BIN files to replace, and a build
// of the AY file from them, as tunstitch builds it with the original beside.
import { downloadLink } from "./downloads.js";
import { element, nameText } from "./dom.js";
import { playerFields } from "./player_fields.js";
import { codePageOf } from "./shown_text.js";
import { state } from "./state.js";
import { bytesOfLines, codePageNames, linesOf } from "./texts.js";
import { toWorker } from "./worker_link.js";
import { zipFiles } from "./zip.js";

// The text with numbered lines. The numbers scroll with the text: they are
// a column of their own, moved to where the text is scrolled.
function lineNumberedText(label) {
  const gutter = element("div", { class: "gutter mono", "aria-hidden": "true" });
  const numbers = element("div", { class: "numbers" });
  gutter.append(numbers);
  const textarea = element("textarea", { class: "ini", spellcheck: "false", wrap: "off", "aria-label": label, rows: "20" });
  const follow = () => (numbers.style.transform = `translateY(${-textarea.scrollTop}px)`);
  const count = () => {
    const lines = textarea.value.split("\n").length;
    if (numbers.childElementCount === lines) return;
    numbers.replaceChildren(...Array.from({ length: lines }, (_, k) => element("div", {}, String(k + 1))));
    follow();
  };
  const clearMark = () => numbers.querySelectorAll(".error-line").forEach((line) => line.classList.remove("error-line"));
  textarea.addEventListener("scroll", follow, { passive: true });
  textarea.addEventListener("input", () => { count(); clearMark(); });
  return {
    view: element("div", { class: "editor" }, gutter, textarea),
    textarea,
    setText(text) { textarea.value = text; count(); },
    clearMark,
    // Marks line `at` (from 1), selects its text and scrolls it into view.
    mark(at) {
      const lines = textarea.value.split("\n");
      if (at < 1 || at > lines.length) return;
      numbers.children[at - 1].classList.add("error-line");
      const start = lines.slice(0, at - 1).reduce((sum, text) => sum + text.length + 1, 0);
      textarea.focus();
      textarea.setSelectionRange(start, start + lines[at - 1].length);
      const lineHeight = textarea.scrollHeight / lines.length;
      const top = (at - 1) * lineHeight;
      if (top < textarea.scrollTop || top + lineHeight > textarea.scrollTop + textarea.clientHeight) {
        textarea.scrollTop = top - textarea.clientHeight / 2;
      }
      follow();
    },
  };
}

function binList(bins) {
  const list = element("ul", { class: "bins" });
  for (const bin of bins) {
    const name = nameText(bin.name);
    const size = element("span", { class: "hint" }, ` ${bin.bytes.length} bytes`);
    const item = element("li", { "data-bin": name }, element("code", {}, name), size, " ",
      downloadLink(() => bin.bytes, name, "download"), " \u00b7 drop a file here to replace it, or ");
    const replace = (file) => file.arrayBuffer().then((buffer) => {
      bin.bytes = new Uint8Array(buffer);
      size.textContent = ` ${buffer.byteLength} bytes, from ${file.name}`;
      item.classList.add("replaced");
    }, (error) => (size.textContent = ` not replaced: ${file.name} could not be read (${error.message})`));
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
    list.append(item);
  }
  return list;
}

// `showRebuilt(rebuilt)` shows the built file taken apart again.
export function editorView(result, showRebuilt) {
  const iniFile = result.files.find((file) => file.name.endsWith(".INI"));
  if (!iniFile) return element("div");
  const iniName = nameText(iniFile.name);
  // Copies: a result's files are views of one buffer, which a build's message would carry whole.
  const bins = result.files.filter((file) => file !== iniFile).map(({ name, bytes }) => ({ name, bytes: bytes.slice() }));
  const original = { name: result.input.name, bytes: result.bytes };
  const text = lineNumberedText(iniName);
  // The text is read again in a new code page from the bytes it stands for in the old one.
  let iniBytes = iniFile.bytes;
  let decodedWith = codePageOf(result);
  text.setText(linesOf(iniBytes, decodedWith));
  const codePageNote = element("span", {}, codePageNames[decodedWith]);
  const redecode = () => {
    try { iniBytes = bytesOfLines(text.textarea.value, decodedWith); } catch { /* the last bytes it held */ }
    decodedWith = codePageOf(result);
    text.setText(linesOf(iniBytes, decodedWith));
    codePageNote.textContent = codePageNames[decodedWith];
  };
  const editedIni = () => bytesOfLines(text.textarea.value, decodedWith);
  const fields = playerFields(result, text);
  fields.readText();
  text.textarea.addEventListener("input", () => fields.readText());

  const button = element("button", { type: "button", class: "build" }, "Build");
  const outcome = element("div", { class: "build-outcome", role: "status" });
  const failed = (message) => outcome.replaceChildren(element("p", { class: "build-failure mono" }, message));
  button.addEventListener("click", () => {
    text.clearMark();
    let bytes;
    try {
      bytes = editedIni();
    } catch (error) {
      failed(error.message);
      return;
    }
    iniBytes = bytes;
    const id = ++state.nextBuild;
    button.disabled = true;
    outcome.replaceChildren(element("p", { class: "hint" }, "Building\u2026"));
    state.builds.set(id, (answer) => {
      button.disabled = false;
      if (answer.error) return failed(`The page could not build it: ${answer.error}`);
      // The built file's texts are read as the file it was built from.
      if (answer.rebuilt) answer.rebuilt.codePage = result.codePage;
      fields.showFellBack(answer.built.fellBack);
      showBuilt(answer, outcome, text, showRebuilt);
    });
    toWorker({ type: "build", id, ini: { name: iniFile.name, bytes }, bins, original });
  });

  const editedZip = downloadLink(() => {
    let ini = iniBytes;
    try { ini = editedIni(); } catch { /* the last bytes it held */ }
    return zipFiles([{ name: iniFile.name, bytes: ini }, ...bins]);
  }, `${result.input.folder.split("/").pop()}-edited.zip`, "the INI and BIN files as edited (zip)");

  const view = element("div", { class: "edit" },
    element("h3", {}, "Edit and build"),
    element("p", { class: "hint" }, iniName, " in ", codePageNote,
      ": a CR LF pair is a line end; any other control byte shows as its control picture (U+2400 to U+2421) and is written back as the byte it was."),
    text.view, fields.view,
    element("p", {}, "BIN files:"), binList(bins),
    element("p", {}, button, " ", editedZip), outcome);
  state.editors.push(redecode);
  return view;
}

function showBuilt({ built, rebuilt }, outcome, text, showRebuilt) {
  const parts = built.notices.map((notice) => element("p", { class: "notice mono" }, notice.message));
  if (built.failure) {
    parts.push(element("p", { class: "build-failure mono" }, built.failure.message));
    outcome.replaceChildren(...parts);
    if (built.line > 0) text.mark(built.line);
    return;
  }
  const name = rebuilt.input.name;
  parts.push(element("p", {}, `Built ${built.ay.length} bytes: `, downloadLink(() => built.ay, name)));
  parts.push(element("h4", {}, "The built file, taken apart again"), showRebuilt(rebuilt));
  outcome.replaceChildren(...parts);
}
