// How soon a published book shows its first page: our viewer (index.html) against the page-flip
// library (npm "page-flip", its canvas mode fed the same page pictures, as its documentation
// sets it up), both served from loopback by the same server, in the same browser, the cache off.
// page-flip is the reference because it is what a web developer picks for a page-turning book.
// The time is taken in the page, from the start of the navigation to the first animation frame
// at which the first page's picture is painted: its pixels hold the page's dark letters or
// drawings (page-flip's white loading placeholder and an empty page hold none). Both are judged
// by the same test on the same number of pixels: page-flip's canvas as it stands, our page
// picture drawn at the size it is shown. Five paired runs (the order alternating) at device pixel
// ratio 1 and 2 on a 1280x800 window; prints each run and the medians.
// Run it on a book made from a real PDF: publishing writes each page movie's picture beside it
// (page_NNNN.jpg), which page-flip is fed.
//
// usage: node first_page_bench.js <published book folder>
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { bookFolder, runScript, withBook } = require('./harness');

const WAIT = 20000;
const OVERALL = 240000;
const RUNS = 5;
const WIDTH = 1280;
const HEIGHT = 800;

// Notes in window.firstPageAt the time of the first animation frame at which shown() holds.
function watchFirstPage(page, shown) {
    return page.addInitScript((sources) => {
        const test = new Function('paintedIn', 'return (' + sources.shown + ')();').bind(null, new Function('return ' + sources.painted)());
        const step = () => {
            if (test()) {
                window.firstPageAt = performance.now();
            } else {
                requestAnimationFrame(step);
            }
        };
        requestAnimationFrame(step);
    }, { shown: shown.toString(), painted: paintedIn.toString() });
}

// Whether at least a thousandth of the drawn (not transparent) pixels of the width x height pixels
// of context are dark: the letters or drawings of a real page, not a blank or placeholder.
function paintedIn(context, width, height) {
    const data = context.getImageData(0, 0, width, height).data;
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

function oursShown() {
    const img = document.querySelector('.tv-slot img.tv-img');
    if (!img || !img.getAttribute('src') || !img.complete || !img.naturalWidth) {
        return false;
    }
    const rect = img.getBoundingClientRect();
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(rect.width * devicePixelRatio));
    canvas.height = Math.max(1, Math.round(rect.height * devicePixelRatio));
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(img, 0, 0, canvas.width, canvas.height);
    return paintedIn(context, canvas.width, canvas.height);
}

function pageFlipShown() {
    const canvas = document.querySelector('#book canvas');
    if (!canvas || !canvas.width || !canvas.height) {
        return false;
    }
    return paintedIn(canvas.getContext('2d'), canvas.width, canvas.height);
}

// The page-flip page over the book's page pictures, in its documented canvas set-up.
function pageFlipHtml(pictures, width, height) {
    return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>page-flip</title>' +
        '<style>html,body{margin:0;height:100%;background:#303030}#book{margin:0 auto}</style></head><body>' +
        '<div id="book"></div><script src="/pageflip-lib/page-flip.browser.js"></script><script>' +
        'const flip = new St.PageFlip(document.getElementById("book"), { width: ' + width + ', height: ' + height +
        ', size: "stretch", maxWidth: 2000, maxHeight: 2000, showCover: true });' +
        'flip.loadFromImages(' + JSON.stringify(pictures) + ');</script></body></html>';
}

async function timeFirstPage(context, address, shown, dpr) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: WIDTH, height: HEIGHT, deviceScaleFactor: dpr, mobile: false });
    await watchFirstPage(page, shown);
    await page.goto(address, { waitUntil: 'load', timeout: WAIT });
    await page.waitForFunction(() => window.firstPageAt !== undefined, null, { timeout: WAIT, polling: 50 });
    const ms = await page.evaluate(() => window.firstPageAt);
    await cdp.detach();
    await page.close();
    return ms;
}

function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
    const root = bookFolder(2);
    const pagesDir = path.join(root, 'files', 'res', 'pages');
    const pictures = fs.readdirSync(pagesDir).filter((f) => /^page_\d+\.(jpg|png)$/.test(f)).sort()
        .map((f) => '/files/res/pages/' + f);
    if (pictures.length < 2) {
        throw new Error('the book has no page pictures in ' + pagesDir);
    }
    const size = require('node:child_process').execFileSync('file', [path.join(pagesDir, path.basename(pictures[0]))]).toString();
    const match = /(\d+) ?x ?(\d+)/.exec(size);
    const bench = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-pageflip-'));
    fs.writeFileSync(path.join(bench, 'index.html'), pageFlipHtml(pictures, match ? Number(match[1]) : 595, match ? Number(match[2]) : 842));
    const routes = { '/pageflip/': bench, '/pageflip-lib/': path.join(__dirname, 'node_modules', 'page-flip', 'dist', 'js') };
    try {
        await withBook(root, WAIT, async (context, base) => {
            console.log('first page visible, ms from navigation start; ' + pictures.length + ' pages, ' + WIDTH + 'x' + HEIGHT);
            for (const dpr of [1, 2]) {
                const ours = [];
                const reference = [];
                for (let run = 0; run < RUNS; run++) {
                    const order = run % 2 === 0 ? ['ours', 'page-flip'] : ['page-flip', 'ours'];
                    for (const who of order) {
                        const ms = who === 'ours' ? await timeFirstPage(context, base + 'index.html', oursShown, dpr)
                            : await timeFirstPage(context, base + 'pageflip/index.html', pageFlipShown, dpr);
                        (who === 'ours' ? ours : reference).push(ms);
                    }
                    console.log('DPR ' + dpr + ' run ' + (run + 1) + ': ours ' + ours[run].toFixed(0) + ', page-flip ' + reference[run].toFixed(0));
                }
                const ratio = median(ours) / median(reference);
                console.log('DPR ' + dpr + ' median: ours ' + median(ours).toFixed(0) + ' ms, page-flip ' + median(reference).toFixed(0) +
                    ' ms, ours/page-flip ' + ratio.toFixed(2));
            }
        }, routes);
    } finally {
        fs.rmSync(bench, { recursive: true, force: true });
    }
}

runScript(main, OVERALL);
