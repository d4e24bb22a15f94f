// Links that download bytes. The bytes and their Blob URL are made when the
// link is first about to be used (pointed at, focused or clicked: a click's
// download reads the link after its handlers ran), as making thousands at
// once would hold the page up; they are let go when the next run begins.
import { element } from "./dom.js";
import { state } from "./state.js";

export function downloadLink(make, name, text = name) {
  const link = element("a", { href: "#", download: name, class: "download" }, text);
  const ready = () => {
    if (link.getAttribute("href") !== "#") return;
    const url = URL.createObjectURL(new Blob([make()], { type: "application/octet-stream" }));
    state.urls.add(url);
    link.href = url;
  };
  for (const event of ["pointerenter", "focus", "click"]) link.addEventListener(event, ready);
  return link;
}

export function revokeDownloads() {
  for (const url of state.urls) URL.revokeObjectURL(url);
  state.urls.clear();
}
