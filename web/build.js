// Builds the scripts the program ships from the sources under src/, into the res/ folder of the
// program folder given on the command line:
//   files/js/swfaddress.js  the viewer's data half (window.TovexBook)
//   files/js/swfobject.js   the viewer on the page (window.TovexViewer)
// usage: node build.js <program res folder>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

function main(resFolder) {
    if (!resFolder) {
        throw new Error('usage: node build.js <program res folder>');
    }
    const js = path.join(resFolder, 'files', 'js');
    fs.mkdirSync(js, { recursive: true });
    for (const name of ['swfaddress', 'swfobject']) {
        fs.copyFileSync(path.join(here, 'src', name + '.cjs'), path.join(js, name + '.js'));
    }
}

main(process.argv[2]);
