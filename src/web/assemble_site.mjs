// Writes the site folder: the page's own files as they are, and
// worker-source.js, which holds the worker's whole text (its zip writer, the
// WebAssembly module and the worker's glue) as one string, for the page to
// start the worker from a Blob URL.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [site, page, module] = process.argv.slice(2);
mkdirSync(site, { recursive: true });
for (const name of ["index.html", "page.css", "page.js", "zip.js"]) {
  copyFileSync(join(page, name), join(site, name));
}
const worker = [join(page, "zip.js"), module, join(page, "worker.js")]
  .map((file) => readFileSync(file, "utf8"))
  .join("\n;\n");
writeFileSync(
  join(site, "worker-source.js"),
  `// Generated from the page's zip.js and worker.js, and the WebAssembly module.\n` +
    `var workerSource = ${JSON.stringify(worker)};\n`,
);
