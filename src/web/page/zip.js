// Zip files as the page offers them, for the page and its worker alike.
// Stored, not deflated: the bytes are the point, and storing is many times
// faster. Names are bytes, as the programs write them: tunsnip's BIN names
// take a file name's first bytes, which may end inside a UTF-8 character, so
// a name is marked as UTF-8 only where it is, and otherwise kept as it is.

// A name is a string of one character a byte (U+0000 to U+00FF), as names
// come from the module; these turn it into its bytes, and a text into one.
export const nameBytes = (name) => Uint8Array.from(name, (char) => char.charCodeAt(0));
export const nameOfText = (text) => String.fromCharCode(...new TextEncoder().encode(text));

const crcTable = new Int32Array(256).map((_, byte) => {
  let crc = byte;
  for (let bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  return crc;
});

export function crc32(bytes) {
  let crc = -1;
  for (let k = 0; k < bytes.length; ++k) crc = crcTable[(crc ^ bytes[k]) & 0xff] ^ (crc >>> 8);
  return (crc ^ -1) >>> 0;
}

export const zipFiles = (() => {
  const strictUtf8 = new TextDecoder("utf-8", { fatal: true });
  const isUtf8 = (bytes) => {
    try {
      strictUtf8.decode(bytes);
      return true;
    } catch {
      return false;
    }
  };
  const kUtf8Name = 0x800;
  const kFolderAttribute = 0x10;
  // 1 January 1980, 00:00, the earliest time the format has: the same bytes every time.
  const kDosDate = 0x21;
  const kMost32 = 0xffffffff;

  // `entries`: [{ name, bytes }], the name as above; a folder's name ends in
  // "/" and it has no bytes. Throws where the zip would pass 4 GiB.
  return (entries) => {
    const records = entries.map(({ name, bytes = new Uint8Array(0) }) => ({
      name: nameBytes(name),
      bytes,
      crc: crc32(bytes),
      flags: /[\x80-\xff]/.test(name) && isUtf8(nameBytes(name)) ? kUtf8Name : 0,
      folder: name.endsWith("/"),
    }));
    const localSize = records.reduce((sum, { name, bytes }) => sum + 30 + name.length + bytes.length, 0);
    const directorySize = records.reduce((sum, { name }) => sum + 46 + name.length, 0);
    // Past 65,535 entries the count is kept in Zip64's end records.
    const zip64 = records.length > 0xffff;
    const total = localSize + directorySize + (zip64 ? 56 + 20 : 0) + 22;
    if (total > kMost32) throw new Error(`the zip would hold ${total} bytes: more than 4 GiB`);
    const out = new Uint8Array(total);
    const view = new DataView(out.buffer);
    let at = 0;
    const u16 = (value) => { view.setUint16(at, value, true); at += 2; };
    const u32 = (value) => { view.setUint32(at, value, true); at += 4; };
    const put = (bytes) => { out.set(bytes, at); at += bytes.length; };
    const common = ({ name, bytes, crc, flags }) => {
      u16(zip64 ? 45 : 20);
      u16(flags);
      u16(0);
      u16(0);
      u16(kDosDate);
      u32(crc);
      u32(bytes.length);
      u32(bytes.length);
      u16(name.length);
      u16(0);
    };
    for (const record of records) {
      record.offset = at;
      u32(0x04034b50);
      common(record);
      put(record.name);
      put(record.bytes);
    }
    for (const record of records) {
      u32(0x02014b50);
      u16(zip64 ? 45 : 20);
      common(record);
      u16(0);
      u16(0);
      u16(0);
      u32(record.folder ? kFolderAttribute : 0);
      u32(record.offset);
      put(record.name);
    }
    if (zip64) {
      const end64 = at;
      u32(0x06064b50);
      u32(44); u32(0);
      u16(45);
      u16(45);
      u32(0);
      u32(0);
      u32(records.length); u32(0);
      u32(records.length); u32(0);
      u32(directorySize); u32(0);
      u32(localSize); u32(0);
      u32(0x07064b50);
      u32(0);
      u32(end64); u32(0);
      u32(1);
    }
    u32(0x06054b50);
    u16(0);
    u16(0);
    u16(Math.min(records.length, 0xffff));
    u16(Math.min(records.length, 0xffff));
    u32(directorySize);
    u32(localSize);
    u16(0);
    return out;
  };
})();
