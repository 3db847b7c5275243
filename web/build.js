// Builds the scripts the program ships from the ES modules under src/ with esbuild, into the res/
// folder of the program folder given on the command line:
//   files/js/swfaddress.js  the viewer's data half (src/swfaddress.js, window.TovexBook)
//   files/js/swfobject.js   the viewer on the page (src/swfobject.js, window.TovexViewer)
//   editor/editor.js        the page editor (src/editor.js, window.TovexEditor), on its own
// Both are plain scripts (a published book opens from disk too, where browsers run no modules),
// loaded in that order. The page half takes the data half's modules (src/book/) from
// window.TovexBook instead of holding a second copy of them.
// usage: node build.js <program res folder>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));
const BOOK = path.join(here, 'src', 'book') + path.sep;
const DATA_HALF = path.join(here, 'src', 'swfaddress.js');

const COMMON = {
    bundle: true,
    format: 'iife',
    charset: 'ascii',
    target: 'es2020',
    logLevel: 'warning',
    write: false
};

// The names a module exports, as esbuild reads them.
async function exportsOf(file) {
    const result = await esbuild.build({ entryPoints: [file], bundle: true, format: 'esm', metafile: true, write: false, logLevel: 'silent' });
    return Object.values(result.metafile.outputs)[0].exports;
}

// Resolves the data half (src/swfaddress.js and its modules, src/book/) to what window.TovexBook
// holds of it.
const fromDataHalf = {
    name: 'from-data-half',
    setup(build) {
        build.onResolve({ filter: /^\.\.?\// }, (args) => {
            const file = path.resolve(args.resolveDir, args.path);
            const inDataHalf = file === DATA_HALF || file.startsWith(BOOK);
            return inDataHalf ? { path: path.relative(here, file), namespace: 'data-half' } : undefined;
        });
        build.onLoad({ filter: /.*/, namespace: 'data-half' }, async (args) => {
            const names = await exportsOf(path.join(here, args.path));
            return { contents: 'export const { ' + names.join(', ') + ' } = self.TovexBook;\n', loader: 'js' };
        });
    }
};

// Text files imported by the modules (the viewer's style sheet), minified.
const cssText = {
    name: 'css-text',
    setup(build) {
        build.onLoad({ filter: /\.css$/ }, async (args) => {
            const css = await esbuild.transform(fs.readFileSync(args.path, 'utf8'), { loader: 'css', minifyWhitespace: true });
            return { contents: css.code.trim(), loader: 'text' };
        });
    }
};

// The viewer's scripts travel to every reader before the first page shows: minified, they are
// little more than half as large (the editor runs from the program folder and stays readable).
const SCRIPTS = [
    { entry: 'src/swfaddress.js', output: 'files/js/swfaddress.js', globalName: 'TovexBook', plugins: [cssText], minify: true,
        banner: '// Tovex book viewer, data half (window.TovexBook); built from web/src/swfaddress.js.' },
    { entry: 'src/swfobject.js', output: 'files/js/swfobject.js', plugins: [fromDataHalf, cssText], minify: true,
        banner: '// Tovex book viewer, page half (window.TovexViewer); built from web/src/swfobject.js.' },
    { entry: 'src/editor.js', output: 'editor/editor.js', plugins: [cssText],
        banner: '// Tovex page editor (window.TovexEditor); built from web/src/editor.js.' }
];

async function buildScript(script, resFolder) {
    const output = path.join(resFolder, script.output);
    fs.mkdirSync(path.dirname(output), { recursive: true });
    const result = await esbuild.build(Object.assign({}, COMMON, {
        entryPoints: [path.join(here, script.entry)],
        globalName: script.globalName,
        plugins: script.plugins,
        minify: !!script.minify,
        // Strict as the modules are: a plain script is not unless it says so.
        banner: { js: script.banner + '\n"use strict";' }
    }));
    // A warning here is a script that would fail in the page (an import nothing exports, say).
    if (result.warnings.length) {
        throw new Error(script.output + ': esbuild warned of ' + result.warnings.map((w) => w.text).join('; '));
    }
    // Written under a temporary name and renamed into place, so that a reader never sees half a file.
    fs.writeFileSync(output + '.tmp', result.outputFiles[0].contents);
    fs.renameSync(output + '.tmp', output);
}

async function main(resFolder) {
    if (!resFolder) {
        throw new Error('usage: node build.js <program res folder>');
    }
    for (const script of SCRIPTS) {
        await buildScript(script, resFolder);
    }
}

main(process.argv[2]).catch((e) => {
    console.error(e.message);
    process.exitCode = 1;
});
