// Texts of a file shown in its code page: the one the person chose, else the
// one guessed for that file. Each is read again when the choice changes.
import { element } from "./dom.js";
import { state } from "./state.js";
import { linesOf, textOf } from "./texts.js";

export const codePageOf = (result) => (state.codePage === "auto" ? result.codePage : state.codePage);

const show = ({ node, bytes, result, asLines }) =>
  (node.textContent = asLines ? linesOf(bytes, codePageOf(result)) : textOf(bytes, codePageOf(result)));

export function shownText(bytes, result, { asLines = false, tag = "span" } = {}) {
  const shown = { node: element(tag, { class: "text" }), bytes, result, asLines };
  show(shown);
  state.shownTexts.push({ ...shown, node: new WeakRef(shown.node) });
  return shown.node;
}

export function showTextsAgain() {
  state.shownTexts = state.shownTexts.filter((shown) => {
    const node = shown.node.deref();
    if (node) show({ ...shown, node });
    return Boolean(node);
  });
}
