// Writes the site folder: index.html and page.css as they are, page.js with
// the page's modules in one script, and worker-source.js, which holds the
// worker's whole text (the WebAssembly module, then the worker's modules) as
// one string, for the page to start the worker from a Blob URL. One script
// each, because a page opened from disk may load no module file.
//
// The modules keep to a small form that this joins: single-line
// `import { a, b } from "./file.js";` and `export` before a top-level
// function, class or const. Each module keeps its own scope; only what it
// exports reaches the modules that import it.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [site, page, module] = process.argv.slice(2);

// The modules `entry` needs, each after the ones it imports, as one script.
function bundle(entry, prelude = "") {
  const order = [];
  const visit = (file, chain) => {
    if (order.includes(file)) return;
    if (chain.includes(file)) throw new Error(`import cycle: ${[...chain, file].join(" -> ")}`);
    for (const [, , from] of importsOf(file)) visit(from, [...chain, file]);
    order.push(file);
  };
  visit(entry, []);
  const scopes = order.map((file) => {
    const source = readFileSync(join(page, file), "utf8");
    const exported = [...source.matchAll(/^export (?:async )?(?:function\*? |class |const |let )([\w$]+)/gm)].map(([, name]) => name);
    const body = source
      .replace(/^import \{([^}]*)\} from "\.\/([\w.]+)";$/gm, (_, names, from) => `const {${names}} = ${scopeName(from)};`)
      .replace(/^export /gm, "");
    if (/^\s*(import|export)\b/m.test(body)) throw new Error(`${file}: an import or export this cannot join`);
    return `// ---- ${file}\nconst ${scopeName(file)} = (() => {\n"use strict";\n${body}\nreturn { ${exported.join(", ")} };\n})();\n`;
  });
  return prelude + scopes.join("\n");
}

function importsOf(file) {
  return [...readFileSync(join(page, file), "utf8").matchAll(/^import \{([^}]*)\} from "\.\/([\w.]+)";$/gm)];
}

function scopeName(file) {
  return "module_" + file.replace(/\W/g, "_");
}

mkdirSync(site, { recursive: true });
for (const name of ["index.html", "page.css"]) copyFileSync(join(page, name), join(site, name));
// The worker's module is emscripten's script, which defines TunsnipModule.
const worker = bundle("worker.js", readFileSync(module, "utf8") + "\n;\n");
writeFileSync(
  join(site, "worker-source.js"),
  `// Generated from the page's worker modules and the WebAssembly module.\n` +
    `var workerSource = ${JSON.stringify(worker)};\n`,
);
writeFileSync(join(site, "page.js"), `// Generated from the page's modules.\n${bundle("main.js")}`);
