// The import graph of the web modules (web/src): each module with the modules it imports, and the
// cycles in it. Run alone it prints the viewer's part of the graph:
//   node tests/viewer/module_graph.mjs [folder, default web/src/viewer]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const WEB_SRC = path.resolve(here, '../../web/src');

function modulesUnder(folder) {
    return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
        const file = path.join(folder, entry.name);
        return entry.isDirectory() ? modulesUnder(file) : (entry.name.endsWith('.js') ? [file] : []);
    });
}

// The relative imports and re-exports of a module's source, static and dynamic.
export function importsOf(source) {
    const found = [];
    const patterns = [/^\s*(?:import|export)\s[^'"]*?\sfrom\s+['"]([^'"]+)['"]/gm, /^\s*import\s+['"]([^'"]+)['"]/gm,
        /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g];
    patterns.forEach((pattern) => {
        for (const m of source.matchAll(pattern)) {
            if (m[1].startsWith('.')) {
                found.push(m[1]);
            }
        }
    });
    return found;
}

// Module (path relative to root) -> the modules it imports, for every module under root.
export function importGraph(root) {
    const graph = new Map();
    for (const file of modulesUnder(root)) {
        const targets = importsOf(fs.readFileSync(file, 'utf8'))
            .map((specifier) => path.relative(root, path.resolve(path.dirname(file), specifier)))
            .filter((target) => target.endsWith('.js'));
        graph.set(path.relative(root, file), Array.from(new Set(targets)).sort());
    }
    return graph;
}

// The cycles of a graph (node -> nodes), each as the path that closes it; none for a graph
// without cycles.
export function cyclesOf(graph) {
    const cycles = [];
    const state = new Map();    // node -> 'open' while on the path, 'done' after
    const path = [];
    const visit = (node) => {
        state.set(node, 'open');
        path.push(node);
        for (const next of graph.get(node) || []) {
            if (state.get(next) === 'open') {
                cycles.push(path.slice(path.indexOf(next)).concat(next));
            } else if (!state.has(next)) {
                visit(next);
            }
        }
        path.pop();
        state.set(node, 'done');
    };
    Array.from(graph.keys()).sort().forEach((node) => {
        if (!state.has(node)) {
            visit(node);
        }
    });
    return cycles;
}

// The calls `this.name(...)` in the modules of folder whose method `name` only other modules of
// the folder define: one object's methods spread over modules and calling one another. Gives
// module -> its count, for the modules that have any.
export function thisReaches(folder) {
    const sources = new Map(modulesUnder(folder).map((file) => [path.basename(file), fs.readFileSync(file, 'utf8')]));
    const owners = new Map();   // method -> the modules defining it
    sources.forEach((source, module) => {
        for (const m of source.matchAll(/^ {4}(?:async |get )?([A-Za-z_]\w*)\([^)]*\) \{$/gm)) {
            if (['if', 'for', 'while', 'switch', 'constructor'].indexOf(m[1]) < 0) {
                owners.set(m[1], (owners.get(m[1]) || new Set()).add(module));
            }
        }
    });
    const reaches = {};
    sources.forEach((source, module) => {
        for (const m of source.matchAll(/this\.([A-Za-z_]\w*)\(/g)) {
            const defined = owners.get(m[1]);
            if (defined && !defined.has(module)) {
                reaches[module] = (reaches[module] || 0) + 1;
            }
        }
    });
    return reaches;
}

// The modules of folder that write each part of the viewer's ViewState (an assignment to
// `state.part` or `this.state.part`): part -> the modules, sorted.
export function stateWriters(folder) {
    const writers = {};
    modulesUnder(folder).forEach((file) => {
        for (const m of fs.readFileSync(file, 'utf8').matchAll(/\bstate\.([A-Za-z_]\w*)\s*(?:[-+*/]?=)(?!=)/g)) {
            writers[m[1]] = Array.from(new Set((writers[m[1]] || []).concat(path.basename(file)))).sort();
        }
    });
    return writers;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const folder = path.resolve(process.argv[2] || path.join(WEB_SRC, 'viewer'));
    const graph = importGraph(WEB_SRC);
    const prefix = path.relative(WEB_SRC, folder) + path.sep;
    graph.forEach((targets, module) => {
        if (module.startsWith(prefix)) {
            console.log(module + ' -> ' + (targets.join(', ') || '(none)'));
        }
    });
    console.log('cycles: ' + (cyclesOf(graph).map((c) => c.join(' -> ')).join('; ') || 'none'));
    const reaches = thisReaches(folder);
    console.log('calls through this of methods other modules define: ' + Object.values(reaches).reduce((a, b) => a + b, 0) +
        ' ' + JSON.stringify(reaches));
}
