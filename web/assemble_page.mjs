// Puts sondrel.html together: the page's HTML with its CSS and the page's
// script (encoder_pool.js, then page.js) inline, and the worker's script (the
// module with its WebAssembly, fflate's ZIP writer, encoder_worker.js, then
// worker.js) as a text block that the page turns into a Worker. One file,
// which needs nothing beside it.
//
//   node assemble_page.mjs WEB_SOURCE_FOLDER MODULE_JS VERSION OUTPUT_HTML
import { readFileSync, writeFileSync, existsSync } from "node:fs";
import { join } from "node:path";

const [webFolder, moduleFile, version, output] = process.argv.slice(2);

const fflateFile = join(webFolder, "node_modules", "fflate", "umd", "index.js");
if (!existsSync(fflateFile)) {
  console.error(
    `assemble_page: ${fflateFile} is missing: the page bundles fflate from the npm registry;` +
      ` run "npm ci" in ${webFolder} first`,
  );
  process.exit(1);
}

const read = (name) => readFileSync(name, "utf8");

// A script inside the HTML ends at the first "</script" and changes its
// parsing at "<!--": neither may occur in what is put inline.
function inline(name, text) {
  if (/<\/script|<!--/i.test(text)) {
    console.error(`assemble_page: ${name} holds "</script" or "<!--", which would break the page`);
    process.exit(1);
  }
  return text;
}

const script = (name) => inline(name, read(join(webFolder, "page", name)));
const workerScript = inline(moduleFile, read(moduleFile)) + "\n" +
  inline(fflateFile, read(fflateFile)) + "\n" +
  script("encoder_worker.js") + "\n" +
  script("worker.js");
const parts = {
  "@VERSION@": version,
  "/*@STYLE@*/": read(join(webFolder, "page", "style.css")),
  "/*@WORKER@*/": workerScript,
  "/*@PAGE@*/": script("encoder_pool.js") + "\n" + script("page.js"),
};
let page = read(join(webFolder, "page", "sondrel.html"));
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) {
    console.error(`assemble_page: sondrel.html has no ${mark}`);
    process.exit(1);
  }
  page = page.split(mark).join(text);
}
writeFileSync(output, page);
