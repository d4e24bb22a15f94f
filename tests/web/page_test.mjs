// The built web page in headless Chromium, against the native programs: the
// files it offers are compared byte for byte with what tunsnip, tunstitch and
// tunsnip-batch write for the same input. Run by run_page_test.sh, which
// builds the page and gives the places below in the environment.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { crc32 } from "node:zlib";
import { after, before, describe, test } from "node:test";

const { SITE, TUNSNIP, TUNSTITCH, TUNSNIP_BATCH, TUNPLAY, CORPUS, EXAMPLES, WEB_PACKAGE } = process.env;
// The page's own modules, for what needs no browser.
const pageModule = (name) => pathToFileURL(join(dirname(WEB_PACKAGE), "page", name)).href;
const require = createRequire(WEB_PACKAGE);
const { chromium } = require("playwright-core");

const scratch = mkdtempSync(join(tmpdir(), "web-page-test-"));
// Screenshots stay after the test, in its output folder.
const shots = join(dirname(SITE), "page-test-shots");
mkdirSync(shots, { recursive: true });
const demo = join(EXAMPLES, "demo.ay");
const siteUrl = pathToFileURL(SITE).href;
const hasCorpus = existsSync(CORPUS);

// ---- What the native programs write

// Runs tunsnip on a copy of `file` named `name` in a folder of its own, as the
// page takes a file apart; returns its status, console and the files it left.
function nativeTakeApart(file, name = basename(file)) {
  const folder = mkdtempSync(join(scratch, "native-"));
  copyFileSync(file, join(folder, name));
  const run = spawnSync(TUNSNIP, [name], { cwd: folder });
  return { status: run.status, console: run.stdout, files: filesIn(folder, [name]) };
}

// A name as the key of filesIn and unzipped: its bytes, one character each,
// so that a name that is no UTF-8 keeps every byte.
const nameKey = (bytes) => Buffer.from(bytes).toString("latin1");

// The files below `folder`, by path, but the ones named in `leaving`.
function filesIn(folder, leaving = [], prefix = "") {
  const files = new Map();
  const names = readdirSync(folder, { encoding: "buffer" }).sort(Buffer.compare);
  for (const name of names) {
    const path = Buffer.concat([Buffer.from(folder), Buffer.from("/"), name]);
    if (statSync(path).isDirectory()) {
      files.set(prefix + nameKey(name) + "/", null);
      for (const [below, bytes] of filesIn(path, [], prefix + nameKey(name) + "/")) files.set(below, bytes);
    } else if (!leaving.some((left) => name.equals(Buffer.from(left)))) {
      files.set(prefix + nameKey(name), readFileSync(path));
    }
  }
  return files;
}

// A zip's entries as filesIn gives a folder's, read from its central
// directory: each stored, its CRC right, its name marked UTF-8 where the
// bytes are UTF-8 beyond ASCII and unmarked where they are no UTF-8.
function unzipped(bytes) {
  const zip = Buffer.from(bytes);
  const end = zip.lastIndexOf(Buffer.from("PK\x05\x06", "latin1"));
  assert.ok(end >= 0, "an end of central directory");
  const files = new Map();
  let at = zip.readUInt32LE(end + 16);
  let count = zip.readUInt16LE(end + 10);
  if (count === 0xffff) {
    // Zip64: the count is in the record the locator before the end points at.
    assert.equal(zip.readUInt32LE(end - 20), 0x07064b50, "a Zip64 locator");
    const end64 = Number(zip.readBigUInt64LE(end - 12));
    assert.equal(zip.readUInt32LE(end64), 0x06064b50, "a Zip64 end record");
    count = Number(zip.readBigUInt64LE(end64 + 32));
    at = Number(zip.readBigUInt64LE(end64 + 48));
  }
  for (let k = 0; k < count; ++k) {
    assert.equal(zip.readUInt32LE(at), 0x02014b50);
    const [flags, method, crc, size] = [zip.readUInt16LE(at + 8), zip.readUInt16LE(at + 10), zip.readUInt32LE(at + 16), zip.readUInt32LE(at + 20)];
    const name = zip.subarray(at + 46, at + 46 + zip.readUInt16LE(at + 28));
    const local = zip.readUInt32LE(at + 42);
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    const data = zip.subarray(start, start + size);
    assert.equal(method, 0, `${nameKey(name)}: stored`);
    assert.equal(crc32(data), crc, `${nameKey(name)}: CRC`);
    const utf8 = name.equals(Buffer.from(name.toString("utf8")));
    const ascii = name.every((byte) => byte < 0x80);
    assert.equal(Boolean(flags & 0x800), utf8 && !ascii, `${nameKey(name)}: UTF-8 mark`);
    files.set(nameKey(name), nameKey(name).endsWith("/") ? null : Buffer.from(data));
    at += 46 + zip.readUInt16LE(at + 28) + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
  }
  return new Map([...files].sort(([a], [b]) => (a < b ? -1 : 1)));
}

function assertSameFiles(actual, expected, what) {
  assert.deepEqual([...actual.keys()], [...expected.keys()], `${what}: the names`);
  for (const [name, bytes] of expected) {
    if (bytes) assert.ok(bytes.equals(actual.get(name)), `${what}: ${name} differs`);
  }
}

// The place number of a failure line is each build's own.
const maskPlace = (text) => text.replace(/ at [0-9A-F]{8}/g, " at PLACE");

// ---- The page

let browser;
let context;
const requests = [];
// Where the page's own files may come from besides its folder on disk.
const servedOrigins = [];

before(async () => {
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--autoplay-policy=no-user-gesture-required",
           "--disable-component-update", "--disable-default-apps", "--disable-sync", "--no-first-run"],
  });
  context = await browser.newContext({ acceptDownloads: true });
  context.on("request", (request) => requests.push(request.url()));
});

after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function openPage() {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${siteUrl}/index.html`);
  await page.waitForSelector("body[data-ready]");
  page.errors = errors;
  return page;
}

// For a test that times the page: the earlier tests' pages (and their
// workers, and what they hold) are let go first, so that the browser's own
// upkeep of them does not fall into the measurement.
async function onlyPage(page) {
  for (const other of context.pages()) if (other !== page) await other.close();
}

async function pick(page, files) {
  await page.setInputFiles("#files", files);
  await page.waitForSelector("body[data-state=done]", { timeout: 300000 });
}

// Chromium drops downloads that follow each other faster than about ten a second.
const kDownloadSpacingMilliseconds = 150;
let lastDownload = 0;
async function download(page, link) {
  await new Promise((resolve) => setTimeout(resolve, lastDownload + kDownloadSpacingMilliseconds - Date.now()));
  lastDownload = Date.now();
  const [file] = await Promise.all([page.waitForEvent("download", { timeout: 10000 }), link.click()]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}


// ---- Fixtures: one file for each way tunsnip turns a file down

function header({ type = "EMUL", songsPointer = 8 }) {
  const bytes = Buffer.alloc(24);
  bytes.write("ZXAY", 0, "latin1");
  bytes.write(type, 4, "latin1");
  bytes.writeInt16BE(10, 12); // author: the 0 at 22
  bytes.writeInt16BE(8, 14); // misc: the same 0
  bytes.writeInt16BE(songsPointer, 18);
  return bytes;
}

function failingFiles() {
  const folder = mkdtempSync(join(scratch, "failing-"));
  const files = {
    "notes.ay": Buffer.from("not music, just a note\n"),
    "other.ay": header({ type: "AMAD" }),
    "short.ay": Buffer.from("ZXAYEMUL\0\0"),
    "before.ay": header({ songsPointer: -1000 }),
  };
  return Object.entries(files).map(([name, bytes]) => {
    writeFileSync(join(folder, name), bytes);
    return join(folder, name);
  });
}

// The demo under a name in Cyrillic: tunsnip's BIN names take its first three
// bytes, which end inside a letter, so they are no UTF-8.
function cyrillicDemo() {
  const copy = join(mkdtempSync(join(scratch, "cyrillic-")), "\u041c\u0435\u043b\u043e\u0434\u0438\u044f.ay");
  copyFileSync(demo, copy);
  return copy;
}

// ---- The tests

describe("taking apart", () => {
  test("every file of each zip is what tunsnip writes, and the batch's zip is tunsnip-batch's folder", async () => {
    const corpus = hasCorpus ? readdirSync(CORPUS).sort().filter((_, k) => k % 16 === 0).map((name) => join(CORPUS, name)) : [];
    if (!hasCorpus) console.log(`# no corpus at ${CORPUS}: the demo and the generated files only`);
    else assert.ok(corpus.length >= 50);
    const files = [demo, cyrillicDemo(), ...corpus, ...failingFiles()];
    const page = await openPage();
    await pick(page, files);

    const rows = page.locator(".result");
    for (const [k, file] of files.entries()) {
      const name = basename(file);
      const native = nativeTakeApart(file);
      const shown = rows.nth(k);
      assert.equal(await shown.getAttribute("data-path"), name);
      assert.equal(Number(await shown.getAttribute("data-status")), native.status, `${name}: status`);
      if (!native.files.size) {
        assert.equal(await shown.locator(':scope > a[download]').count(), 0, `${name}: nothing written, nothing offered`);
        continue;
      }
      const zip = await download(page, shown.locator(':scope > a[download]')).catch((error) => {
        throw new Error(`${name}: no download`, { cause: error });
      });
      assert.equal(zip.name, name.replace(/\.[^.]*$/, "") + ".zip");
      assertSameFiles(unzipped(zip.bytes), native.files, name);
    }

    const folder = mkdtempSync(join(scratch, "batch-"));
    const nativeBatch = spawnSync(TUNSNIP_BATCH, ["-j1", "-o", "parts", "--report", "parts.jsonl", ...files], { cwd: folder });
    const batch = await download(page, page.locator("#batch a[download]"));
    assert.equal(batch.name, "parts.zip");
    const zipped = unzipped(batch.bytes);
    const report = zipped.get("parts.jsonl");
    zipped.delete("parts.jsonl");
    assertSameFiles(zipped, filesIn(folder, ["parts.jsonl"]), "parts.zip");
    // The report names the inputs as picked; native names them as given.
    const records = (text) => text.toString("latin1").trim().split("\n").map((line) => {
      const record = JSON.parse(line);
      return { ...record, input: basename(record.input), console: maskPlace(record.console) };
    });
    assert.deepEqual(records(report), records(readFileSync(join(folder, "parts.jsonl"))));
    const summary = nativeBatch.stderr.toString().trim().split("\n").at(-1);
    assert.equal(await page.textContent("#summary"), summary.replace(/^tunsnip-batch: /, ""));
    assert.deepEqual(page.errors, []);
  });

  test("a file whose BIN names are no UTF-8 builds on the page to the bytes tunstitch builds", async () => {
    const file = cyrillicDemo();
    const page = await openPage();
    // One file alone: its result opens by itself.
    await pick(page, [file]);
    await page.click("button.build");
    await page.waitForSelector(".build-outcome a[download], .build-outcome .build-failure");
    assert.equal(await page.locator(".build-outcome .build-failure").count(), 0, await page.textContent(".build-outcome"));
    const built = await download(page, page.locator(".build-outcome a[download]"));
    const folder = dirname(file);
    execFileSync(TUNSNIP, [basename(file)], { cwd: folder, stdio: "ignore" });
    execFileSync(TUNSTITCH, ["-o", "built.ay", basename(file).replace(/\.ay$/, ".INI")], { cwd: folder, stdio: "ignore" });
    assert.ok(built.bytes.equals(readFileSync(join(folder, "built.ay"))));
    assert.deepEqual(page.errors, []);
  });

  test("a zip of more than 65,535 entries keeps them all", async () => {
    const { zipFiles } = await import(pageModule("zip.js"));
    const count = 70000;
    const zip = zipFiles(Array.from({ length: count }, (_, k) => ({ name: `f${k}`, bytes: new Uint8Array([k & 0xff, k >> 8]) })));
    const files = unzipped(zip);
    assert.equal(files.size, count);
    assert.deepEqual([...files.get("f69999")], [69999 & 0xff, (69999 >> 8) & 0xff]);
  });

  test("a file turned down says what that means for an AY file, once, and offers nothing to download", async () => {
    const page = await openPage();
    const files = failingFiles();
    await pick(page, files);
    const said = {
      "notes.ay": ["not-ay", "0", "not an AY file", "Error: Not .AY file"],
      "other.ay": ["not-emul", "0", "an AY file, but not of the Z80-emulation kind (EMUL)", "Error: Not Z80 emulation .AY file"],
      "short.ay": ["failed", "100", "failed: the file ends before what its pointers promise (status 100)", "Runtime error 100 at "],
      "before.ay": ["failed", "22", "failed: a pointer leads before the start of the file (status 22)", "Runtime error  22 at "],
    };
    for (const [name, [outcome, status, words, console]] of Object.entries(said)) {
      const shown = page.locator(`.result[data-path="${name}"]`);
      assert.equal(await shown.getAttribute("data-outcome"), outcome, name);
      assert.equal(await shown.getAttribute("data-status"), status, name);
      assert.equal(await shown.locator("summary .outcome").textContent(), words, name);
      assert.equal(await shown.locator(':scope > a[download]').count(), 0, `${name}: no zip of nothing`);
      await shown.locator("summary").click();
      await shown.locator(".file-view").waitFor();
      const text = await shown.textContent();
      assert.equal(text.split(words).length - 1, 1, `${name}: said once`);
      assert.equal(text.split(console.trim()).length - 1, 1, `${name}: tunsnip's line once`);
      assert.doesNotMatch(text, /Exit status/, name);
    }
  });
});

describe("dropping", () => {
  // Served over HTTP: Chromium reads dropped folders only for a page from a host.
  let server;
  let origin;
  before(async () => {
    server = createServer((request, response) => {
      const path = join(SITE, decodeURIComponent(new URL(request.url, "http://x").pathname));
      if (!existsSync(path) || statSync(path).isDirectory()) return response.writeHead(404).end();
      response.writeHead(200).end(readFileSync(path));
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
    servedOrigins.push(origin);
  });
  after(() => server.close());

  async function dropOn(page, paths) {
    const session = await page.context().newCDPSession(page);
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"]) {
      await session.send("Input.dispatchDragEvent", { type, x: 100, y: 100, data });
    }
  }

  function archive() {
    const folder = mkdtempSync(join(scratch, "drop-"));
    for (const path of ["parts/Dizzy.ay", "parts/Games/Dizzy.ay", "parts/Games/Dizzy.AY", "parts.ay"]) {
      mkdirSync(join(folder, path, ".."), { recursive: true });
      copyFileSync(demo, join(folder, path));
    }
    mkdirSync(join(folder, "parts/Empty"));
    writeFileSync(join(folder, "parts/notes.txt"), "not an AY name\n");
    writeFileSync(join(folder, "parts/Games/notes.ay"), "an AY name, not an AY file\n");
    return folder;
  }

  test("a dropped folder and file come out as tunsnip-batch lays them out", async () => {
    const folder = archive();
    const page = await context.newPage();
    await page.goto(`${origin}/index.html`);
    await page.waitForSelector("body[data-ready]");
    await dropOn(page, [join(folder, "parts"), join(folder, "parts.ay")]);
    await page.waitForSelector("body[data-state=done]");
    const batch = await download(page, page.locator("#batch a[download]"));
    // "parts" is a PATH of the drop, so the batch's folder is the next free name.
    const run = spawnSync(TUNSNIP_BATCH, ["-j1", "-o", "parts~2", "--report", "parts~2.jsonl", "parts", "parts.ay"], { cwd: folder });
    const zipped = unzipped(batch.bytes);
    const report = zipped.get("parts~2.jsonl");
    zipped.delete("parts~2.jsonl");
    assertSameFiles(zipped, new Map([["parts~2/", null], ...filesIn(join(folder, "parts~2"), [], "parts~2/")]), "parts.zip");
    assert.equal(report.toString("latin1").replace(/ at [0-9A-F]{8}/g, ""),
      readFileSync(join(folder, "parts~2.jsonl"), "latin1").replace(/ at [0-9A-F]{8}/g, ""));
    assert.equal(await page.textContent("#summary"), run.stderr.toString().trim().split("\n").at(-1).replace(/^tunsnip-batch: /, ""));
    assert.equal(await page.textContent("#drop-notice"), "");
  });

  test("opened from disk, a dropped folder is named as unread and its files are not", async () => {
    const folder = archive();
    const page = await openPage();
    await dropOn(page, [join(folder, "parts"), join(folder, "parts.ay")]);
    await page.waitForSelector("body[data-state=done]");
    assert.deepEqual(await page.locator(".result").evaluateAll((rows) => rows.map((row) => row.dataset.path)), ["parts.ay"]);
    assert.match(await page.textContent("#drop-notice"), /read a dropped folder \(parts\)/);
  });
});

describe("the demo tune", () => {
  let page;
  let native;
  before(async () => {
    page = await openPage();
    await pick(page, [demo]);
    native = nativeTakeApart(demo);
  });

  // Per song of the INI: its blocks (address, BIN name) and entry points.
  function songsOf(ini) {
    const songs = [];
    for (const line of ini.toString("latin1").split("\r\n")) {
      const [key, value] = line.split("=");
      if (key === "NewSong") songs.push({ blocks: [] });
      const song = songs.at(-1);
      if (/^CodeStartAddr\d+$/.test(key)) song.blocks.push({ address: Number(value) });
      if (/^CodeName\d+$/.test(key)) song.blocks.at(-1).bin = value;
      if (key === "Stack") song.stack = Number(value);
      if (key === "JpAddr") song.init = Number(value);
      if (key === "IntAddr") song.interrupt = Number(value);
    }
    return songs;
  }

  // Each block's rectangle on a map: where it stands and what it says it is.
  const blocksOn = (map) => map.locator("rect.block").evaluateAll((rects) => rects.map((rect) => ({
    address: Number(rect.dataset.address), length: Number(rect.dataset.length), bin: rect.dataset.bin,
    x: Number(rect.getAttribute("x")), width: Number(rect.getAttribute("width")), shared: rect.classList.contains("shared"),
  })));
  const markersOn = (map) => map.locator("g.marker").evaluateAll((marks) =>
    Object.fromEntries(marks.map((mark) => [mark.classList[1], Number(mark.dataset.address)])));

  test("each song's memory map holds each of its blocks at its address, shared ones marked", async () => {
    const songs = songsOf(native.files.get("demo.INI"));
    const songsOfBin = new Map();
    songs.forEach((song, k) => song.blocks.forEach(({ bin }) => songsOfBin.set(bin, new Set([...(songsOfBin.get(bin) ?? []), k]))));
    const maps = page.locator(".result .songs-view .map");
    assert.equal(await maps.count(), songs.length);
    for (const [k, song] of songs.entries()) {
      const map = maps.nth(k);
      await map.getByRole("button", { name: "All 64 KiB" }).click();
      const width = await map.locator("svg").evaluate((picture) => picture.clientWidth);
      const shapes = await blocksOn(map);
      assert.deepEqual(shapes.map(({ address, length, bin }) => ({ address, length, bin })),
        song.blocks.map(({ address, bin }) => ({ address, bin, length: native.files.get(bin).length })));
      for (const shape of shapes) {
        assert.ok(Math.abs(shape.x - (shape.address / 65536) * width) < 0.01, `x of ${shape.bin}`);
        assert.ok(shape.width >= 3, `${shape.bin} visible at 64 KiB`);
        assert.equal(shape.shared, songsOfBin.get(shape.bin).size > 1, `${shape.bin} shared`);
      }
      assert.deepEqual(await markersOn(map), { init: song.init || song.blocks[0].address, interrupt: song.interrupt, stack: song.stack });
    }
    await page.screenshot({ path: join(shots, "page-1280.png"), fullPage: true });
    await maps.first().locator("rect.block").first().hover();
    assert.equal(await page.locator(".map .caption").first().textContent(), "dem_0_1.BIN: 32768\u201332845 (#8000\u2013#804D), 78 bytes \u2014 shared");
  });

  test("a map zooms to single bytes and back, and fits what is used", async () => {
    const map = page.locator(".result .songs-view .map").first();
    const picture = map.locator("svg");
    const span = async () => Number((await map.locator(".range").textContent()).match(/\((\d+) bytes in view\)/)[1]);
    await map.getByRole("button", { name: "All 64 KiB" }).click();
    assert.equal(await span(), 65536);
    const before = (await blocksOn(map))[0].width;
    const box = await picture.boundingBox();
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    for (let k = 0; k < 12; ++k) await page.mouse.wheel(0, -400);
    assert.equal(await span(), 16, "the wheel zooms down to 16 bytes");
    await map.getByRole("button", { name: "Fit to what is used" }).click();
    const fitted = await span();
    assert.ok(fitted < 5000 && fitted > 4096 + 14, `the demo's blocks span #8000-#900E: ${fitted} bytes in view`);
    const pictureWidth = await picture.evaluate((svg) => svg.clientWidth);
    const grown = (await blocksOn(map))[0].width;
    assert.ok(grown > before && Math.abs(grown - (78 * pictureWidth) / fitted) < 1, `the player block is 78 bytes wide: ${grown} px`);
    // Keys on the focused map: + halves, - doubles, 0 is all of it.
    await picture.focus();
    // The span shown is rounded to whole bytes.
    const near = (actual, expected) => assert.ok(Math.abs(actual - expected) <= 1, `${actual} bytes in view, not ${expected}`);
    await page.keyboard.press("+");
    near(await span(), fitted / 2);
    await page.keyboard.press("-");
    await page.keyboard.press("-");
    near(await span(), fitted * 2);
    await page.keyboard.press("0");
    assert.equal(await span(), 65536);
    // Dragging moves the view by the bytes under the pointer's way.
    await map.getByRole("button", { name: "Fit to what is used" }).click();
    const range = await map.locator(".range").textContent();
    await page.mouse.move(box.x + box.width / 2, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 4, box.y + 5, { steps: 4 });
    await page.mouse.up();
    assert.notEqual(await map.locator(".range").textContent(), range);
    near(await span(), fitted);
    // Two fingers moving apart zoom in about as far as they spread.
    const session = await page.context().newCDPSession(page);
    const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const fingers = (apart) => [{ x: middle.x - apart, y: middle.y, id: 1 }, { x: middle.x + apart, y: middle.y, id: 2 }];
    await session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers(50) });
    for (const apart of [75, 100]) await session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: fingers(apart) });
    await session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    near(await span(), fitted / 2);
  });

  test("an interrupt of DUMMY and a stack of 0 are shown for what they mean", async () => {
    const folder = mkdtempSync(join(scratch, "odd-"));
    for (const [name, bytes] of native.files) writeFileSync(join(folder, name), bytes);
    writeFileSync(join(folder, "demo.INI"), native.files.get("demo.INI").toString("latin1")
      .replace("IntAddr=32794", "IntAddr=DUMMY").replace("Stack=65280", "Stack=0"));
    execFileSync(TUNSTITCH, ["--no-original", "-o", "odd.ay", "demo.INI"], { cwd: folder });
    const odd = await openPage();
    await pick(odd, [join(folder, "odd.ay")]);
    const row = odd.locator("table.songs tbody tr").first();
    const cells = await Promise.all(["Stack", "Init", "Interrupt"].map((label) => row.locator(`td[data-label=${label}]`).textContent()));
    assert.deepEqual(cells, ["0 (the top)", "#8000 (32768)", "DUMMY (none)"]);
    assert.match(await odd.locator(".songs-view h4 + p.hint").first().textContent(), /interrupt DUMMY \(27\): no routine · stack 0: the top of memory \(the first push lands at #FFFE\)/);
    const map = odd.locator(".map").first();
    await map.getByRole("button", { name: "All 64 KiB" }).click();
    assert.deepEqual(await markersOn(map), { init: 32768, stack: 65536 });
    const [x, width] = await map.locator("svg").evaluate((picture) =>
      [Number(picture.querySelector(".marker.stack line").getAttribute("x1")), picture.clientWidth]);
    assert.ok(Math.abs(x - width) < 0.01, "the stack of 0 stands at the top of memory");
  });

  test("a block opens its bytes at its load address", async () => {
    const map = page.locator(".result .songs-view .map").first();
    await map.getByRole("button", { name: "Fit to what is used" }).click();
    await map.locator('rect.block[data-bin="dem_0_2.BIN"]').focus();
    await page.keyboard.press("Enter");
    const lines = (await page.locator('.hex[data-bin="dem_0_2.BIN"] pre').textContent()).split("\n");
    const bytes = native.files.get("dem_0_2.BIN");
    assert.equal(lines.length, Math.ceil(bytes.length / 16));
    const [address, ...codes] = lines[0].split(/ +/);
    assert.equal(address, "9000");
    assert.deepEqual(codes.slice(0, Math.min(16, bytes.length)).map((code) => parseInt(code, 16)), [...bytes.subarray(0, 16)]);
  });

  // Builds on the page, then natively from the same INI bytes and BIN files
  // with demo.ay beside; both AY files must be the same bytes.
  async function buildBoth(edit, replacedBins = {}) {
    const text = edit(native.files.get("demo.INI").toString("latin1").replaceAll("\r\n", "\n"));
    await page.locator("textarea.ini").fill(text);
    await page.click("button.build");
    await page.waitForSelector(".build-outcome a[download], .build-outcome .build-failure");
    const folder = mkdtempSync(join(scratch, "build-"));
    copyFileSync(demo, join(folder, "demo.ay"));
    for (const [name, bytes] of native.files) writeFileSync(join(folder, name), replacedBins[name] ?? bytes);
    writeFileSync(join(folder, "demo.INI"), Buffer.from(text.replaceAll("\n", "\r\n"), "latin1"));
    const run = spawnSync(TUNSTITCH, ["-o", "built.ay", "demo.INI"], { cwd: folder });
    return { run, built: existsSync(join(folder, "built.ay")) ? readFileSync(join(folder, "built.ay")) : null };
  }

  test("a title edited on the page builds to the bytes native tunstitch builds, and is taken apart again", async () => {
    const { run, built } = await buildBoth((text) => text.replace('SongName="Rising"', 'SongName="Rising again"'));
    assert.equal(run.status, 0, run.stderr.toString());
    const onPage = await download(page, page.locator(".build-outcome a[download]"));
    assert.equal(onPage.name, "demo.ay");
    assert.ok(onPage.bytes.equals(built));
    assert.match(await page.locator(".build-outcome pre.console").textContent(), /Song #0 Title: Rising again\n/);
    // The worker answers in order: a zip of the whole would have come before the build.
    assert.equal(await page.locator("#batch a").count(), 0, "one file alone gets no zip of the whole");
    assert.equal(await page.locator(".build-outcome .notice").first().textContent(), run.stderr.toString().split("\n")[0]);
  });

  test("a BIN file dropped on its name replaces it in the build", async () => {
    const replaced = Buffer.alloc(14, 0x55);
    await page.locator('ul.bins li[data-bin="dem_0_2.BIN"]').dispatchEvent("drop", {
      dataTransfer: await page.evaluateHandle((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], "mine.bin"));
        return transfer;
      }, [...replaced]),
    });
    await page.waitForSelector('ul.bins li.replaced[data-bin="dem_0_2.BIN"]');
    const { built } = await buildBoth((text) => text, { "dem_0_2.BIN": replaced });
    const onPage = await download(page, page.locator(".build-outcome a[download]"));
    assert.ok(onPage.bytes.equals(built));
    assert.ok(!onPage.bytes.equals(readFileSync(demo)));
  });

  test("a bad INI shows tunstitch's message and marks its line", async () => {
    const { run } = await buildBoth((text) => text.replace("Stack=65280", "Stack=lots"));
    assert.equal(run.status, 1);
    const message = run.stderr.toString().trim().split("\n").at(-1);
    assert.match(message, /^tunstitch: demo\.INI:8: /);
    assert.equal(await page.locator(".build-outcome .build-failure").textContent(), message);
    assert.deepEqual(await page.locator(".editor .gutter .error-line").allTextContents(), ["8"]);
    const selected = await page.locator("textarea.ini").evaluate((area) => area.value.slice(area.selectionStart, area.selectionEnd));
    assert.equal(selected, "Stack=lots");
  });
});

describe("texts", () => {
  // The demo with the first bytes of its author replaced.
  function demoWithAuthor(name, bytes) {
    const demoBytes = readFileSync(demo);
    Buffer.from(bytes).copy(demoBytes, demoBytes.indexOf("tunsnip example"));
    const file = join(mkdtempSync(join(scratch, "texts-")), name);
    writeFileSync(file, demoBytes);
    return file;
  }
  const authorLine = async (row) => (await row.locator("pre.console").textContent()).split("\n")[0];

  test("show in the chosen code page, and an unedited INI builds the same in each", async () => {
    // Cyrillic in CP1251, then a CR alone, which the editor must write back as it was.
    const file = demoWithAuthor("privet.ay", [0xcf, 0xf0, 0xe8, 0xe2, 0x0d]);
    const page = await openPage();
    await pick(page, [file]);
    const row = page.locator(".result");
    for (const [codePage, shown] of [["cp1251", "\u041f\u0440\u0438\u0432"], ["cp866", "\u2567\u0401\u0448\u0442"], ["latin1", "\u00cf\u00f0\u00e8\u00e2"]]) {
      await page.selectOption("#codepage", codePage);
      assert.equal(await authorLine(row), `Author: ${shown}\u240dip example`, codePage);
      assert.equal(await row.locator("summary .author").textContent(), `${shown}\u240dip example`, codePage);
    }
    await page.selectOption("#codepage", "cp866");
    await page.click("button.build");
    const built = await download(page, page.locator(".build-outcome a[download]"));
    const native = nativeTakeApart(file);
    const folder = mkdtempSync(join(scratch, "build-"));
    copyFileSync(file, join(folder, "privet.ay"));
    for (const [name, data] of native.files) writeFileSync(join(folder, name), data);
    execFileSync(TUNSTITCH, ["-o", "built.ay", "privet.INI"], { cwd: folder, stdio: "ignore" });
    assert.ok(built.bytes.equals(readFileSync(join(folder, "built.ay"))));
    await page.selectOption("#codepage", "auto");
  });

  test("each file's code page is guessed from its texts, and a choice made stays", async () => {
    // [name, the author's first bytes, as shown when guessed, as Latin-1]
    const cases = [
      ["western.ay", Buffer.from("Johnson\xb4s", "latin1"), "Johnson\u00b4s"],
      ["windows.ay", [0xcf, 0xf0, 0xe8, 0xe2, 0xe5, 0xf2], "\u041f\u0440\u0438\u0432\u0435\u0442"],
      ["dos.ay", [0x8f, 0xe0, 0xa8, 0xa2, 0xa5, 0xe2], "\u041f\u0440\u0438\u0432\u0435\u0442"],
      ["plain.ay", Buffer.from("Plain"), "Plain"],
    ];
    const rest = (bytes) => "tunsnip example".slice(bytes.length);
    const latin1 = (bytes) => Buffer.from(bytes).toString("latin1");
    const files = cases.map(([name, bytes]) => demoWithAuthor(name, bytes));
    const page = await openPage();
    await pick(page, files);
    const authors = () => page.locator(".result summary .author").allTextContents();
    assert.deepEqual(await authors(), cases.map(([, bytes, guessed]) => guessed + rest(bytes)));
    await page.selectOption("#codepage", "latin1");
    assert.deepEqual(await authors(), cases.map(([, bytes]) => latin1(bytes) + rest(bytes)));
    // The choice holds for the next visit and its picks.
    const again = await openPage();
    assert.equal(await again.inputValue("#codepage"), "latin1");
    await pick(again, [files[1]]);
    assert.equal(await again.locator("summary .author").textContent(), latin1(cases[1][1]) + rest(cases[1][1]));
    await again.selectOption("#codepage", "auto");
  });
});

describe("the page's thread", () => {
  let files;
  // 10,000 files: the corpus over and over (or the demo), under names of
  // their own (links to the originals): enough work that a click surely
  // comes before its end, and a list as long as a big collection's.
  before(() => {
    const folder = join(scratch, "copies");
    mkdirSync(folder);
    const originals = hasCorpus ? readdirSync(CORPUS).sort().map((name) => join(CORPUS, name)) : [demo];
    files = Array.from({ length: 10000 }, (_, k) => {
      const original = originals[k % originals.length];
      const copy = join(folder, `${Math.floor(k / originals.length) + 1}-${k % originals.length}-${basename(original)}`);
      symlinkSync(original, copy);
      return copy;
    });
  });

  test("a click is handled while a whole archive is taken apart", async () => {
    const page = await openPage();
    await onlyPage(page);
    // What the page was doing when it handled the click, not when asked later.
    await page.evaluate(() => document.addEventListener("click", () => (window.clickedWhile = document.body.dataset.state), { capture: true, once: true }));
    // The page's own tasks after the pick (the browser's making of the file list holds the pick itself).
    await page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({ type: "longtask" });
    });
    await page.setInputFiles("#files", files);
    // The mouse itself, at once: a locator's checks take longer than the work.
    const box = await (await page.waitForSelector(".result summary")).boundingBox();
    await page.mouse.click(box.x + 4, box.y + box.height / 2);
    await page.waitForFunction(() => window.clickedWhile);
    const seen = await page.evaluate(() => ({ open: document.querySelector(".result details").open, state: window.clickedWhile }));
    assert.deepEqual(seen, { open: true, state: "working" });
    // A build meanwhile is no file of the archive: the summary is the batch's own.
    await page.locator(".result button.build").first().click();
    await page.waitForSelector("body[data-state=done]", { timeout: 300000 });
    assert.equal(await page.locator(".result").count(), files.length);
    const native = spawnSync(TUNSNIP_BATCH, ["-o", mkdtempSync(join(scratch, "native-batch-")), ...files]);
    const summary = native.stderr.toString().trim().split("\n").at(-1).replace(/^tunsnip-batch: /, "");
    assert.equal(await page.textContent("#summary"), summary);
    await page.waitForSelector(".result .build-outcome a[download]");
    // Rows come a few milliseconds' worth a frame, in chunks the browser lays
    // out only in view: no task of the page's comes near what laying out
    // 10,000 rows takes. (Measured: none of 50 ms on most runs; a collection
    // of garbage makes one now and then.)
    const tasks = await page.evaluate(() => {
      const start = performance.getEntriesByName("take-apart-start")[0].startTime;
      return window.longTasks.filter((task) => task.startTime > start).map((task) => Math.round(task.duration));
    });
    assert.ok(tasks.length <= 5 && Math.max(0, ...tasks) < 150, `tasks of 50 ms and more: ${tasks.join(", ")} ms`);
  });

  test("a pick while an archive is taken apart replaces it", async () => {
    const page = await openPage();
    await page.setInputFiles("#files", files);
    await page.waitForSelector(".result");
    await pick(page, [demo]);
    // Whatever of the first run was still under way must not come back.
    await page.waitForTimeout(1000);
    assert.deepEqual(await page.locator(".result").evaluateAll((rows) => rows.map((row) => row.dataset.path)), ["demo.ay"]);
    assert.equal(await page.textContent("#summary"), "1 file: 1 done, 0 not AY, 0 not EMUL, 0 failed");
    assert.equal(await page.textContent("#progress-text"), "1 of 1 files");
    assert.deepEqual(page.errors, []);
  });
});

describe("the editor", () => {
  test("line numbers stay beside their lines when the text scrolls, and an error's line is shown", async () => {
    const page = await openPage();
    await pick(page, [demo]);
    const ini = nativeTakeApart(demo).files.get("demo.INI").toString("latin1").split("\r\n");
    // 100 notes after the first line put the bad stack on line 108.
    const text = [ini[0], ...Array.from({ length: 100 }, (_, k) => `;note ${k}`), ...ini.slice(1)].join("\n").replace("Stack=65280", "Stack=lots");
    const area = page.locator("textarea.ini");
    await area.fill(text);
    // The first number in view, and the line of the text that stands at its height.
    const topLine = () => area.evaluate((textarea) => {
      const style = getComputedStyle(textarea);
      const lineHeight = parseFloat(style.lineHeight);
      const textTop = textarea.getBoundingClientRect().top + parseFloat(style.paddingTop) + parseFloat(style.borderTopWidth);
      const numbers = [...textarea.parentElement.querySelectorAll(".gutter .numbers > div")];
      const first = numbers.find((number) => number.getBoundingClientRect().top >= textTop - 1);
      const at = (first.getBoundingClientRect().top - textTop + textarea.scrollTop) / lineHeight;
      // Within a few pixels over a hundred lines: each line's box is rounded on its own.
      return { number: Number(first.textContent), line: Math.abs(at - Math.round(at)) < 0.15 ? Math.round(at) + 1 : at + 1 };
    });
    await area.evaluate((textarea) => (textarea.scrollTop = 700));
    await page.waitForTimeout(50);
    let seen = await topLine();
    assert.ok(seen.line > 20, `scrolled to line ${seen.line}`);
    assert.equal(seen.number, seen.line);
    await area.focus();
    await page.keyboard.press("Control+End");
    await page.waitForTimeout(50);
    seen = await topLine();
    assert.equal(seen.number, seen.line, "after Ctrl+End");
    await area.evaluate((textarea) => (textarea.scrollTop = 0));
    await page.click("button.build");
    await page.waitForSelector(".build-outcome .build-failure");
    const marked = page.locator(".editor .gutter .error-line");
    assert.deepEqual(await marked.allTextContents(), ["108"]);
    const [number, editor] = [await marked.boundingBox(), await page.locator(".editor").boundingBox()];
    assert.ok(number.y >= editor.y && number.y + number.height <= editor.y + editor.height, "the marked number is in view");
    const selected = await area.evaluate((textarea) => textarea.value.slice(textarea.selectionStart, textarea.selectionEnd));
    assert.equal(selected, "Stack=lots");
    assert.equal((await topLine()).number, (await topLine()).line, "the numbers follow the scroll to the error");
  });

  test("lengths, channel maps and versions are shown, set as keys, and marked where they fall back", async () => {
    const page = await openPage();
    await pick(page, [demo]);
    await page.click(".player-fields > summary");
    const shown = await page.locator(".player-fields tbody tr").evaluateAll((rows) => rows.map((row) =>
      [...row.cells].slice(0, 3).map((cell) => cell.textContent).join(" ")));
    assert.deepEqual(shown.slice(0, 5), ["the file FileVersion 3", "the file PlayerVersion 0",
      "song 0 SongLength 0 (the player decides)", "song 0 FadeLength 0 (the player decides)", "song 0 ChannelMap 0,1,2,3"]);
    const set = async (label, value) => {
      await page.fill(`.player-fields input[aria-label="${label}"]`, value);
      await page.locator(`.player-fields input[aria-label="${label}"]`).dispatchEvent("change");
    };
    await set("song 1 SongLength", "3000");
    await set("song 1 ChannelMap", "2,1,0,3");
    await set("the file PlayerVersion", "3");
    const text = await page.inputValue("textarea.ini");
    const lines = text.split("\n");
    assert.ok(lines.indexOf("PlayerVersion=3") < lines.indexOf("NewSong=This"), "the file's key before the first song");
    assert.ok(lines.lastIndexOf("NewSong=This") < lines.indexOf("SongLength=3000"), "the song's key in its song");
    await set("song 1 ChannelMap", "");
    assert.ok(!(await page.inputValue("textarea.ini")).includes("ChannelMap"), "emptied, the key is gone");
    await page.click("button.build");
    await page.waitForSelector(".build-outcome a[download]");
    const built = await download(page, page.locator(".build-outcome a[download]"));
    const folder = mkdtempSync(join(scratch, "fields-"));
    copyFileSync(demo, join(folder, "demo.ay"));
    for (const [name, bytes] of nativeTakeApart(demo).files) writeFileSync(join(folder, name), bytes);
    writeFileSync(join(folder, "demo.INI"), Buffer.from((await page.inputValue("textarea.ini")).replaceAll("\n", "\r\n"), "latin1"));
    execFileSync(TUNSTITCH, ["-o", "built.ay", "demo.INI"], { cwd: folder, stdio: "ignore" });
    assert.ok(built.bytes.equals(readFileSync(join(folder, "built.ay"))), "the page's build is tunstitch's");
    assert.deepEqual(await page.locator(".fell-back").allTextContents(), Array(8).fill(""), "all from the INI or the original");
    // Song 1 renamed and moved is none of the original's: its values fall back.
    const moved = (await page.inputValue("textarea.ini")).replace('SongName="Falling"', 'SongName="Moved"').replace(/(CodeStartAddr2=)36864(?![\s\S]*CodeStartAddr2=36864)/, "$140000");
    await page.locator("textarea.ini").fill(moved);
    await page.click("button.build");
    await page.waitForSelector(".build-outcome a[download]");
    const warned = await page.locator(".player-fields tbody tr").evaluateAll((rows) => rows.filter((row) =>
      row.querySelector(".fell-back").textContent).map((row) => row.querySelector("input").getAttribute("aria-label")));
    assert.deepEqual(warned, ["song 1 FadeLength", "song 1 ChannelMap"], "SongLength is set in the INI");
  });

  test("the edited files download: the INI and BINs as a zip, each BIN alone", async () => {
    const page = await openPage();
    await pick(page, [demo]);
    const native = nativeTakeApart(demo);
    const text = native.files.get("demo.INI").toString("latin1").replaceAll("\r\n", "\n").replace('"Rising"', '"Risen"');
    await page.locator("textarea.ini").fill(text);
    const zip = await download(page, page.locator(".edit a[download$='-edited.zip']"));
    assert.equal(zip.name, "demo-edited.zip");
    const expected = new Map(native.files);
    expected.set("demo.INI", Buffer.from(text.replaceAll("\n", "\r\n"), "latin1"));
    assertSameFiles(unzipped(zip.bytes), new Map([...expected].sort(([a], [b]) => (a < b ? -1 : 1))), "the edited zip");
    const bin = await download(page, page.locator('ul.bins li[data-bin="dem_0_2.BIN"] a[download]'));
    assert.equal(bin.name, "dem_0_2.BIN");
    assert.ok(bin.bytes.equals(native.files.get("dem_0_2.BIN")));
  });
});

describe("failures stay on their file", () => {
  test("a file too big for the page, one the browser cannot read and a build too big leave the page working", async () => {
    // Past what the module's memory can hold twice; tunsnip itself takes it apart.
    const huge = join(mkdtempSync(join(scratch, "huge-")), "huge.ay");
    copyFileSync(demo, huge);
    execFileSync("truncate", ["-s", "1100M", huge]);
    const vanishing = join(mkdtempSync(join(scratch, "vanishing-")), "vanishing.ay");
    copyFileSync(demo, vanishing);
    const page = await context.newPage();
    page.errors = [];
    page.on("pageerror", (error) => page.errors.push(error.message));
    // What Chromium does for a file changed on disk after it was picked.
    await page.addInitScript(() => {
      const read = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = function () {
        if (this.name === "vanishing.ay") return Promise.reject(new DOMException("A requested file or directory could not be found", "NotReadableError"));
        return read.call(this);
      };
    });
    await page.goto(`${siteUrl}/index.html`);
    await page.waitForSelector("body[data-ready]");
    await pick(page, [huge, vanishing, demo]);
    const outcomes = await page.locator(".result").evaluateAll((rows) => rows.map((row) =>
      [row.dataset.path, row.dataset.outcome, row.querySelector(".outcome").textContent]));
    assert.deepEqual(outcomes.map(([path, outcome]) => [path, outcome]), [["huge.ay", "not-read"], ["vanishing.ay", "not-read"], ["demo.ay", "done"]]);
    assert.match(outcomes[0][2], /holds 1100 MiB, more than the page can take \(768 MiB\)/);
    assert.match(outcomes[1][2], /could not read it .*NotReadableError|could not read it .*could not be found/);
    assert.equal(await page.textContent("#summary"), "1 file: 1 done, 0 not AY, 0 not EMUL, 0 failed; 2 not read by the page");

    // A huge BIN: the build fails with why, and Build works again.
    await pick(page, [demo]);
    await page.locator('ul.bins li[data-bin="dem_0_2.BIN"]').dispatchEvent("drop", {
      dataTransfer: await page.evaluateHandle(async () => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(1100 * 1024 * 1024)], "huge.bin"));
        return transfer;
      }),
    });
    await page.waitForSelector('ul.bins li.replaced[data-bin="dem_0_2.BIN"]');
    await page.click("button.build");
    await page.waitForSelector(".build-outcome .build-failure", { timeout: 120000 });
    assert.match(await page.textContent(".build-outcome"), /could not build it: it holds 1100 MiB, more than the page can take/);
    assert.equal(await page.locator("button.build").isEnabled(), true);
    await pick(page, [demo]);
    await page.click("button.build");
    await page.waitForSelector(".build-outcome a[download]");
    assert.deepEqual(page.errors, []);
  });

  test("an earlier run's downloads are let go when the next begins", async () => {
    const page = await openPage();
    await pick(page, [demo, cyrillicDemo()]);
    await page.hover("#batch a[download]");
    const href = await page.getAttribute("#batch a[download]", "href");
    assert.match(href, /^blob:/);
    // The page may fetch nothing, so a link to the URL is what tells.
    const downloaded = async () => {
      const [file] = await Promise.all([page.waitForEvent("download", { timeout: 3000 }).catch(() => null), page.evaluate((href) => {
        const link = Object.assign(document.createElement("a"), { href, download: "old.zip" });
        document.body.append(link);
        link.click();
        link.remove();
      }, href)]);
      return file && !(await file.failure()) ? "downloaded" : "nothing";
    };
    assert.equal(await downloaded(), "downloaded");
    await pick(page, [demo]);
    assert.notEqual(await downloaded(), "downloaded");
  });
});

describe("many files", () => {
  test("two files of one name are both taken apart, as NAME and NAME~2", async () => {
    const [a, b] = ["a", "b"].map((folder) => join(mkdtempSync(join(scratch, "same-")), folder));
    for (const folder of [a, b]) {
      mkdirSync(folder);
      copyFileSync(demo, join(folder, "tune.ay"));
    }
    writeFileSync(join(b, "tune.ay"), Buffer.concat([readFileSync(demo), Buffer.from("different")]));
    const page = await openPage();
    await pick(page, [join(a, "tune.ay"), join(b, "tune.ay")]);
    assert.deepEqual(await page.locator(".result").evaluateAll((rows) => rows.map((row) => row.dataset.path)), ["tune.ay", "(2)/tune.ay"]);
    const folder = mkdtempSync(join(scratch, "same-native-"));
    spawnSync(TUNSNIP_BATCH, ["-j1", "-o", "parts", join(a, "tune.ay"), join(b, "tune.ay")], { cwd: folder });
    const zipped = unzipped((await download(page, page.locator("#batch a[download]"))).bytes);
    zipped.delete("parts.jsonl");
    assertSameFiles(zipped, filesIn(folder), "parts.zip");
    assert.ok(zipped.has("parts/tune~2/tune.INI"));
  });

  test("a zip archive is taken apart as the folder it holds", async () => {
    const folder = mkdtempSync(join(scratch, "archive-"));
    const files = hasCorpus ? readdirSync(CORPUS).sort().slice(0, 12).map((name) => join(CORPUS, name)) : [demo];
    // Stored and deflated entries, a folder inside, a note; then Zip64: its
    // entries' own records, and more entries than the plain end record counts.
    execFileSync("python3", ["-c", `
import sys, zipfile
files = sys.argv[2:]
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for k, name in enumerate(files):
        info = zipfile.ZipInfo(("Games/" if k % 3 == 0 else "") + name.rsplit("/", 1)[-1])
        info.compress_type = zipfile.ZIP_DEFLATED if k % 2 else zipfile.ZIP_STORED
        archive.writestr(info, open(name, "rb").read())
    archive.writestr("readme.txt", "not an AY name")
    archive.writestr("Empty/", "")
with zipfile.ZipFile(sys.argv[1].replace(".zip", "64.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
    for name in files:
        with archive.open(name.rsplit("/", 1)[-1], "w", force_zip64=True) as entry:
            entry.write(open(name, "rb").read())
    for k in range(66000):
        archive.writestr("notes/%05d.txt" % k, "")
`, join(folder, "music.zip"), ...files]);
    for (const name of ["music", "music64"]) {
      // The archive unpacked in a folder of its own, and the batch run there.
      const place = mkdtempSync(join(scratch, "unpacked-"));
      execFileSync("python3", ["-m", "zipfile", "-e", join(folder, `${name}.zip`), name], { cwd: place });
      const native = spawnSync(TUNSNIP_BATCH, ["-j1", "-o", "parts", "--report", "parts.jsonl", name], { cwd: place });
      const page = await openPage();
      await pick(page, [join(folder, `${name}.zip`)]);
      const zipped = unzipped((await download(page, page.locator("#batch a[download]"))).bytes);
      const report = zipped.get("parts.jsonl");
      zipped.delete("parts.jsonl");
      assertSameFiles(zipped, new Map([["parts/", null], ...filesIn(join(place, "parts"), [], "parts/")]), name);
      assert.equal(maskPlace(report.toString("latin1")), maskPlace(readFileSync(join(place, "parts.jsonl"), "latin1")), `${name}: the report`);
      assert.equal(await page.textContent("#summary"), native.stderr.toString().trim().split("\n").at(-1).replace(/^tunsnip-batch: /, ""));
    }
  });

  test("the list filters and sorts, failures first when asked", async () => {
    const page = await openPage();
    await pick(page, [demo, ...failingFiles(), cyrillicDemo()]);
    const visible = () => page.locator(".result:not([hidden])").evaluateAll((rows) => rows.map((row) => row.dataset.path));
    await page.fill("#filter", "not an ay");
    assert.deepEqual(await visible(), ["notes.ay"]);
    await page.fill("#filter", "rising");
    assert.deepEqual(await visible(), ["demo.ay", "\u041c\u0435\u043b\u043e\u0434\u0438\u044f.ay"]);
    await page.fill("#filter", "");
    await page.selectOption("#sort", "name");
    assert.deepEqual(await visible(), ["before.ay", "demo.ay", "notes.ay", "other.ay", "short.ay", "\u041c\u0435\u043b\u043e\u0434\u0438\u044f.ay"]);
    await page.check("#failures-first");
    assert.deepEqual(await visible(), ["before.ay", "notes.ay", "other.ay", "short.ay", "demo.ay", "\u041c\u0435\u043b\u043e\u0434\u0438\u044f.ay"]);
    await page.selectOption("#sort", "outcome");
    assert.deepEqual((await visible()).slice(0, 2).sort(), ["before.ay", "short.ay"], "failed first");
  });
});

describe("at 400 px", () => {
  test("nothing scrolls sideways, tables are rows, the map keeps its text size", async () => {
    const file = hasCorpus ? join(CORPUS, readdirSync(CORPUS).sort().find((name) => /chase/i.test(name)) ?? readdirSync(CORPUS).sort()[2]) : demo;
    const page = await openPage();
    await page.setViewportSize({ width: 400, height: 800 });
    await pick(page, [file, demo]);
    await page.locator(".result summary").first().click();
    await page.waitForSelector(".result .map svg");
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 400);
    assert.equal(await page.locator("table.songs td").first().evaluate((cell) => getComputedStyle(cell).display), "block");
    const picture = page.locator(".map svg").first();
    const [viewBox, width] = await picture.evaluate((svg) => [svg.getAttribute("viewBox"), svg.clientWidth]);
    assert.equal(Number(viewBox.split(" ")[2]), width, "one unit a pixel: the text is drawn at its own size");
    await page.screenshot({ path: join(shots, "page-400.png"), fullPage: true });
  });
});

describe("accessibility", () => {
  // Tabs until the focus is on what `selector` finds; fails after `most` tabs.
  async function tabTo(page, selector, most = 60) {
    for (let k = 0; k < most; ++k) {
      if (await page.evaluate((selector) => document.activeElement?.matches(selector), selector)) return;
      await page.keyboard.press("Tab");
    }
    assert.fail(`no focus on ${selector} after ${most} tabs`);
  }

  test("a keyboard alone goes from the pick to a built file", async () => {
    const page = await openPage();
    await tabTo(page, "#files");
    // The file chooser is the system's: what it gives is set here.
    await page.setInputFiles("#files", [demo, cyrillicDemo()]);
    await page.waitForSelector("body[data-state=done]");
    await tabTo(page, ".result summary");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".result details[open] textarea.ini");
    await tabTo(page, ".result details[open] rect.block");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".result details[open] .hex pre");
    await tabTo(page, ".result details[open] textarea.ini");
    await page.keyboard.press("Control+End");
    await page.keyboard.type("\n;typed");
    await tabTo(page, ".result details[open] button.build");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".result details[open] .build-outcome a[download]");
    assert.match(await page.inputValue(".result details[open] textarea.ini"), /\n;typed$/);
  });

  test("axe finds nothing serious or critical, at 1280 and 400 px", async () => {
    const axe = join(dirname(WEB_PACKAGE), "node_modules", "axe-core", "axe.min.js");
    const page = await openPage();
    await pick(page, [demo, ...failingFiles()]);
    await page.locator(".result summary").first().click();
    await page.click(".result details[open] .player-fields > summary");
    await page.locator(".result details[open] rect.block").first().click();
    await page.addScriptTag({ path: axe });
    for (const width of [1280, 400]) {
      await page.setViewportSize({ width, height: 900 });
      const violations = await page.evaluate(async () => (await axe.run(document, { resultTypes: ["violations"] })).violations
        .filter(({ impact }) => impact === "serious" || impact === "critical")
        .map(({ id, nodes }) => `${id}: ${nodes.slice(0, 3).map(({ target }) => target.join(" ")).join("; ")}`));
      assert.deepEqual(violations, [], `at ${width} px`);
    }
    // Progress is named, and only the summary speaks up by itself.
    assert.equal(await page.getAttribute("#progress", "aria-label"), "Files taken apart");
    assert.deepEqual(await page.locator("[aria-live], [role=status]").evaluateAll((live) =>
      live.filter((node) => !node.closest(".result")).map((node) => node.id)), ["summary"]);
  });
});

describe("the player", () => {
  const played = (page) => page.evaluate(() => Number(document.querySelector("#player").dataset.played ?? 0));

  // One file picked alone opens by itself.
  const openFirst = (page) => page.locator(".result details").first().evaluate((details) => (details.open = true));

  async function playFirstSong(page) {
    await openFirst(page);
    await page.locator(".result details[open] button.play").first().click();
    await page.waitForSelector("#player[data-state=playing]");
    await page.waitForFunction(() => Number(document.querySelector("#player").dataset.played ?? 0) > 0);
  }

  test("a song plays, its time runs against its length, its voices show levels, and Stop stops it", async () => {
    const page = await openPage();
    await pick(page, [demo]);
    await playFirstSong(page);
    await page.waitForFunction(() => Number(document.querySelector("#player").dataset.played) > 44100 * 1.2);
    // The demo sets no length: 150 seconds, as tunplay plays it.
    assert.match(await page.textContent("#play-time"), /^0:0[1-9] \/ 2:30$/);
    assert.match(await page.textContent("#now-playing"), /^Song 0: Rising$/);
    const levels = await page.locator("#voices meter").evaluateAll((meters) => meters.map((meter) => meter.value));
    assert.equal(levels.length, 4);
    assert.ok(levels.slice(0, 3).some((level) => level > 0), `levels ${levels}`);
    // Muting every voice silences what plays once the chunks rendered ahead
    // are heard (and the sound's slow high-pass has settled); unmuting
    // brings it back.
    const loudestAfter = async (frames) => {
      const from = await played(page);
      await page.waitForFunction((until) => Number(document.querySelector("#player").dataset.played) > until, from + frames);
      return Number(await page.getAttribute("#player", "data-loudest"));
    };
    const settle = 16384 + 2 * 2048 + 44100;
    for (const voice of ["A", "B", "C", "beeper"]) await page.locator(`#voices input[data-voice=${voice}]`).uncheck();
    assert.ok((await loudestAfter(settle)) < 0.002, "muted, all four voices are silent");
    for (const voice of ["A", "B", "C", "beeper"]) await page.locator(`#voices input[data-voice=${voice}]`).check();
    assert.ok((await loudestAfter(settle)) > 0.02, "unmuted, they are heard again");
    await page.click("#stop");
    const stoppedAt = await played(page);
    await page.waitForTimeout(500);
    assert.ok((await played(page)) - stoppedAt < 4096, "nothing more plays after Stop");
    assert.equal(await page.getAttribute("#player", "data-starved"), "0");
    assert.deepEqual(page.errors, []);
  });

  test("Save WAV gives the bytes tunplay writes", async () => {
    const page = await openPage();
    await pick(page, [demo]);
    await openFirst(page);
    const [file] = await Promise.all([page.waitForEvent("download", { timeout: 60000 }),
      page.locator(".result details[open] button.save-wav").nth(1).click()]);
    assert.equal(file.suggestedFilename(), "demo-song1.wav");
    const wav = join(mkdtempSync(join(scratch, "wav-")), "native.wav");
    execFileSync(TUNPLAY, ["--song", "1", "-o", wav, demo]);
    assert.ok(readFileSync(await file.path()).equals(readFileSync(wav)), "the page's WAV differs from tunplay's");
  });

  test("a song's code is listed from its init and interrupt routines", async () => {
    const page = await openPage();
    await pick(page, [demo]);
    await openFirst(page);
    const code = page.locator(".result details[open] details.code").first();
    await code.locator("summary").click();
    await page.waitForFunction(() => document.querySelector("details.code[open] pre.listing")?.textContent.length > 0);
    const lines = (await code.locator("pre.listing").textContent()).split("\n");
    // The demo's init is at #8000 and its interrupt routine at #801A, each
    // under its name.
    assert.equal(lines[0], "init:");
    assert.match(lines[1], /^8000  [0-9A-F ]+  \S/);
    const interrupt = lines.indexOf("interrupt:");
    assert.ok(interrupt > 0 && lines[interrupt + 1].startsWith("801A  "), "the interrupt routine");
    assert.ok(lines.some((line) => / ret$/.test(line)), "a return");
  });

  test("a song plays on without a gap while the corpus is taken apart", { skip: !hasCorpus && "no AY corpus" }, async () => {
    const page = await openPage();
    await onlyPage(page);
    await pick(page, [demo]);
    await playFirstSong(page);
    const before = await played(page);
    const started = Date.now();
    await page.setInputFiles("#files", readdirSync(CORPUS).sort().map((name) => join(CORPUS, name)));
    await page.waitForSelector("body[data-state=done]", { timeout: 300000 });
    await page.waitForTimeout(Math.max(0, 10000 - (Date.now() - started)));
    const seconds = ((await played(page)) - before) / 44100;
    assert.ok(seconds > 9, `${seconds.toFixed(1)} s played in 10`);
    assert.equal(await page.getAttribute("#player", "data-starved"), "0", "audio blocks that found no samples");
  });
});

describe("privacy", () => {
  test("no request leaves the page's own folder", () => {
    assert.ok(requests.length > 0);
    const own = requests.filter((url) => [siteUrl, ...servedOrigins].some((site) => url.startsWith(`${site}/`)) ||
      url.startsWith("blob:") || url.startsWith("data:"));
    assert.deepEqual(requests.filter((url) => !own.includes(url)), []);
  });
});
