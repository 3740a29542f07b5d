// The page's own module linker: the ES modules of web/page, from an entry
// module down, as one classic script. A page opened from disk (file://) runs
// an inline module but cannot import another file, and a Worker made from a
// Blob cannot import a relative module; a classic script runs everywhere.
// Each module becomes a function scope, run in the order of its imports, and
// its exports the record that the function returns.
//
// The modules keep to what this linker reads, and anything else is refused:
//   import { a, b as c } from "./name.js";
//   export function f / export async function f / export const x / export class T
// An exported let would be copied, not shared: state stays inside its module.
import { readFileSync } from "node:fs";
import { join } from "node:path";

const importLine = /^import\s*\{([^}]*)\}\s*from\s*"\.\/([\w-]+\.js)";[ \t]*$/gm;
const exportWord = /^export (async function|function|const|class) ([\w$]+)/gm;

function moduleVariable(name) {
  return "module_" + name.replace(/\W/g, "_");
}

function parseImports(list) {
  return list
    .split(",")
    .map((item) => item.trim())
    .filter((item) => item !== "")
    .map((item) => {
      const [name, as] = item.split(/\s+as\s+/);
      return as ? `${name}: ${as}` : name;
    });
}

// The module's text as a function body, its imports and its exports' names.
function readModule(name, text) {
  const imports = [];
  let body = text.replace(importLine, (_, list, from) => {
    imports.push(from);
    return `const { ${parseImports(list).join(", ")} } = ${moduleVariable(from)};`;
  });
  const exports = [];
  body = body.replace(exportWord, (_, kind, exported) => {
    exports.push(exported);
    return `${kind} ${exported}`;
  });
  const stray = /^\s*(import|export)\b.*$/m.exec(body);
  if (stray) {
    throw new Error(`${name}: the page's linker does not read "${stray[0].trim()}"`);
  }
  return { imports, exports, body };
}

// The script of the entry module and every module it imports, each once,
// before the modules that import it.
export function linkModules(folder, entry, readText = (path) => readFileSync(path, "utf8")) {
  const linked = [];
  const done = new Set();
  const visiting = [];
  const visit = (name) => {
    if (done.has(name)) {
      return;
    }
    if (visiting.includes(name)) {
      throw new Error(`${[...visiting, name].join(" -> ")}: modules that import each other`);
    }
    visiting.push(name);
    const module = readModule(name, readText(join(folder, name)));
    for (const from of module.imports) {
      visit(from);
    }
    visiting.pop();
    done.add(name);
    linked.push(
      `const ${moduleVariable(name)} = (() => {\n"use strict";\n${module.body}\n` +
        `return { ${module.exports.join(", ")} };\n})();\n`,
    );
  };
  visit(entry);
  return linked.join("");
}
