// How soon the first zoom in of a published book shows its pages sharp: our viewer, from the click on
// its zoom button to the first animation frame at which every page shown has its part in view drawn
// from the document, against pdf.js itself (the library the viewer draws with, which is what a web
// developer would use to show a PDF's page sharp) drawing the same pages of the same document at the
// same scale and device pixel ratio for the first time, from asking for the pages to the frame that
// shows them, the document open. Both in the same browser and run, served from loopback by the same
// server, the cache off. Before its click our viewer is given the time a reader gives it: the book
// open, its pictures loaded and what it does in the background done (pdf.js loaded, the document
// opened and the pages shown read), and the page opened is the one zoomed into. pdf.js draws each
// page whole, as its own viewer does; ours draws the part in view. Beside them: ours again after
// zooming out one step and in again (a later zoom), and pdf.js drawing the same pages a second time
// (the pages read), which is the fair match for a zoom whose pages were read before.
// The zoom steps before the page picture has too few pixels are taken first, untimed.
// Five paired runs (the order turning round) at device pixel ratio 1 and 2 on a 1280x800 window;
// prints each run and the medians; a side that shows nothing in time is printed as such.
// Run it on a book made from a real PDF with zoom (the publishing benchmark writes one:
// TOVEX_BENCH_BOOK=folder publish_bench).
//
// usage: [TOVEX_BENCH_ROUNDS=n] node zoom_bench.js <published book folder> [page to open, default 1]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { bookFolder, runScript, withBook } = require('./harness');

const WAIT = 60000;
const ZOOM_WAIT = 30000;   // a zoom that shows nothing sharp by then is a result, not a stop
const OVERALL = 1200000;
const RUNS = Number(process.env.TOVEX_BENCH_ROUNDS) || 5;  // TOVEX_BENCH_ROUNDS sets fewer for a quick look
const WIDTH = 1280;
const HEIGHT = 800;
const SETTLE = 1000;       // ms the open book is left alone before the click
const MOST_STEPS = 6;      // zoom steps tried until the page is drawn from its document

// The reference page: pdf.js and the document loaded (window.opened), window.drawPages(pages) draws
// each of pages ({ page, width }: the document's page and its width in CSS pixels) whole at that
// width and the device pixel ratio and gives the ms to the frame that shows them.
function referencePage(documentAddress) {
    const draw = async function (pages) {
        const doc = await window.opened;
        const start = performance.now();
        await Promise.all(pages.map(async (p) => {
            const page = await doc.getPage(p.page);
            const whole = page.getViewport({ scale: 1 });
            const viewport = page.getViewport({ scale: p.width * devicePixelRatio / whole.width });
            const canvas = document.createElement('canvas');
            canvas.width = Math.ceil(viewport.width);
            canvas.height = Math.ceil(viewport.height);
            canvas.style.width = p.width + 'px';
            await page.render({ canvasContext: canvas.getContext('2d'), viewport: viewport }).promise;
            document.body.appendChild(canvas);
        }));
        await new Promise((resolve) => requestAnimationFrame(resolve));
        return performance.now() - start;
    };
    return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>pdf.js</title>' +
        '<script src="/files/res/zoom/pdf.min.js"></script>' +
        '<style>html,body{margin:0;background:#303030}canvas{display:block}</style></head><body><script>' +
        'pdfjsLib.GlobalWorkerOptions.workerSrc = "/files/res/zoom/pdf.worker.min.js";' +
        'window.opened = fetch(' + JSON.stringify(documentAddress) + ').then(function (r) { return r.arrayBuffer(); })' +
        '.then(function (b) { return pdfjsLib.getDocument({ data: new Uint8Array(b), isEvalSupported: false }).promise; });' +
        'window.drawPages = ' + draw.toString() + ';</script></body></html>';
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

async function newPage(context, dpr) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: WIDTH, height: HEIGHT, deviceScaleFactor: dpr, mobile: false });
    return { page, cdp };
}

async function closePage({ page, cdp }) {
    await cdp.detach();
    await page.close();
}

// Our viewer open at page first, its pictures loaded and its background work done; gives the ms from
// the navigation's start to that.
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

// Zooms in steps - 1 times, each followed by a pause; nothing sharp is wanted at those steps.
async function zoomInBefore(page, steps) {
    for (let step = 1; step < steps; step++) {
        await page.click('.tv-btn-zoomin');
        await page.waitForTimeout(SETTLE);
    }
}

// The first zoom in that draws from the document (after steps - 1 that need not) and a later one to
// the same scale (after zooming out one step), each in ms or null.
async function timeOurs(context, base, first, dpr, steps) {
    const side = await newPage(context, dpr);
    const ready = await openOurs(side.page, base, first);
    await zoomInBefore(side.page, steps);
    const firstZoom = await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomin', true, ZOOM_WAIT]);
    await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomout', false, 2000]);
    await side.page.waitForTimeout(SETTLE);
    const laterZoom = await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomin', true, ZOOM_WAIT]);
    await closePage(side);
    return { ready, first: firstZoom, later: laterZoom };
}

// The zoom steps it takes until our viewer draws the pages shown from the document (the page
// pictures suffice before), and those pages as the reference draws them: the document's page and
// the width in CSS pixels each is shown at.
async function zoomedPages(context, base, first, dpr, zoom) {
    const side = await newPage(context, dpr);
    await openOurs(side.page, base, first);
    let steps = 0;
    let drawn = null;
    while (drawn === null && steps < MOST_STEPS) {
        steps++;
        drawn = await side.page.evaluate(zoomAndWait, ['.tv-btn-zoomin', true, 5000]);
    }
    const shown = await side.page.evaluate(() => Array.from(window.tovexViewer.pageNodes.entries())
        .filter(([, node]) => node.closest('.tv-slot') && node.querySelector('img.tv-img'))
        .map(([index, node]) => ({ index, width: node.querySelector('img.tv-img').getBoundingClientRect().width })));
    await closePage(side);
    if (drawn === null) {
        throw new Error('nothing was drawn from the document after ' + MOST_STEPS + ' zoom steps');
    }
    return {
        steps,
        pages: shown.map((s) => {
            const entry = zoom.pages[String(s.index + 1)];
            if (!entry) {
                throw new Error('page ' + (s.index + 1) + ' is not drawn from a document');
            }
            return { document: entry.document, page: entry.page, width: s.width, label: s.index + 1 };
        })
    };
}

async function timeReference(context, base, pages, dpr) {
    const side = await newPage(context, dpr);
    await side.page.goto(base + 'pdfjs-reference/' + path.basename(pages[0].document, '.pdf') + '.html', { waitUntil: 'load', timeout: WAIT });
    await side.page.evaluate(() => window.opened.then(() => true));
    await side.page.waitForTimeout(SETTLE);
    const draw = () => Promise.race([
        side.page.evaluate((list) => window.drawPages(list), pages.map((p) => ({ page: p.page, width: p.width }))),
        new Promise((resolve) => setTimeout(() => resolve(null), ZOOM_WAIT))
    ]);
    const first = await draw();
    const again = first === null ? null : await draw();
    await closePage(side);
    return { first, again };
}

// The median of the figures measured (null: none measured).
function median(values) {
    const sorted = values.filter((v) => v !== null).sort((a, b) => a - b);
    return sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;
}

const shown = (ms) => (ms === null ? 'nothing sharp in ' + ZOOM_WAIT / 1000 + ' s' : ms.toFixed(0) + ' ms');
const ratio = (a, b) => (a === null || b === null ? 'n/a' : (a / b).toFixed(2));

async function main() {
    const root = bookFolder(2);
    const first = Number(process.argv[3] || 1);
    const described = path.join(root, 'files', 'res', 'zoom', 'zoom.json');
    if (!fs.existsSync(described)) {
        throw new Error('the book has no zoom documents: ' + described);
    }
    const zoom = JSON.parse(fs.readFileSync(described, 'utf8'));
    const bench = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-zoom-bench-'));
    new Set(Object.values(zoom.pages || {}).map((entry) => entry.document)).forEach((document) => {
        fs.writeFileSync(path.join(bench, path.basename(document, '.pdf') + '.html'), referencePage('/files/' + document));
    });
    try {
        await withBook(root, WAIT, async (context, base) => {
            console.log('first sharp zoom in, ms from the click (ours) or from asking for the pages (pdf.js) to the frame that shows ' +
                'them; page ' + first + ' open, ' + WIDTH + 'x' + HEIGHT);
            for (const dpr of [1, 2]) {
                const { steps, pages } = await zoomedPages(context, base, first, dpr, zoom);
                if (new Set(pages.map((p) => p.document)).size > 1) {
                    throw new Error('the pages shown come from more than one document');
                }
                console.log('DPR ' + dpr + ', zoom step ' + steps + ': ' + pages.map((p) => 'page ' + p.label + ' (' + p.document + ' page ' + p.page + ') ' +
                    p.width.toFixed(0) + ' CSS px wide').join(', '));
                const times = { ours: [], later: [], reference: [], again: [], ready: [] };
                for (let run = 0; run < RUNS; run++) {
                    const sides = run % 2 === 0 ? ['ours', 'reference'] : ['reference', 'ours'];
                    for (const who of sides) {
                        if (who === 'ours') {
                            const ours = await timeOurs(context, base, first, dpr, steps);
                            times.ours.push(ours.first);
                            times.later.push(ours.later);
                            times.ready.push(ours.ready);
                        } else {
                            const reference = await timeReference(context, base, pages, dpr);
                            times.reference.push(reference.first);
                            times.again.push(reference.again);
                        }
                    }
                    console.log('DPR ' + dpr + ' run ' + (run + 1) + ': ours first zoom ' + shown(times.ours[run]) + ', later zoom ' +
                        shown(times.later[run]) + ' (background work done ' + times.ready[run].toFixed(0) + ' ms after navigation); pdf.js ' +
                        shown(times.reference[run]) + ', again ' + shown(times.again[run]));
                }
                const m = { ours: median(times.ours), later: median(times.later), reference: median(times.reference), again: median(times.again) };
                console.log('DPR ' + dpr + ' median: ours first zoom ' + shown(m.ours) + ', later zoom ' + shown(m.later) + ', pdf.js first render ' +
                    shown(m.reference) + ', again ' + shown(m.again) + '; ours first/pdf.js first ' + ratio(m.ours, m.reference) +
                    ', ours first/later ' + ratio(m.ours, m.later) + ', ours later/pdf.js again ' + ratio(m.later, m.again));
            }
        }, { '/pdfjs-reference/': bench });
    } finally {
        fs.rmSync(bench, { recursive: true, force: true });
    }
}

runScript(main, OVERALL);
