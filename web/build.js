// Builds the scripts the program ships from the ES modules under src/ with esbuild, into the res/
// folder of the program folder given on the command line:
//   files/js/swfaddress.js  the viewer's data half (src/swfaddress.js, window.TovexBook)
//   files/js/swfobject.js   the viewer on the page (src/swfobject.js, window.TovexViewer)
// Both are plain scripts (a published book opens from disk too, where browsers run no modules),
// loaded in that order.
// usage: node build.js <program res folder>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));

const COMMON = {
    bundle: true,
    format: 'iife',
    charset: 'ascii',
    target: 'es2020',
    logLevel: 'warning',
    write: false
};

// Text files imported by the modules (the viewer's style sheet), minified.
const cssText = {
    name: 'css-text',
    setup(build) {
        build.onLoad({ filter: /\.css$/ }, async (args) => {
            const css = await esbuild.transform(fs.readFileSync(args.path, 'utf8'), { loader: 'css', minify: true });
            return { contents: css.code.trim(), loader: 'text' };
        });
    }
};

const SCRIPTS = [
    { entry: 'src/swfaddress.js', output: 'files/js/swfaddress.js', globalName: 'TovexBook', plugins: [cssText],
        banner: '// Tovex book viewer, data half (window.TovexBook); built from web/src/swfaddress.js.' },
    { entry: 'src/swfobject.cjs', output: 'files/js/swfobject.js', copy: true }
];

async function buildScript(script, resFolder) {
    const output = path.join(resFolder, script.output);
    fs.mkdirSync(path.dirname(output), { recursive: true });
    if (script.copy) {
        fs.copyFileSync(path.join(here, script.entry), output);
        return;
    }
    const result = await esbuild.build(Object.assign({}, COMMON, {
        entryPoints: [path.join(here, script.entry)],
        globalName: script.globalName,
        plugins: script.plugins,
        banner: { js: script.banner }
    }));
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
