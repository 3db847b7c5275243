// Reading a published book's files.
import { decodeText } from './text.js';
import { readZipDirectory, readZipEntry } from './zip.js';
import { parseMag } from './mag.js';
import { defaultToolbar, parseToolbar } from './toolbar.js';
import { parseToc } from './toc.js';
import { attachPageLinks, parsePageLinks } from './links.js';
import { parseProperties } from './properties.js';

// Reads a published book below `base` (the files folder, ending with "/").
// fetchBytes(url) gives the file's bytes, or null when it is missing. mag.xml comes
// from the style archive, or loose beside it where the archive was unpacked (the
// movie container); toolbardata.xml and toc.xml are optional.
export async function loadBookFiles(base, fetchBytes) {
    const parts = await Promise.all([
        fetchBytes(base + 'res/other/style.swf'),
        fetchBytes(base + 'res/other/toolbardata.xml'),
        fetchBytes(base + 'res/other/toc.xml'),
        fetchBytes(base + 'res/other/links.json')
    ]);
    let mag = null;
    if (parts[0]) {
        mag = await readZipEntry(readZipDirectory(parts[0]), 'mag.xml');
    }
    if (!mag) {
        mag = await fetchBytes(base + 'mag.xml');
    }
    if (!mag) {
        throw new Error('the book description (mag.xml in res/other/style.swf) was not found.');
    }
    const result = { book: parseMag(mag), toolbar: defaultToolbar(), toc: null, warnings: [] };
    // A damaged template or contents file costs its part of the viewer, not the book.
    try {
        if (parts[1]) {
            result.toolbar = parseToolbar(parts[1]);
        }
    } catch (e) {
        result.warnings.push('toolbardata.xml: ' + e.message);
    }
    try {
        if (parts[2]) {
            result.toc = parseToc(parts[2]);
        }
    } catch (e) {
        result.warnings.push('toc.xml: ' + e.message);
    }
    try {
        if (parts[3]) {
            attachPageLinks(result.book, parsePageLinks(parts[3]));
        }
    } catch (e) {
        result.warnings.push('links.json: ' + e.message);
    }
    return result;
}

// Reads the mobile description below `base` in the same form.
export async function loadMobileFiles(base, fetchBytes) {
    const json = await fetchBytes(base + 'res/mobile/properties.json');
    if (!json) {
        throw new Error('the mobile book description (res/mobile/properties.json) was not found.');
    }
    const book = parseProperties(decodeText(json), '');
    return { book: book, toolbar: defaultToolbar(), toc: book.toc, warnings: [] };
}
