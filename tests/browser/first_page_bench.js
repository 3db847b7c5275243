// How soon a published book shows its first page: our viewer (index.html) against the page-flip
// library (npm "page-flip") fed the same page pictures, in both its documented set-ups (canvas and
// HTML; the faster is the reference), its pages drawn as large as ours, all served from loopback by
// the same server, in the same browser; over the loopback as it is and over a slow link (10 Mbit/s
// each way, 40 ms latency: DevTools Protocol Network.emulateNetworkConditions, set on each side's
// own tab before its navigation, so that every request of either side goes through it).
// page-flip is the reference because it is what a web developer picks for a page-turning book.
// Both sides start cold: a new tab, the HTTP cache off, nothing of the book read or drawn before;
// each side draws the book's first page (the cover) at the same size in CSS pixels.
// The time is taken in the page, from the start of the navigation to the first animation frame
// at which the first page's picture is painted: its pixels hold the page's dark letters or
// drawings (a white loading placeholder and an empty page hold none). Every side is checked the
// same way at the same cost: nothing is read before its first page's picture has loaded; then the
// page as shown (our picture, page-flip's picture element, or the part of page-flip's canvas that
// holds the page) is drawn into a canvas of the page's size in device pixels and read back.
// Beside each time it prints what that side had read by then (requests answered and their bytes,
// from the page's resource timing) and what the link gave it (the shortest wait for a first byte
// and the fastest transfer of a file of 20 kB or more): on the slow link both must stay within
// its 40 ms and 10 Mbit/s, which shows the link slowed both sides alike.
// page-flip's HTML set-up asks for every page's picture at once (its pages are elements of the
// document), so on the slow link its cover shares the link with the pictures of the pages after
// it: the longer the book, the later its cover. The pages of the book and the bytes of all its
// pictures are printed with the figures for that reason.
// Five paired runs (the order turning round) at device pixel ratio 1 and 2 on a 1280x800 window;
// prints each run, the medians, and last the headline: the slow link, which is what a reader on
// the Internet meets. A side that shows no page within a minute is a result as well: it is
// printed as such, its median taken over the runs that showed one, and the run goes on. The
// script fails at the end (after every figure) when our own viewer showed no page.
// Run it on a book made from a real PDF: publishing writes each page movie's picture beside it
// (page_NNNN.jpg), which page-flip is fed.
//
// usage: [TOVEX_BENCH_ROUNDS=n] node first_page_bench.js <published book folder>
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { bookFolder, runScript, withBook } = require('./harness');
const { MODES, ourPageSize, pageFlipHtml } = require('./page_flip_book');

const WAIT = 60000;
const OVERALL = 1800000;
const RUNS = Number(process.env.TOVEX_BENCH_ROUNDS) || 5;  // TOVEX_BENCH_ROUNDS sets fewer for a quick look
const WIDTH = 1280;
const HEIGHT = 800;
const LINKS = {
    loopback: null,
    '10 Mbit/s, 40 ms': { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 }
};

// Notes in window.firstPageAt the time of the first animation frame at which shown() holds, and
// in window.firstPageRead what the page had read by then: {requests, bytes, firstByte (the
// shortest wait from asking, queueing included, to the first byte, ms), rate (the fastest transfer of a file of 20 kB
// or more, Mbit/s)}.
function watchFirstPage(page, shown) {
    return page.addInitScript((sources) => {
        const test = new Function('paintedIn', 'return (' + sources.shown + ')();').bind(null, new Function('return ' + sources.painted)());
        // page-flip's HTML set-up alone asks for hundreds of pictures.
        performance.setResourceTimingBufferSize(5000);
        const read = (at) => {
            const entries = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
                .filter((e) => e.responseEnd > 0 && e.responseEnd <= at);
            const waits = entries.filter((e) => e.responseStart > 0).map((e) => e.responseStart - e.startTime);
            const rates = entries.filter((e) => e.encodedBodySize >= 20000 && e.responseEnd > e.responseStart)
                .map((e) => e.encodedBodySize * 8 / (e.responseEnd - e.responseStart) / 1000);
            return {
                requests: entries.length,
                bytes: entries.reduce((sum, e) => sum + e.encodedBodySize, 0),
                firstByte: waits.length ? Math.min.apply(null, waits) : null,
                rate: rates.length ? Math.max.apply(null, rates) : null
            };
        };
        const step = () => {
            if (test()) {
                window.firstPageAt = performance.now();
                window.firstPageRead = read(window.firstPageAt);
            } else {
                requestAnimationFrame(step);
            }
        };
        requestAnimationFrame(step);
    }, { shown: shown.toString(), painted: paintedIn.toString() });
}

// Whether at least a thousandth of the drawn (not transparent) pixels of the region (x, y, width,
// height, in the source's pixels) of source, drawn into a canvas of the shown size in device pixels
// (rect: the CSS pixels it is shown at), are dark: the letters or drawings of a real page, not a
// blank or placeholder.
function paintedIn(source, x, y, width, height, rect) {
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(rect.width * devicePixelRatio));
    canvas.height = Math.max(1, Math.round(rect.height * devicePixelRatio));
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(source, x, y, width, height, 0, 0, canvas.width, canvas.height);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let drawn = 0;
    let dark = 0;
    for (let i = 0; i < data.length; i += 4) {
        if (data[i + 3] > 0) {
            drawn++;
            dark += 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2] < 128 ? 1 : 0;
        }
    }
    return drawn > 0 && dark >= drawn / 1000;
}

// The first page's picture element, once loaded and shown in the book, checked as shown: our
// viewer's and page-flip's HTML set-up.
function oursShown() {
    const img = document.querySelector('.tv-slot img.tv-img');
    if (!img || !img.getAttribute('src') || !img.complete || !img.naturalWidth) {
        return false;
    }
    const rect = img.getBoundingClientRect();
    return rect.width > 0 && paintedIn(img, 0, 0, img.naturalWidth, img.naturalHeight, rect);
}

function pageFlipHtmlShown() {
    // Not the picture as the document lays it out before page-flip has made its book.
    const img = window.flip && window.flip.getPageCount() > 0 ? document.querySelector('#book .page img') : null;
    if (!img || !img.complete || !img.naturalWidth) {
        return false;
    }
    const rect = img.getBoundingClientRect();
    return rect.width > 0 && paintedIn(img, 0, 0, img.naturalWidth, img.naturalHeight, rect);
}

// page-flip's canvas set-up: once the first page's picture is loaded, the part of the canvas that
// shows the first page (alone on the right, as the cover; the canvas has one pixel a CSS pixel).
function pageFlipCanvasShown() {
    const canvas = document.querySelector('#book canvas');
    const first = window.flip && window.flip.getPageCount() > 0 ? window.flip.getPage(0) : null;
    if (!canvas || !first || !first.image || !first.image.complete || !first.image.naturalWidth) {
        return false;
    }
    const r = window.flip.getBoundsRect();
    return paintedIn(canvas, r.left + r.pageWidth, r.top, r.pageWidth, r.height, { width: r.pageWidth, height: r.height });
}

const SHOWN = { ours: oursShown, 'page-flip canvas': pageFlipCanvasShown, 'page-flip HTML': pageFlipHtmlShown };

// The ms from the navigation's start to the first page shown and what the page had read by then
// ({at, read}, see watchFirstPage), or null when none is shown within WAIT.
async function timeFirstPage(context, address, shown, dpr, link) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    try {
        await cdp.send('Network.enable');
        await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
        if (link) {
            await cdp.send('Network.emulateNetworkConditions', link);
        }
        await cdp.send('Emulation.setDeviceMetricsOverride', { width: WIDTH, height: HEIGHT, deviceScaleFactor: dpr, mobile: false });
        await watchFirstPage(page, shown);
        const started = Date.now();
        await page.goto(address, { waitUntil: 'commit', timeout: WAIT });
        const left = Math.max(1, WAIT - (Date.now() - started));
        return await page.waitForFunction(() => window.firstPageAt !== undefined, null, { timeout: left, polling: 50 })
            .then(() => page.evaluate(() => ({ at: window.firstPageAt, read: window.firstPageRead })), () => null);
    } catch (e) {
        if (e.name === 'TimeoutError') {
            return null;
        }
        throw e;
    } finally {
        await cdp.detach().catch(() => {});
        await page.close();
    }
}

// The median of the values measured, or null when none was.
function median(values) {
    const sorted = values.filter((v) => v !== null && v !== undefined).sort((a, b) => a - b);
    return sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;
}

const NO_PAGE = 'no page in ' + WAIT / 1000 + ' s';

// A side's median as printed, with the runs that showed no page.
function medianText(times) {
    const m = median(times);
    const missed = times.filter((t) => t === null).length;
    return (m === null ? NO_PAGE : m.toFixed(0) + ' ms') + (missed && m !== null ? ' (' + missed + ' of ' + times.length + ' runs: ' + NO_PAGE + ')' : '');
}

// What a side had read by its first page (the medians over its runs) and what the link gave it.
function readText(runs) {
    const shown = runs.filter((r) => r !== null).map((r) => r.read);
    if (!shown.length) {
        return 'nothing shown';
    }
    const of = (key) => median(shown.map((r) => r[key]));
    const wait = of('firstByte');
    const rate = of('rate');
    return of('requests') + ' files, ' + (of('bytes') / 1000).toFixed(0) + ' kB read; first byte after ' +
        (wait === null ? '-' : wait.toFixed(0) + ' ms') + ' at least, at most ' + (rate === null ? '-' : rate.toFixed(1) + ' Mbit/s');
}

async function main() {
    const root = bookFolder(2);
    const pagesDir = path.join(root, 'files', 'res', 'pages');
    const pictures = fs.readdirSync(pagesDir).filter((f) => /^page_\d+\.(jpg|png)$/.test(f)).sort()
        .map((f) => '/files/res/pages/' + f);
    if (pictures.length < 2) {
        throw new Error('the book has no page pictures in ' + pagesDir);
    }
    const bench = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-pageflip-'));
    const routes = { '/pageflip/': bench, '/pageflip-lib/': path.join(__dirname, 'node_modules', 'page-flip', 'dist', 'js') };
    const sides = ['ours'].concat(Object.keys(MODES));
    const address = (base, who) => (who === 'ours' ? base + 'index.html' : base + 'pageflip/' + MODES[who] + '.html');
    let oursMissed = 0;
    try {
        await withBook(root, WAIT, async (context, base) => {
            const measuring = await context.newPage();
            await measuring.setViewportSize({ width: WIDTH, height: HEIGHT });
            const size = await ourPageSize(measuring, base + 'index.html', WAIT);
            await measuring.close();
            Object.values(MODES).forEach((mode) => fs.writeFileSync(path.join(bench, mode + '.html'), pageFlipHtml(mode, pictures, size, 800)));
            const pictureBytes = pictures.reduce((sum, p) => sum + fs.statSync(path.join(root, p)).size, 0);
            console.log('first page visible, ms from navigation start; both sides cold (a new tab, the HTTP cache off), each drawing the ' +
                'first page of ' + pictures.length + ' at ' + size.width.toFixed(0) + 'x' + size.height.toFixed(0) + ' CSS px in ' + WIDTH + 'x' +
                HEIGHT + '; the page pictures together ' + (pictureBytes / 1e6).toFixed(1) + ' MB, load average ' + os.loadavg()[0].toFixed(1));
            const headline = [];
            for (const [linkName, link] of Object.entries(LINKS)) {
                for (const dpr of [1, 2]) {
                    const runs = {};
                    sides.forEach((who) => { runs[who] = []; });
                    for (let run = 0; run < RUNS; run++) {
                        const order = sides.slice(run % sides.length).concat(sides.slice(0, run % sides.length));
                        for (const who of order) {
                            runs[who].push(await timeFirstPage(context, address(base, who), SHOWN[who], dpr, link));
                        }
                        console.log(linkName + ', DPR ' + dpr + ' run ' + (run + 1) + ': ' + sides.map((who) => who + ' ' +
                            (runs[who][run] === null ? NO_PAGE : runs[who][run].at.toFixed(0))).join(', '));
                    }
                    const times = {};
                    sides.forEach((who) => { times[who] = runs[who].map((r) => (r === null ? null : r.at)); });
                    oursMissed += times.ours.filter((t) => t === null).length;
                    const medians = {};
                    sides.forEach((who) => { medians[who] = median(times[who]); });
                    const measured = Object.keys(MODES).filter((who) => medians[who] !== null);
                    const reference = measured.length ? measured.reduce((a, b) => (medians[a] <= medians[b] ? a : b)) : null;
                    const ratio = reference === null ? 'no page-flip set-up showed a page' : 'ours/' + reference + ' (the faster) ' +
                        (medians.ours === null ? 'n/a' : (medians.ours / medians[reference]).toFixed(2));
                    console.log(linkName + ', DPR ' + dpr + ' median: ' + sides.map((who) => who + ' ' + medianText(times[who])).join(', ') + '; ' + ratio);
                    sides.forEach((who) => console.log('    ' + who + ' by its first page: ' + readText(runs[who])));
                    if (link) {
                        headline.push('DPR ' + dpr + ': ours ' + medianText(times.ours) + ', ' + (reference === null ? ratio : reference + ' ' +
                            medianText(times[reference]) + ', ' + ratio));
                    }
                }
            }
            console.log('headline, the first page over ' + Object.keys(LINKS).filter((k) => LINKS[k]).join(', ') + ' (what a reader on the ' +
                'Internet meets): ' + headline.join('; ') + '; load average ' + os.loadavg().map((l) => l.toFixed(1)).join(' '));
        }, routes);
    } finally {
        fs.rmSync(bench, { recursive: true, force: true });
    }
    if (oursMissed) {
        throw new Error('our viewer showed ' + NO_PAGE + ' in ' + oursMissed + ' runs');
    }
}

runScript(main, OVERALL);
