// The files of a zip archive, as the folder it unpacks to: stored and
// deflated entries (the browser's DecompressionStream inflates), Zip64
// included. Each entry is read when it is asked for, and checked against its
// CRC and size.
import { crc32 } from "./zip.js";

const kEnd = 0x06054b50;
const kEnd64 = 0x06064b50;
const kEnd64Locator = 0x07064b50;
const kCentral = 0x02014b50;
const kLocal = 0x04034b50;
const kZip64Extra = 0x0001;
const kUtf8Name = 0x800;
const kEncrypted = 0x1;
const kStored = 0;
const kDeflated = 8;
const kMost16 = 0xffff;
const kMost32 = 0xffffffff;

// Names not marked UTF-8 are in the DOS code page zip began with, CP437.
const cp437High =
  "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5" +
  "\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192" +
  "\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb" +
  "\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510" +
  "\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567" +
  "\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580" +
  "\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229" +
  "\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0";
const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

function nameOf(bytes, flags) {
  try {
    return strictUtf8.decode(bytes);
  } catch (error) {
    if (flags & kUtf8Name) throw new Error("an entry's name is marked UTF-8 and is none", { cause: error });
    return Array.from(bytes, (byte) => (byte < 0x80 ? String.fromCharCode(byte) : cp437High[byte - 0x80])).join("");
  }
}

// The path an entry unpacks to: no leading "/", no "." or ".." part.
const cleanPath = (name) => name.replaceAll("\\", "/").split("/").filter((part) => part && part !== "." && part !== "..").join("/");

class ZipReader {
  constructor(bytes) {
    this.bytes = bytes;
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  u16(at) { return this.view.getUint16(at, true); }
  u32(at) { return this.view.getUint32(at, true); }
  u64(at) { return Number(this.view.getBigUint64(at, true)); }
  has(at, length) { return at >= 0 && at + length <= this.bytes.length; }

  // The central directory: where it starts and how many entries it holds.
  directory() {
    const lowest = Math.max(0, this.bytes.length - 22 - kMost16);
    let end = this.bytes.length - 22;
    while (end >= lowest && this.u32(end) !== kEnd) --end;
    if (end < lowest) throw new Error("not a zip archive (no end of its central directory)");
    let count = this.u16(end + 10);
    let at = this.u32(end + 16);
    if (count === kMost16 || at === kMost32) {
      if (!this.has(end - 20, 20) || this.u32(end - 20) !== kEnd64Locator) throw new Error("a Zip64 archive without its locator");
      const end64 = this.u64(end - 12);
      if (!this.has(end64, 56) || this.u32(end64) !== kEnd64) throw new Error("a Zip64 archive without its end record");
      count = this.u64(end64 + 32);
      at = this.u64(end64 + 48);
    }
    return { at, count };
  }

  entries() {
    let { at, count } = this.directory();
    const entries = [];
    for (let k = 0; k < count; ++k) {
      if (!this.has(at, 46) || this.u32(at) !== kCentral) throw new Error(`its central directory breaks off at entry ${k + 1} of ${count}`);
      const flags = this.u16(at + 8);
      const nameLength = this.u16(at + 28);
      const extraLength = this.u16(at + 30);
      const entry = {
        flags, method: this.u16(at + 10), crc: this.u32(at + 16),
        packed: this.u32(at + 20), size: this.u32(at + 24), local: this.u32(at + 42),
        name: nameOf(this.bytes.subarray(at + 46, at + 46 + nameLength), flags),
      };
      this.zip64Sizes(entry, at + 46 + nameLength, extraLength);
      entries.push(entry);
      at += 46 + nameLength + extraLength + this.u16(at + 32);
    }
    return entries;
  }

  // Zip64's extra field holds, in this order, each size or offset whose own field is full.
  zip64Sizes(entry, at, length) {
    for (const end = at + length; at + 4 <= end; at += 4 + this.u16(at + 2)) {
      if (this.u16(at) !== kZip64Extra) continue;
      let field = at + 4;
      for (const key of ["size", "packed", "local"]) {
        if (entry[key] === kMost32) {
          entry[key] = this.u64(field);
          field += 8;
        }
      }
    }
  }

  async read(entry) {
    if (entry.flags & kEncrypted) throw new Error("it is encrypted in the archive");
    const local = entry.local;
    if (!this.has(local, 30) || this.u32(local) !== kLocal) throw new Error("its entry in the archive is damaged");
    const start = local + 30 + this.u16(local + 26) + this.u16(local + 28);
    if (!this.has(start, entry.packed)) throw new Error("the archive ends inside it");
    const packed = this.bytes.subarray(start, start + entry.packed);
    let bytes;
    if (entry.method === kStored) bytes = packed.slice();
    else if (entry.method === kDeflated) bytes = await inflate(packed);
    else throw new Error(`it is compressed by method ${entry.method}; the page reads stored and deflated entries`);
    if (bytes.length !== entry.size || crc32(bytes) !== entry.crc) throw new Error("its bytes in the archive are damaged (the size or CRC does not match)");
    return bytes;
  }
}

async function inflate(packed) {
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The archive's files as [{ path, read }], `path` below the archive's top
// folder and `read` giving the bytes (or throwing why not). Folders' own
// entries are left out: the files make them.
export async function filesOfZip(file) {
  const zip = new ZipReader(new Uint8Array(await file.arrayBuffer()));
  const seen = new Set();
  const files = [];
  for (const entry of zip.entries()) {
    const path = cleanPath(entry.name);
    if (!path || entry.name.endsWith("/") || seen.has(path)) continue;
    seen.add(path);
    files.push({ path, read: () => zip.read(entry) });
  }
  return files;
}
