// Puts sondrel.html together: the page's HTML with its CSS and the page's
// script (main.js and the modules it imports) inline, and two text blocks that
// the page turns into Workers: the converter's (the module with its
// WebAssembly, fflate's ZIP writer, then worker.js and its modules) and the
// reader's (reader_worker.js). The modules of web/page are linked into classic
// scripts by link_modules.mjs. One file, which needs nothing beside it.
//
//   node assemble_page.mjs WEB_SOURCE_FOLDER MODULE_JS VERSION OUTPUT_HTML
import { readFileSync, writeFileSync, existsSync } from "node:fs";
import { join } from "node:path";

import { linkModules } from "./link_modules.mjs";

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

function linked(entry) {
  try {
    return inline(entry, linkModules(join(webFolder, "page"), entry));
  } catch (error) {
    console.error(`assemble_page: ${error.message}`);
    process.exit(1);
  }
}

const workerScript = inline(moduleFile, read(moduleFile)) + "\n" +
  inline(fflateFile, read(fflateFile)) + "\n" +
  linked("worker.js");
const parts = {
  "@VERSION@": version,
  "/*@STYLE@*/": read(join(webFolder, "page", "style.css")),
  "/*@WORKER@*/": workerScript,
  "/*@READER@*/": linked("reader_worker.js"),
  "/*@PAGE@*/": linked("main.js"),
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
