// Writes the site folder: the page's own files as they are, fflate as
// fflate.js (the page makes each file's zip), and worker-source.js, which
// holds the worker's whole text (fflate again, for the zip of a whole run,
// the WebAssembly module and the worker's glue) as one string, for the page
// to start the worker from a Blob URL.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [site, page, module, fflate] = process.argv.slice(2);
mkdirSync(site, { recursive: true });
for (const name of ["index.html", "page.css", "page.js"]) {
  copyFileSync(join(page, name), join(site, name));
}
copyFileSync(fflate, join(site, "fflate.js"));
const worker = [fflate, module, join(page, "worker.js")].map((file) => readFileSync(file, "utf8")).join("\n;\n");
writeFileSync(
  join(site, "worker-source.js"),
  `// Generated from the page's worker.js, the WebAssembly module and fflate.\n` +
    `var workerSource = ${JSON.stringify(worker)};\n`,
);
