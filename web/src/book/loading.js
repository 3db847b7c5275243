// Reading a published book's files.
import { decodeText } from './text.js';
import { readZipDirectory, readZipEntry } from './zip.js';
import { parseMag } from './mag.js';
import { defaultToolbar, parseToolbar } from './toolbar.js';
import { parseToc } from './toc.js';
import { attachPageLinks, parsePageLinks } from './links.js';
import { parseProperties } from './properties.js';

// The files of the book the viewer reads before anything else, below its files folder.
// index.html asks for the same ones while the viewer's scripts load, so that they come in
// beside the scripts instead of after them.
export const BOOK_FILES = ['res/other/style.swf', 'res/other/toolbardata.xml', 'res/other/toc.xml', 'res/other/links.json'];

// The position just after the last of the closing tags (ASCII) in bytes, or -1.
function afterLast(bytes, tags) {
    let end = -1;
    tags.forEach(function (tag) {
        const codes = Array.from(tag, function (c) { return c.charCodeAt(0); });
        for (let i = bytes.length - codes.length; i >= 0 && i + codes.length > end; i--) {
            if (codes.every(function (c, k) { return bytes[i + k] === c; })) {
                end = i + codes.length;
                break;
            }
        }
    });
    return end;
}

// The book as far as the first bytes of the style archive describe it, while the rest is on its
// way: the book's settings and the pages described in full so far, or null when not one page is
// (or the archive does not begin with mag.xml unpacked, as the publishing writes it).
export function bookFromArchiveStart(bytes) {
    if (bytes.length < 30) {
        return null;
    }
    const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const nameLength = dv.getUint16(26, true);
    const start = 30 + nameLength + dv.getUint16(28, true);
    if (dv.getUint32(0, true) !== 0x04034b50 || dv.getUint16(8, true) !== 0 || start > bytes.length ||
        decodeText(bytes.subarray(30, 30 + nameLength)).toLowerCase() !== 'mag.xml') {
        return null;
    }
    const known = dv.getUint32(18, true);
    const mag = bytes.subarray(start, known ? Math.min(bytes.length, start + known) : bytes.length);
    const end = afterLast(mag, ['</page>', '</spreadpage>']);
    if (end < 0) {
        return null;
    }
    try {
        return parseMag(decodeText(mag.subarray(0, end)) + '</chapter></book>');
    } catch {
        return null;
    }
}

// The book's description with the other files read first (their bytes, null where missing).
function bookFiles(book, others) {
    const result = { book: book, toolbar: defaultToolbar(), toc: null, warnings: [] };
    // A damaged template or contents file costs its part of the viewer, not the book.
    try {
        if (others[0]) {
            result.toolbar = parseToolbar(others[0]);
        }
    } catch (e) {
        result.warnings.push('toolbardata.xml: ' + e.message);
    }
    try {
        if (others[1]) {
            result.toc = parseToc(others[1]);
        }
    } catch (e) {
        result.warnings.push('toc.xml: ' + e.message);
    }
    try {
        if (others[2]) {
            attachPageLinks(result.book, parsePageLinks(others[2]));
        }
    } catch (e) {
        result.warnings.push('links.json: ' + e.message);
    }
    return result;
}

// Reads a published book below `base` (the files folder, ending with "/").
// fetchBytes(url, onPart) gives the file's bytes, or null when it is missing; where it can, it
// calls onPart(bytes so far) while a file comes in. mag.xml comes from the style archive, or loose
// beside it where the archive was unpacked (the movie container); toolbardata.xml and toc.xml are
// optional. firstPages, when given, is called once with the files as read so far (the book's
// first pages only) when those are in before the whole style archive: a long book's description
// takes long on a slow link, and its first page needs only its own.
export async function loadBookFiles(base, fetchBytes, firstPages) {
    let early = null;
    let others = null;
    let told = false;
    const tell = function () {
        if (early && others && !told) {
            told = true;
            firstPages(bookFiles(early, others));
        }
    };
    const style = fetchBytes(base + BOOK_FILES[0], firstPages ? function (bytes) {
        early = early || bookFromArchiveStart(bytes);
        tell();
        return early !== null;
    } : undefined);
    // Once the archive is in, its first pages alone are no news.
    style.then(function () { told = true; }, function () { told = true; });
    others = await Promise.all(BOOK_FILES.slice(1).map(function (name) { return fetchBytes(base + name); }));
    tell();
    const archive = await style;
    let mag = null;
    if (archive) {
        mag = await readZipEntry(readZipDirectory(archive), 'mag.xml');
    }
    if (!mag) {
        mag = await fetchBytes(base + 'mag.xml');
    }
    if (!mag) {
        throw new Error('the book description (mag.xml in res/other/style.swf) was not found.');
    }
    return bookFiles(parseMag(mag), others);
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
