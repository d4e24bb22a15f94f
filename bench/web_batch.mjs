// The corpus through the web page against native tunsnip-batch -j1, in one
// run: each round loads the page afresh, picks every corpus file on its one
// file input and waits until the last result is shown (and then until the
// zip of the whole is offered); native takes the same folder apart into a
// scratch folder; and, as the floor under the page's figure, the browser
// reading the same files on a page that does nothing else. Prints the
// medians, their ratio, and
// the longest pauses of the page's main thread while it worked (its longest
// tasks, as the browser reports tasks of 50 ms and more, and the longest gap
// between two frames).
//
// Usage: node bench/web_batch.mjs [build/web/site] [build/release/src] [rounds]
// Needs the web preset's build, the release build, Chromium at /usr/bin/chromium,
// playwright-core in src/web/node_modules (the web test installs it, or
// `npm ci` there) and ../shared/ay-corpus.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const [site = join(root, "build/web/site"), programs = join(root, "build/release/src"), rounds = "5"] =
  process.argv.slice(2);
const corpus = resolve(root, "../shared/ay-corpus");
if (!existsSync(corpus)) {
  console.log(`no corpus at ${corpus}: nothing to measure`);
  process.exit(0);
}
const require = createRequire(join(root, "src/web/package.json"));
const { chromium } = require("playwright-core");

const files = readdirSync(corpus).sort().map((name) => join(corpus, name));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Watches the main thread from before the page's own scripts run.
const watch = () => {
  window.longTasks = [];
  new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({ type: "longtask", buffered: true });
  window.longestGap = 0;
  let last = performance.now();
  const frame = (now) => {
    const start = performance.getEntriesByName("take-apart-start")[0];
    if (start && last >= start.startTime && document.body.dataset.state === "working") {
      window.longestGap = Math.max(window.longestGap, now - last);
    }
    last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking"],
});
const page = { times: [], zips: [], picks: [], tasks: [], gaps: [] };
for (let round = 0; round < Number(rounds); ++round) {
  const tab = await browser.newPage();
  await tab.addInitScript(watch);
  await tab.goto(pathToFileURL(join(site, "index.html")).href);
  await tab.waitForSelector("body[data-ready]");
  await tab.setInputFiles("#files", files);
  await tab.waitForSelector("body[data-state=done]", { timeout: 300000 });
  await tab.waitForSelector("#batch a[download]");
  const seen = await tab.evaluate(() => ({
    time: performance.measure("take-apart", "take-apart-start", "take-apart-done").duration,
    zip: performance.measure("batch-zip", "take-apart-start", "batch-zip-offered").duration,
    // The task that holds the pick is mostly the browser's own making of the
    // file list, before the page hears of it; the page's own tasks follow it.
    pick: Math.max(0, ...window.longTasks.filter((task) => task.startTime < performance.getEntriesByName("take-apart-start")[0].startTime).map((task) => task.duration)),
    task: Math.max(0, ...window.longTasks.filter((task) => task.startTime >= performance.getEntriesByName("take-apart-start")[0].startTime).map((task) => task.duration)),
    gap: window.longestGap,
    summary: document.querySelector("#summary").textContent,
  }));
  page.times.push(seen.time);
  page.zips.push(seen.zip);
  page.picks.push(seen.pick);
  page.tasks.push(seen.task);
  page.gaps.push(seen.gap);
  if (round === 0) console.log(`page: ${seen.summary}`);
  await tab.close();
}

// The floor under the page's figure: the browser reading the same files,
// every one at once, on a page that does nothing else.
const reads = [];
for (let round = 0; round < Number(rounds); ++round) {
  const tab = await browser.newPage();
  await tab.setContent(`<input type="file" multiple>`);
  await tab.evaluate(() => document.querySelector("input").addEventListener("change", async ({ target }) => {
    const start = performance.now();
    await Promise.all([...target.files].map((file) => file.arrayBuffer()));
    window.readTime = performance.now() - start;
  }));
  await tab.setInputFiles("input", files);
  reads.push(await (await tab.waitForFunction(() => window.readTime)).jsonValue());
  await tab.close();
}
await browser.close();

const native = [];
for (let round = 0; round < Number(rounds); ++round) {
  const scratch = mkdtempSync(join(tmpdir(), "web-bench-"));
  const start = process.hrtime.bigint();
  try {
    execFileSync(join(programs, "tunsnip-batch"),
      ["-j1", "-o", join(scratch, "parts"), "--report", join(scratch, "parts.jsonl"), corpus], { stdio: "ignore" });
  } catch {
    // A corpus file that fails makes the exit status 1; the time still counts.
  }
  native.push(Number(process.hrtime.bigint() - start) / 1e6);
  rmSync(scratch, { recursive: true });
}

const f = (ms) => `${ms.toFixed(0)} ms`;
console.log(`${files.length} files, ${rounds} rounds, medians (min to max):`);
console.log(`  page:   ${f(median(page.times))} (${f(Math.min(...page.times))} to ${f(Math.max(...page.times))}), from the pick to the last result shown`);
console.log(`  parts.zip offered: ${f(median(page.zips))} (${f(Math.min(...page.zips))} to ${f(Math.max(...page.zips))}) after the pick, made once the last result is out`);
console.log(`  native: ${f(median(native))} (${f(Math.min(...native))} to ${f(Math.max(...native))}), tunsnip-batch -j1 into a scratch folder`);
console.log(`  ratio:  ${(median(page.times) / median(native)).toFixed(1)} times native`);
console.log(`  reading the files alone in the browser: ${f(median(reads))} (${f(Math.min(...reads))} to ${f(Math.max(...reads))}), ${(median(reads) / median(native)).toFixed(1)} times native's whole run`);
console.log(`  longest main-thread task after the pick: ${f(median(page.tasks))} (worst ${f(Math.max(...page.tasks))}), 0 ms meaning none of 50 ms or more`);
console.log(`  the task that holds the pick (the browser making the list of ${files.length} files, then the page's change handler): ${f(median(page.picks))} (worst ${f(Math.max(...page.picks))})`);
console.log(`  longest gap between frames after the pick, while working: ${f(median(page.gaps))} (worst ${f(Math.max(...page.gaps))})`);
