// The page's list with 10,000 files: the corpus over and over, under names
// of their own (links in a scratch folder). Picks them on the page's file
// input and reports the time from the pick to the last result shown, the
// tasks of 50 ms and more on the page's thread meanwhile, and those of each
// change of the list after it: sorting by name, a filter, no filter,
// failures first.
//
// Usage: node bench/web_list.mjs [build/web/site] [files]
// Needs the web preset's build, Chromium at /usr/bin/chromium, playwright-core
// in src/web/node_modules and ../shared/ay-corpus.
import { existsSync, mkdtempSync, readdirSync, rmSync, symlinkSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const [site = join(root, "build/web/site"), count = "10000"] = process.argv.slice(2);
const corpus = resolve(root, "../shared/ay-corpus");
if (!existsSync(corpus)) {
  console.log(`no corpus at ${corpus}: nothing to measure`);
  process.exit(0);
}
const require = createRequire(join(root, "src/web/package.json"));
const { chromium } = require("playwright-core");

const originals = readdirSync(corpus).sort().map((name) => join(corpus, name));
const scratch = mkdtempSync(join(tmpdir(), "web-list-"));
const files = Array.from({ length: Number(count) }, (_, k) => {
  const original = originals[k % originals.length];
  const link = join(scratch, `${Math.floor(k / originals.length) + 1}-${basename(original)}`);
  symlinkSync(original, link);
  return link;
});

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
const page = await browser.newPage();
await page.addInitScript(() => {
  window.longTasks = [];
  new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((task) => [task.startTime, task.duration])))
    .observe({ type: "longtask", buffered: true });
});
await page.goto(pathToFileURL(join(site, "index.html")).href);
await page.waitForSelector("body[data-ready]");
await page.setInputFiles("#files", files);
await page.waitForSelector("body[data-state=done]", { timeout: 600000 });
const run = await page.evaluate(() => {
  const start = performance.getEntriesByName("take-apart-start")[0].startTime;
  return {
    time: performance.measure("run", "take-apart-start", "take-apart-done").duration,
    pick: window.longTasks.filter(([at]) => at < start).map(([, duration]) => duration),
    tasks: window.longTasks.filter(([at]) => at >= start).map(([, duration]) => duration),
  };
});
const ms = (values) => (values.length ? values.map((value) => `${value.toFixed(0)} ms`).join(", ") : "none");
console.log(`${files.length} files: ${run.time.toFixed(0)} ms from the pick to the last result shown`);
console.log(`  the task that holds the pick (the browser making the list of files): ${ms(run.pick)}`);
console.log(`  tasks of 50 ms and more after the pick: ${ms(run.tasks)}`);
for (const [what, change] of [
  ["sort by name", () => page.selectOption("#sort", "name")],
  ["filter \"chase\"", () => page.fill("#filter", "chase")],
  ["no filter", () => page.fill("#filter", "")],
  ["failures first", () => page.check("#failures-first")],
]) {
  const before = await page.evaluate(() => window.longTasks.length);
  await change();
  await page.waitForTimeout(1500);
  console.log(`  ${what}: tasks of 50 ms and more: ${ms(await page.evaluate((before) => window.longTasks.slice(before).map(([, duration]) => duration), before))}`);
}
await browser.close();
rmSync(scratch, { recursive: true });
