// Texts: bytes shown in a code page, and typed text back to the same bytes.
// The files' bytes never change for the showing; a code page is a way to read them.

// The code pages a text may be read in, by the names the page's choice uses.
export const codePageNames = { cp1251: "CP1251", cp866: "CP866", latin1: "Latin-1" };

// Each code page maps every byte to a character of its own, so that text read
// from bytes gives those bytes back. Control bytes show as their pictures
// (U+2400...), a CR LF pair as a line end.
const codePages = (() => {
  const pages = {};
  for (const [name, label] of [["cp1251", "windows-1251"], ["cp866", "ibm866"], ["latin1", null]]) {
    const decoder = label && new TextDecoder(label);
    const chars = [];
    const used = new Set();
    for (let byte = 0; byte < 256; ++byte) {
      let char;
      if (byte < 0x20) char = String.fromCharCode(0x2400 + byte);
      else if (byte === 0x7f) char = "\u2421";
      else if (byte < 0x80 || !decoder) char = String.fromCharCode(byte);
      else char = decoder.decode(new Uint8Array([byte]));
      // A byte the code page leaves undefined keeps a private character.
      if (char.length !== 1 || char === "\ufffd" || used.has(char)) char = String.fromCharCode(0xf700 + byte);
      used.add(char);
      chars.push(char);
    }
    pages[name] = { chars, bytes: new Map(chars.map((char, byte) => [char, byte])) };
  }
  return pages;
})();

// Bytes as one line of text, every byte visible.
export function textOf(bytes, codePage) {
  const { chars } = codePages[codePage];
  let text = "";
  for (const byte of bytes) text += chars[byte];
  return text;
}

// Bytes as lines: each CR LF pair ends a line.
export function linesOf(bytes, codePage) {
  const { chars } = codePages[codePage];
  let text = "";
  for (let k = 0; k < bytes.length; ++k) {
    if (bytes[k] === 13 && bytes[k + 1] === 10) {
      text += "\n";
      ++k;
    } else {
      text += chars[bytes[k]];
    }
  }
  return text;
}

// The inverse of linesOf; throws naming the first character the code page has not.
export function bytesOfLines(text, codePage) {
  const { bytes } = codePages[codePage];
  const out = [];
  for (const char of text) {
    if (char === "\n") out.push(13, 10);
    else if (bytes.has(char)) out.push(bytes.get(char));
    else throw new Error(`"${char}" (U+${char.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}) is not in ${codePageNames[codePage]}; the INI keeps bytes of one code page`);
  }
  return new Uint8Array(out);
}

const isHigh = (byte) => byte >= 0x80;

// The code page a file's texts were most likely written in. Cyrillic words
// are runs of bytes of 128 and above in either Cyrillic code page, where a
// Western text has such a byte alone among ASCII letters ("Johnson\xb4s",
// "caf\xe9"). CP1251 keeps its letters at #C0-#FF, CP866 at #80-#AF and #E0-#F1.
export function guessCodePage(texts) {
  let high = 0;
  let inRuns = 0;
  let cp1251 = 0;
  let cp866 = 0;
  for (const bytes of texts) {
    for (let k = 0; k < bytes.length; ++k) {
      const byte = bytes[k];
      if (!isHigh(byte)) continue;
      ++high;
      if (isHigh(bytes[k - 1] ?? 0) || isHigh(bytes[k + 1] ?? 0)) ++inRuns;
      if (byte >= 0xc0 || byte === 0xa8 || byte === 0xb8) ++cp1251;
      if (byte <= 0xaf || (byte >= 0xe0 && byte <= 0xf1)) ++cp866;
    }
  }
  if (!high || inRuns * 2 < high) return "latin1";
  return cp866 > cp1251 ? "cp866" : "cp1251";
}
