// Opens a published book in the system's Chromium, headless, served from loopback http by a server
// that answers range requests, with its zoom documents replaced by large ones (every page a picture
// of 1.3 MB, as a scanned page), and checks what a reader pays for the sharp zoom:
// - one who never zooms gets no more than a few hundred kB of the document, however long the viewer
//   is left to its background work;
// - where the reader asked to save data or the browser tells of a slow link, no zoom file at all
//   (the library, the description, the document) is asked for before the first zoom in;
// - in each case the first zoom in then draws the page from the document, having read a part of it.
//
// usage: node viewer_zoom_reads.js <published book folder> <page count>
'use strict';
const path = require('node:path');
const harness = require('./harness');
const { check, runScript, withBook } = harness;

const WAIT = 15000;                 // the longest any single step may take
const OVERALL = 150000;             // the whole run
const ZOOM_STEPS = 6;               // zoom-in presses at most before the page is drawn from the document
const IDLE = 3000;                  // ms the open book is left alone after its background work
const NEVER_ZOOMED_MOST = 512 * 1024; // of the document, for a reader who never zooms
const PICTURE = { width: 1000, height: 1300 }; // each page's picture, grey, stored raw

// A PDF of pages pages, each filled by a picture of noise stored uncompressed, so that every page
// costs its picture's bytes to read.
function largePdf(pages) {
    const objects = ['<< /Type /Catalog /Pages 2 0 R >>', null];
    const kids = [];
    let seed = 1;
    for (let p = 0; p < pages; p++) {
        const pixels = Buffer.alloc(PICTURE.width * PICTURE.height);
        for (let i = 0; i < pixels.length; i++) {
            seed = (seed * 1103515245 + 12345) & 0x7fffffff;
            pixels[i] = seed >> 23;
        }
        const picture = objects.length + 1;
        objects.push(Buffer.concat([Buffer.from('<< /Type /XObject /Subtype /Image /Width ' + PICTURE.width + ' /Height ' + PICTURE.height +
            ' /ColorSpace /DeviceGray /BitsPerComponent 8 /Length ' + pixels.length + ' >>\nstream\n'), pixels, Buffer.from('\nendstream')]));
        const content = 'q 612 0 0 792 0 0 cm /P Do Q';
        objects.push('<< /Length ' + content.length + ' >>\nstream\n' + content + '\nendstream');
        kids.push(objects.length + 1);
        objects.push('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /P ' + picture +
            ' 0 R >> >> /Contents ' + (picture + 1) + ' 0 R >>');
    }
    objects[1] = '<< /Type /Pages /Count ' + pages + ' /Kids [' + kids.map((k) => k + ' 0 R').join(' ') + '] >>';
    const parts = [Buffer.from('%PDF-1.4\n')];
    const offsets = [];
    let at = parts[0].length;
    objects.forEach((object, i) => {
        const bytes = Buffer.concat([Buffer.from((i + 1) + ' 0 obj\n'), Buffer.from(object), Buffer.from('\nendobj\n')]);
        offsets.push(at);
        parts.push(bytes);
        at += bytes.length;
    });
    parts.push(Buffer.from('xref\n0 ' + (objects.length + 1) + '\n0000000000 65535 f \n' +
        offsets.map((o) => String(o).padStart(10, '0') + ' 00000 n \n').join('') +
        'trailer\n<< /Size ' + (objects.length + 1) + ' /Root 1 0 R >>\nstartxref\n' + at + '\n%%EOF\n'));
    return Buffer.concat(parts);
}

// Counts the bytes the page receives of each address (over the DevTools protocol, so that parts of a
// request given up count too). Gives { of(pattern): the bytes of the addresses matching it, asked:
// the addresses asked for }.
async function watchBytes(page) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    const urls = new Map();
    const bytes = new Map();
    const asked = [];
    cdp.on('Network.requestWillBeSent', (e) => {
        urls.set(e.requestId, e.request.url);
        asked.push(e.request.url);
    });
    cdp.on('Network.dataReceived', (e) => {
        const url = urls.get(e.requestId);
        bytes.set(url, (bytes.get(url) || 0) + e.dataLength);
    });
    return {
        of: (pattern) => Array.from(bytes.entries()).filter(([url]) => pattern.test(url)).reduce((sum, [, n]) => sum + n, 0),
        asked
    };
}

// Zooms in step by step until the page is drawn from its document; whether it was.
async function zoomUntilSharp(page) {
    for (let step = 0; step < ZOOM_STEPS; step++) {
        await page.click('.tv-btn-zoomin');
        const drawn = await page.waitForFunction(() => document.querySelectorAll('.tv-sharp canvas').length > 0, null,
            { timeout: WAIT / 3, polling: 100 }).then(() => true, () => false);
        if (drawn) {
            return true;
        }
    }
    return false;
}

async function readAs(context, base, pageCount, reader, documentBytes) {
    const page = await context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    if (reader.connection) {
        await page.addInitScript((connection) => {
            Object.defineProperty(Navigator.prototype, 'connection', { configurable: true, get: () => connection });
        }, reader.connection);
    }
    const seen = await watchBytes(page);
    await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
    await harness.waitForPages(page, '1', pageCount, reader.name + ': first page', WAIT);
    await page.waitForFunction(() => !!window.tovexViewer.sharpZoomPrepared, null, { timeout: WAIT });
    await page.evaluate(() => window.tovexViewer.sharpZoomPrepared);
    await page.waitForTimeout(IDLE);
    const document = /\/res\/zoom\/.*\.pdf$/;
    const before = seen.of(document);
    const zoomFiles = seen.asked.filter((url) => /\/res\/zoom\//.test(url));
    console.log(reader.name + ': before any zoom ' + before + ' bytes of the ' + documentBytes + '-byte document; zoom files asked for: ' +
        zoomFiles.map((url) => url.replace(/.*\//, '')).join(', '));
    check(before <= NEVER_ZOOMED_MOST, reader.name + ': a reader who never zooms got ' + before + ' bytes of the document');
    if (reader.nothingAhead) {
        check(zoomFiles.length === 0, reader.name + ': zoom files asked for before any zoom: ' + zoomFiles.join(', '));
    }
    check(await zoomUntilSharp(page), reader.name + ': the page was never drawn from its document after ' + ZOOM_STEPS + ' zoom steps');
    const after = seen.of(document);
    console.log(reader.name + ': after the first sharp zoom ' + after + ' bytes of the document');
    check(after < documentBytes / 2, reader.name + ': the first zoom read ' + after + ' bytes of the ' + documentBytes + '-byte document');
    await page.close();
}

async function main() {
    const root = path.resolve(process.argv[2] || '');
    const pageCount = Number(process.argv[3] || 0);
    const large = harness.replaceZoomDocuments(root, largePdf).pdf;
    const readers = [
        { name: 'a reader on a fast link' },
        { name: 'a reader saving data', connection: { saveData: true, effectiveType: '4g', downlink: 10 }, nothingAhead: true },
        { name: 'a reader on a slow link', connection: { saveData: false, effectiveType: '3g', downlink: 0.7 }, nothingAhead: true }
    ];
    await withBook(root, WAIT, async (context, base, problems) => {
        for (const reader of readers) {
            await readAs(context, base, pageCount, reader, large.length);
        }
        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
