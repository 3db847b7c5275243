// What the sharp zoom costs a reader of a published book, in the system's Chromium, headless, served
// from loopback by a server that answers range requests (206), the cache off, 1280x800:
//
// 1. A reader who never zooms: the bytes the page receives (all of them, and those of the zoom
//    files: library, description, documents) and the resident memory of the page's renderer process
//    once the viewer's background work is over and the book has been left alone a few seconds.
//    Against the same viewer and book with every zoom file refused (what the book costs without
//    the zoom), each run in a browser of its own, the two alternating.
// 2. The first sharp zoom at device pixel ratio 1 and 2, ours against pdf.js (the library the viewer
//    draws with, which is what a web developer would show a PDF's page with). Both draw the same
//    part of the same pages, the part in view (ours never draws more), at the same scale, and both
//    read the document the same way (by address, nothing read that is not asked for, in part where
//    it is larger than 4 MB, else whole).
//    Ours is timed from the click on the zoom button to the first animation frame at which every
//    page shown has its part drawn from the document; pdf.js from asking for the pages to the frame
//    that shows them. Two lines, each saying what each side has read and drawn before:
//    - the reader's first zoom (the headline): ours as a reader meets it, the book opened at the
//      page and left to its background work, which reads ahead what the viewer decides (the bytes
//      of zoom files it read are printed: the library alone means the document is neither opened
//      nor read, and the zoom is as cold as pdf.js's), against pdf.js with its library loaded,
//      opening the document and drawing the pages, nothing of the document read before;
//    - both warm: ours zooming in again after one step out (the pages read and drawn at that
//      scale), against pdf.js drawing the same parts again.
//    The zoom steps before the page picture has too few pixels are taken first, untimed.
// Paired runs (the order turning round); prints each run, the medians and the load average.
// Run it on books made from real PDFs (the publishing benchmark writes them: TOVEX_BENCH_BOOK=folder
// publish_bench, with TOVEX_BENCH_SCANS=16 for a book of 600 dpi scans).
//
// usage: [TOVEX_BENCH_ROUNDS=n] node zoom_bench.js <published book folder> [page to open, default 1]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { bookFolder, launch, runScript, serve } = require('./harness');

const WAIT = 60000;
const ZOOM_WAIT = 30000;   // a zoom that shows nothing sharp by then is a result, not a stop
const OVERALL = 2400000;
const RUNS = Number(process.env.TOVEX_BENCH_ROUNDS) || 5;  // TOVEX_BENCH_ROUNDS sets fewer for a quick look
const WIDTH = 1280;
const HEIGHT = 800;
const SETTLE = 1000;       // ms the open book is left alone before the click
const IDLE = 5000;         // ms a reader who never zooms leaves the book open after its background work
const MOST_STEPS = 6;      // zoom steps tried until the page is drawn from its document
const ZOOM_FILES = /\/res\/zoom\//;
const RANGE_CHUNK = 64 * 1024; // as the viewer reads its documents: in part by this chunk,
const WHOLE_READ_BYTES = 4 * 1024 * 1024; // whole up to this size

// The reference page: pdf.js loaded; window.drawParts(parts) opens the document by address as the
// viewer opens it (once: later calls find it open), draws each of parts ({ page, shown, part, ratio }:
// the document's page, where its picture is shown and the part of it in view, in CSS pixels, and
// the device pixel ratio) exactly as the viewer draws it, and gives the ms to the frame that shows them.
function referencePage(documentAddress, bytes) {
    const draw = async function (parts) {
        const start = performance.now();
        window.opened = window.opened || window.openDocument();
        const doc = await window.opened;
        await Promise.all(parts.map(async (p) => {
            const page = await doc.getPage(p.page);
            const whole = page.getViewport({ scale: 1 });
            const scale = p.shown.width * p.ratio / whole.width;
            const canvas = document.createElement('canvas');
            canvas.width = Math.ceil((p.part.right - p.part.left) * p.ratio);
            canvas.height = Math.ceil((p.part.bottom - p.part.top) * p.ratio);
            canvas.style.width = (canvas.width / p.ratio) + 'px';
            await page.render({
                canvasContext: canvas.getContext('2d'),
                viewport: page.getViewport({ scale: scale }),
                transform: [1, 0, 0, p.shown.height * p.ratio / (whole.height * scale),
                    -(p.part.left - p.shown.left) * p.ratio, -(p.part.top - p.shown.top) * p.ratio]
            }).promise;
            document.body.appendChild(canvas);
        }));
        await new Promise((resolve) => requestAnimationFrame(resolve));
        return performance.now() - start;
    };
    return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>pdf.js</title>' +
        '<script src="/files/res/zoom/pdf.min.js"></script>' +
        '<style>html,body{margin:0;background:#303030}canvas{display:block}</style></head><body><script>' +
        'pdfjsLib.GlobalWorkerOptions.workerSrc = "/files/res/zoom/pdf.worker.min.js";' +
        'window.openDocument = function () { return pdfjsLib.getDocument({ url: ' + JSON.stringify(documentAddress) + ', disableAutoFetch: true, ' +
        'disableRange: ' + (bytes <= WHOLE_READ_BYTES) + ', ' +
        'disableStream: true, rangeChunkSize: ' + RANGE_CHUNK + ', isEvalSupported: false }).promise; };' +
        'window.drawParts = ' + draw.toString() + ';</script></body></html>';
}

// In our viewer: clicks the zoom button (in or out, by its class) and gives the ms from the click to
// the first animation frame at which every shown page has a part drawn from the document that was not
// there before (zooming in), or at which none has any (zooming out: when sharp is false); null when
// that does not come within limit ms.
function zoomAndWait([button, sharp, limit]) {
    const before = new Set(document.querySelectorAll('.tv-sharp canvas'));
    const shown = () => Array.from(document.querySelectorAll('.tv-slot .tv-page')).filter((n) => n.querySelector('img.tv-img'));
    const done = () => (sharp ? shown().length > 0 && shown().every((n) => Array.from(n.querySelectorAll('.tv-sharp canvas')).some((c) => !before.has(c)))
        : document.querySelectorAll('.tv-sharp').length === 0);
    return new Promise((resolve) => {
        const start = performance.now();
        document.querySelector(button).click();
        const look = () => {
            if (done()) {
                resolve(performance.now() - start);
            } else if (performance.now() - start > limit) {
                resolve(null);
            } else {
                requestAnimationFrame(look);
            }
        };
        requestAnimationFrame(look);
    });
}

// A browser of its own (so that its renderer holds one page), its page set to the window and device
// pixel ratio with the cache off, and the bytes that page receives counted: by address, over the
// DevTools protocol, so that parts of requests given up count too; a script a worker loads (pdf.js's
// worker) shows no bytes there, and counts with the length its response gives.
async function openBrowser(dpr) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-zoom-bench-profile-'));
    const context = await launch(profile, WAIT, { viewport: { width: WIDTH, height: HEIGHT } });
    const page = context.pages()[0] || await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: WIDTH, height: HEIGHT, deviceScaleFactor: dpr, mobile: false });
    const urls = new Map();
    const received = [];
    cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
    cdp.on('Network.dataReceived', (e) => received.push({ url: urls.get(e.requestId), bytes: e.dataLength }));
    const finished = [];
    let finishedNow = [];
    page.on('requestfinished', (request) => finished.push(request.response().then((response) =>
        ({ url: request.url(), bytes: response ? Number(response.headers()['content-length'] || 0) : 0 }))));
    const bytes = (pattern) => {
        const counted = new Set(received.map((r) => r.url));
        return received.concat(finishedNow.filter((r) => !counted.has(r.url)))
            .filter((r) => !pattern || pattern.test(r.url)).reduce((sum, r) => sum + r.bytes, 0);
    };
    const settle = async () => { finishedNow = await Promise.all(finished); };
    const close = async () => {
        await context.close().catch(() => {});
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { context, page, profile, bytes, settle, close };
}

// The resident memory in MB of the largest renderer process of the browser started on profile (the
// one holding the page; Chromium keeps a spare, nearly empty one beside it). Each of its processes
// is told its profile folder.
function rendererMegabytes(profile) {
    const sizes = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map((pid) => {
        try {
            // Chromium rewrites its helpers' command lines into one text, words apart.
            const command = fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8').split(/[\0 ]/);
            if (!command.includes('--type=renderer') || !command.includes('--user-data-dir=' + profile)) {
                return 0;
            }
            return Number((/^VmRSS:\s+(\d+)/m.exec(fs.readFileSync('/proc/' + pid + '/status', 'utf8')) || [0, 0])[1]);
        } catch {
            return 0; // gone meanwhile
        }
    });
    const largest = Math.max(0, ...sizes);
    return largest > 0 ? largest / 1024 : null;
}

// Our viewer open at page first in page, its pictures loaded and its background work done; gives the
// ms from the navigation's start to that.
async function openOurs(page, base, first) {
    await page.goto(base + 'index.html#page=' + first, { waitUntil: 'load', timeout: WAIT });
    await page.waitForFunction(() => !!window.tovexViewer && window.tovexViewer.pageNodes.size > 0 &&
        Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete) && window.tovexViewer.sharpZoomPrepared !== null,
    null, { timeout: WAIT });
    const ready = await page.evaluate((limit) => Promise.race([
        Promise.resolve(window.tovexViewer.sharpZoomPrepared).then(() => performance.now()),
        new Promise((resolve) => setTimeout(() => resolve(null), limit))
    ]), WAIT);
    if (ready === null) {
        throw new Error('the viewer\'s background work did not end within ' + WAIT / 1000 + ' s');
    }
    await page.waitForTimeout(SETTLE);
    return ready;
}

// A reader who never zooms, with the zoom files served or refused: the bytes received (all, and of
// the zoom files) and the renderer's memory.
async function neverZooms(base, first, refuseZoom) {
    const side = await openBrowser(1);
    try {
        if (refuseZoom) {
            await side.page.route((url) => ZOOM_FILES.test(url.href), (route) => route.abort());
        }
        await openOurs(side.page, base, first);
        await side.page.waitForTimeout(IDLE);
        await side.settle();
        return { all: side.bytes(), zoom: side.bytes(ZOOM_FILES), memory: rendererMegabytes(side.profile) };
    } finally {
        await side.close();
    }
}

// Zooms in steps - 1 times, each followed by a pause; nothing sharp is wanted at those steps.
async function zoomInBefore(page, steps) {
    for (let step = 1; step < steps; step++) {
        await page.click('.tv-btn-zoomin');
        await page.waitForTimeout(SETTLE);
    }
}

// Ours, the book opened at page first: the first zoom in that draws from the document (after
// steps - 1 that need not) and a later one to the same scale (after zooming out one step), each in
// ms or null, and the bytes of the zoom files the background work read ahead.
async function timeOurs(base, first, dpr, steps) {
    const side = await openBrowser(dpr);
    try {
        const ready = await openOurs(side.page, base, first);
        await side.settle();
        const ahead = side.bytes(ZOOM_FILES);
        await zoomInBefore(side.page, steps);
        const firstZoom = await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomin', true, ZOOM_WAIT]);
        await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomout', false, 2000]);
        await side.page.waitForTimeout(SETTLE);
        const laterZoom = await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomin', true, ZOOM_WAIT]);
        return { ready, ahead, first: firstZoom, later: laterZoom };
    } finally {
        await side.close();
    }
}

// The zoom steps it takes until our viewer draws the pages shown from the document (the page
// pictures suffice before), and those pages as the reference draws them: the document's page, where
// its picture is shown and the part in view.
async function zoomedPages(base, first, dpr, zoom) {
    const side = await openBrowser(dpr);
    try {
        await openOurs(side.page, base, first);
        let steps = 0;
        let drawn = null;
        while (drawn === null && steps < MOST_STEPS) {
            steps++;
            drawn = await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomin', true, ZOOM_WAIT]);
        }
        if (drawn === null) {
            throw new Error('nothing was drawn from the document after ' + MOST_STEPS + ' zoom steps');
        }
        const shown = await side.page.evaluate(() => {
            const view = document.querySelector('.tv-stage').getBoundingClientRect();
            return Array.from(window.tovexViewer.pageNodes.entries())
                .filter(([, node]) => node.closest('.tv-slot') && node.querySelector('.tv-sharp canvas'))
                .map(([index, node]) => {
                    const r = Array.from(node.children).find((c) => c.matches('img.tv-img') && c.style.zIndex === '1').getBoundingClientRect();
                    return {
                        index,
                        shown: { left: r.left, top: r.top, width: r.width, height: r.height },
                        part: { left: Math.max(view.left, r.left), right: Math.min(view.right, r.right), top: Math.max(view.top, r.top), bottom: Math.min(view.bottom, r.bottom) }
                    };
                });
        });
        return {
            steps,
            pages: shown.map((s) => {
                const entry = zoom.pages[String(s.index + 1)];
                if (!entry) {
                    throw new Error('page ' + (s.index + 1) + ' is not drawn from a document');
                }
                return { document: entry.document, page: entry.page, shown: s.shown, part: s.part, ratio: dpr, label: s.index + 1 };
            })
        };
    } finally {
        await side.close();
    }
}

// pdf.js, its library loaded: the parts drawn for the first time (the document opened then) and again.
async function timeReference(base, pages, dpr) {
    const side = await openBrowser(dpr);
    try {
        await side.page.goto(base + 'pdfjs-reference/' + path.basename(pages[0].document, '.pdf') + '.html', { waitUntil: 'load', timeout: WAIT });
        await side.page.waitForTimeout(SETTLE);
        const draw = () => Promise.race([
            side.page.evaluate((list) => window.drawParts(list), pages.map((p) => ({ page: p.page, shown: p.shown, part: p.part, ratio: p.ratio }))),
            new Promise((resolve) => setTimeout(() => resolve(null), ZOOM_WAIT))
        ]);
        const first = await draw();
        const again = first === null ? null : await draw();
        return { first, again };
    } finally {
        await side.close();
    }
}

// The median of the figures measured (null: none measured).
function median(values) {
    const sorted = values.filter((v) => v !== null).sort((a, b) => a - b);
    return sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;
}

const shown = (ms) => (ms === null ? 'nothing sharp in ' + ZOOM_WAIT / 1000 + ' s' : ms.toFixed(0) + ' ms');
const ratio = (a, b) => (a === null || b === null ? 'n/a' : (a / b).toFixed(2));
const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

async function readerWhoNeverZooms(base, first) {
    console.log('a reader who never zooms: page ' + first + ' open, its background work over, then ' + IDLE / 1000 + ' s idle, ' +
        WIDTH + 'x' + HEIGHT + ' DPR 1; bytes received (all / of the zoom files) and the resident memory of the page\'s renderer; ' +
        'against the same book with the zoom files refused (its cost without the zoom); load ' + load());
    const figures = { ours: [], refused: [] };
    for (let run = 0; run < RUNS; run++) {
        for (const who of run % 2 === 0 ? ['ours', 'refused'] : ['refused', 'ours']) {
            figures[who].push(await neverZooms(base, first, who === 'refused'));
        }
        const line = (f) => mb(f.all) + ' / ' + mb(f.zoom) + ', renderer ' + (f.memory === null ? 'n/a' : f.memory.toFixed(0) + ' MB');
        console.log('run ' + (run + 1) + ': ours ' + line(figures.ours[run]) + '; zoom files refused ' + line(figures.refused[run]));
    }
    const m = (who, key) => median(figures[who].map((f) => f[key]));
    console.log('median: ours ' + mb(m('ours', 'all')) + ' received, ' + mb(m('ours', 'zoom')) + ' of them zoom files, renderer ' +
        (m('ours', 'memory') || 0).toFixed(0) + ' MB; zoom files refused ' + mb(m('refused', 'all')) + ', renderer ' +
        (m('refused', 'memory') || 0).toFixed(0) + ' MB; load ' + load());
}

async function firstSharpZoom(base, first, zoom, dpr) {
    const { steps, pages } = await zoomedPages(base, first, dpr, zoom);
    if (new Set(pages.map((p) => p.document)).size > 1) {
        throw new Error('the pages shown come from more than one document');
    }
    console.log('DPR ' + dpr + ', zoom step ' + steps + ': ' + pages.map((p) => 'page ' + p.label + ' (' + p.document + ' page ' + p.page + ') shown ' +
        p.shown.width.toFixed(0) + ' CSS px wide, the part in view ' + (p.part.right - p.part.left).toFixed(0) + 'x' +
        (p.part.bottom - p.part.top).toFixed(0)).join(', ') + '; load ' + load());
    const times = { reader: [], later: [], reference: [], again: [], ahead: [] };
    for (let run = 0; run < RUNS; run++) {
        for (const who of run % 2 === 0 ? ['reader', 'reference'] : ['reference', 'reader']) {
            if (who === 'reference') {
                const reference = await timeReference(base, pages, dpr);
                times.reference.push(reference.first);
                times.again.push(reference.again);
            } else {
                const ours = await timeOurs(base, first, dpr, steps);
                times.reader.push(ours.first);
                times.later.push(ours.later);
                times.ahead.push(ours.ahead);
            }
        }
        console.log('DPR ' + dpr + ' run ' + (run + 1) + ': ours first zoom ' + shown(times.reader[run]) + ' (zoom files read ahead ' +
            mb(times.ahead[run]) + '), again ' + shown(times.later[run]) + '; pdf.js first ' + shown(times.reference[run]) + ', again ' +
            shown(times.again[run]));
    }
    const m = {};
    Object.keys(times).forEach((key) => { m[key] = median(times[key]); });
    console.log('DPR ' + dpr + ' median, load ' + load() + ':');
    console.log('  the reader\'s first zoom (headline): ours ' + shown(m.reader) + ' (its background work read ' + mb(m.ahead) +
        ' of zoom files ahead) / pdf.js opening the document and drawing ' + shown(m.reference) + ' = ' + ratio(m.reader, m.reference));
    console.log('  both warm (pages read and drawn before): ours ' + shown(m.later) + ' / pdf.js ' + shown(m.again) + ' = ' + ratio(m.later, m.again));
}

async function main() {
    const root = bookFolder(2);
    const first = Number(process.argv[3] || 1);
    const described = path.join(root, 'files', 'res', 'zoom', 'zoom.json');
    if (!fs.existsSync(described)) {
        throw new Error('the book has no zoom documents: ' + described);
    }
    const zoom = JSON.parse(fs.readFileSync(described, 'utf8'));
    const bench = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-zoom-bench-'));
    const documents = new Set(Object.values(zoom.pages || {}).map((entry) => entry.document));
    documents.forEach((document) => {
        fs.writeFileSync(path.join(bench, path.basename(document, '.pdf') + '.html'),
            referencePage('/files/' + document, fs.statSync(path.join(root, 'files', document)).size));
    });
    const server = await serve({ '/': root, '/pdfjs-reference/': bench });
    const base = 'http://127.0.0.1:' + server.address().port + '/';
    try {
        console.log('book ' + root + ': zoom documents ' + Array.from(documents).map((d) => d + ' ' + mb(fs.statSync(path.join(root, 'files', d)).size)).join(', '));
        await readerWhoNeverZooms(base, first);
        console.log('first sharp zoom, ms from the click (ours) or from asking for the pages (pdf.js) to the frame that shows them; ' +
            'both draw the part in view; page ' + first + ' open, ' + WIDTH + 'x' + HEIGHT);
        for (const dpr of [1, 2]) {
            await firstSharpZoom(base, first, zoom, dpr);
        }
    } finally {
        server.close();
        fs.rmSync(bench, { recursive: true, force: true });
    }
}

runScript(main, OVERALL);
