// Making elements, and the ways numbers and names are written on the page.
import { nameBytes } from "./zip.js";

export const $ = (selector, root = document) => root.querySelector(selector);

export function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  made.append(...children);
  return made;
}

export function svg(tag, attributes = {}, ...children) {
  const made = document.createElementNS("http://www.w3.org/2000/svg", tag);
  for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
  made.append(...children);
  return made;
}

export const hex = (value, digits = 4) => "#" + value.toString(16).toUpperCase().padStart(digits, "0");
export const addressText = (value) => `${value} (${hex(value)})`;

// The names of the files tunsnip writes come as the bytes it wrote, one
// character a byte; they are shown as UTF-8 (a byte that is none as U+FFFD).
const nameDecoder = new TextDecoder("utf-8");
export const nameText = (name) => nameDecoder.decode(nameBytes(name));
