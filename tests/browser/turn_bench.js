// How smoothly and how lightly a published book turns its pages on a slow machine: our viewer's
// page curl against the page-flip library (npm "page-flip") fed the same page pictures, in both its
// documented set-ups (canvas and HTML; the faster is the reference), its pages drawn as large as
// ours and turning for as long as ours, all served from loopback by the same server, in the same
// browser and run, with the CPU slowed down four times (DevTools Protocol
// Emulation.setCPUThrottlingRate). page-flip is the reference because it is what a web developer
// picks for a page-turning book, and it curls its pages as ours do.
//
// Smoothness: a turn is timed in the page from the first to the last animation frame that shows
// it; the figure is frames shown per second over four turns (forwards twice, back twice), with the
// longest gap between two frames beside it. Five paired rounds (the order turning round) at device
// pixel ratio 1 and 2 on a 1280x800 window; prints each round and the medians.
// Weight: the DOM nodes alive and the JavaScript heap in use (Performance.getMetrics, after a
// forced garbage collection) after the first spread and after fifty turns (to the book's end and
// back as often as it takes), ours against page-flip's in both set-ups, without slowdown.
// A side that does not turn (or open) in a round is a result as well: it is printed with why, its
// medians taken over the rounds it turned in, and the run goes on. The script fails at the end
// (after every figure) when our own viewer did not turn.
//
// The book should be one made from a real document, as readers get it: a PDF imported and
// published by Tovex (its pages are movies: page-flip gets the pictures taken out of them), or the
// pictures of a real PDF's pages (pdftoppm) published as a book of pictures.
//
// usage: [TOVEX_BENCH_ROUNDS=n] node turn_bench.js <published book folder> [first page to open, default 4]
// The pages turned (the open spread and the next one) must not be stiff.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { bookFolder, runScript, waitForPages, withBook } = require('./harness');
const { MODES, ourPageSize, pageFlipHtml } = require('./page_flip_book');
// The viewer's data half (an ES module) reads the book's files here too.
const dataHalf = import('../../web/src/swfaddress.js');

const WAIT = 30000;
const OVERALL = 900000;
const ROUNDS = Number(process.env.TOVEX_BENCH_ROUNDS) || 5;  // TOVEX_BENCH_ROUNDS sets fewer for a quick look
const THROTTLE = 4;
const WIDTH = 1280;
const HEIGHT = 800;
const KEYS = ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'ArrowLeft'];
const LONG_TURNS = 50;

// The book's page pictures as files page-flip can load, one a page in page order, and their
// size: the pictures themselves (a page movie's is written beside it when the book is published),
// or those taken out of the page movies into folder.
async function pagePictures(root, folder) {
    const B = await dataHalf;
    const pagesDir = path.join(root, 'files', 'res', 'pages');
    const files = fs.readdirSync(pagesDir).filter((f) => /^page_\d+\.(jpg|png|swf)$/i.test(f)).sort();
    const stem = (f) => f.replace(/\.[^.]*$/, '');
    const names = files.filter((f) => !/\.swf$/i.test(f) || !files.some((g) => g !== f && stem(g) === stem(f)));
    const pictures = [];
    for (const name of names) {
        if (!/\.swf$/i.test(name)) {
            pictures.push({ address: '/files/res/pages/' + name, file: path.join(pagesDir, name) });
            continue;
        }
        const picture = await B.swfBitmapFromMovie(new Uint8Array(fs.readFileSync(path.join(pagesDir, name))));
        if (!picture) {
            throw new Error(name + ' holds no picture');
        }
        const file = name.replace(/\.swf$/i, picture.mime === 'image/png' ? '.png' : '.jpg');
        fs.writeFileSync(path.join(folder, file), picture.bytes);
        pictures.push({ address: '/pictures/' + file, file: path.join(folder, file) });
    }
    if (pictures.length < 8) {
        throw new Error('the book has too few page pictures in ' + pagesDir);
    }
    const size = require('node:child_process').execFileSync('file', ['-L', pictures[0].file]).toString();
    // The picture's size is the last "W x H" that file(1) names (a JPEG's density comes first).
    const sizes = Array.from(size.replace(/^[^:]*:/, '').matchAll(/(\d+) ?x ?(\d+)/g));
    const match = sizes[sizes.length - 1];
    return { addresses: pictures.map((p) => p.address), width: match ? Number(match[1]) : 612, height: match ? Number(match[2]) : 792 };
}

// Counts, in the page, the animation frames from the first to the last one at which turning()
// holds, starting with the next frame after start() was called.
function watchTurn(source) {
    return new Promise((resolve) => {
        const turning = new Function('return (' + source + ')();');
        let frames = 0;
        let first = 0;
        let last = 0;
        let longest = 0;
        const started = performance.now();
        const step = (now) => {
            if (!first && now - started > 20000) {
                resolve({ frames: 0, ms: 0, longest: 0 });
            } else if (turning()) {
                if (!first) {
                    first = now;
                } else {
                    longest = Math.max(longest, now - last);
                }
                frames++;
                last = now;
                requestAnimationFrame(step);
            } else if (first) {
                resolve({ frames: frames, ms: last - first, longest: longest });
            } else {
                requestAnimationFrame(step);
            }
        };
        requestAnimationFrame(step);
    });
}

// The two books as the bench drives them: how each opens, turns and tells that a turn runs.
const OURS = {
    name: 'ours',
    async open(page, address, firstPage) {
        await page.goto(address + 'index.html#page=' + firstPage, { waitUntil: 'load', timeout: WAIT });
        await page.waitForFunction(() => !!window.tovexViewer && !!window.tovexViewer.book && !!document.querySelector('.tv-live') &&
            /^Page /.test(document.querySelector('.tv-live').textContent), null, { timeout: WAIT });
        const count = await page.evaluate(() => window.tovexViewer.book.pages.length);
        const label = await page.evaluate(() => document.querySelector('.tv-live').textContent.split(' ')[1]);
        await waitForPages(page, label, count, 'opening the book', WAIT);
        // Every picture of the pages around is loaded before the clock runs.
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete), null, { timeout: WAIT });
        await page.focus('.tv-stage');
        return count;
    },
    turning: function () { return !!window.tovexViewer.turn; },
    async turn(page, forward) {
        const label = await page.evaluate(() => document.querySelector('.tv-live').textContent);
        const curled = page.evaluate(() => new Promise((resolve) => {
            const look = () => (window.tovexViewer.turn ? resolve(!!window.tovexViewer.turn.curl) : requestAnimationFrame(look));
            look();
        }));
        await page.keyboard.press(forward ? 'ArrowRight' : 'ArrowLeft');
        if (!await curled) {
            throw new Error('our viewer turned a page flat');
        }
        return label;
    },
    async settled(page, label) {
        await page.waitForFunction((before) => document.querySelector('.tv-live').textContent !== before && !window.tovexViewer.turn,
            label, { timeout: WAIT });
    }
};

// page-flip in one of its set-ups (MODES).
const pageFlip = (name) => ({
    name: name,
    async open(page, address, firstPage) {
        await page.goto(address + 'pageflip/' + MODES[name] + '.html', { waitUntil: 'load', timeout: WAIT });
        await page.waitForFunction(() => !!window.flip && window.flip.getPageCount() > 0, null, { timeout: WAIT });
        await page.evaluate((index) => window.flip.turnToPage(index), firstPage - 1);
        // Its pictures are loaded before the clock runs.
        await page.waitForFunction(() => Array.from(window.flip.getPageCollection().pages || [])
            .every((p) => !p.image || p.image.complete) && Array.from(document.images).every((i) => i.complete),
        null, { timeout: WAIT }).catch(() => {});
        return page.evaluate(() => window.flip.getPageCount());
    },
    turning: function () { return window.flipState === 'flipping'; },
    async turn(page, forward) {
        const before = await page.evaluate(() => window.flip.getCurrentPageIndex());
        await page.evaluate((next) => (next ? window.flip.flipNext() : window.flip.flipPrev()), forward);
        return before;
    },
    async settled(page, before) {
        await page.waitForFunction((was) => window.flip.getCurrentPageIndex() !== was && window.flipState === 'read',
            before, { timeout: WAIT });
    }
});
const SIDES = [OURS].concat(Object.keys(MODES).map(pageFlip));

async function openBook(context, address, who, firstPage, dpr) {
    const page = await context.newPage();
    try {
        const cdp = await context.newCDPSession(page);
        await cdp.send('Emulation.setDeviceMetricsOverride', { width: WIDTH, height: HEIGHT, deviceScaleFactor: dpr, mobile: false });
        const count = await who.open(page, address, firstPage);
        await page.waitForTimeout(500);
        return { page, cdp, count };
    } catch (e) {
        await page.close();
        throw e;
    }
}

// Four turns; frames per second over all of them and the longest frame gap.
async function timeTurns(page, who) {
    let frames = 0;
    let ms = 0;
    let longest = 0;
    for (const key of KEYS) {
        const watched = page.evaluate(watchTurn, who.turning.toString());
        const before = await who.turn(page, key === 'ArrowRight');
        const turn = await watched;
        if (!turn.frames) {
            throw new Error(who.name + ' did not turn');
        }
        frames += turn.frames - 1;
        ms += turn.ms;
        longest = Math.max(longest, turn.longest);
        await who.settled(page, before);
    }
    return { fps: frames / (ms / 1000), longest: longest };
}

// The DOM nodes alive and the JavaScript heap in use (MB), after a garbage collection.
async function weigh(cdp) {
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('Performance.enable');
    const metrics = (await cdp.send('Performance.getMetrics')).metrics;
    const value = (name) => metrics.find((m) => m.name === name).value;
    return { nodes: value('Nodes'), heap: value('JSHeapUsedSize') / 1e6 };
}

// Fifty turns, to the end of the book and back as often as it takes: the weight after the first
// spread and after the turns.
async function weighTurns(context, address, who, firstPage) {
    const { page, cdp, count } = await openBook(context, address, who, firstPage, 1);
    try {
        const first = await weigh(cdp);
        let at = firstPage;
        let forward = true;
        for (let turn = 0; turn < LONG_TURNS; turn++) {
            if (forward && at + 4 > count) {
                forward = false;
            } else if (!forward && at - 4 < 1) {
                forward = true;
            }
            const before = await who.turn(page, forward);
            await who.settled(page, before);
            at += forward ? 2 : -2;
        }
        const last = await weigh(cdp);
        return { first, last };
    } finally {
        await cdp.detach().catch(() => {});
        await page.close();
    }
}

function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

// The smoothness of one side in one round ({ fps, longest }), or { failed: why }.
async function timeRound(context, address, who, firstPage, dpr) {
    let opened = null;
    try {
        opened = await openBook(context, address, who, firstPage, dpr);
        await opened.cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
        return await timeTurns(opened.page, who);
    } catch (e) {
        return { failed: e.message.split('\n')[0] };
    } finally {
        if (opened) {
            await opened.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 }).catch(() => {});
            await opened.cdp.detach().catch(() => {});
            await opened.page.close();
        }
    }
}

// A side's median frames per second and frame gap over the rounds it turned in, as printed.
function smoothnessText(results) {
    const turned = results.filter((r) => !r.failed);
    const failed = results.length - turned.length;
    if (!turned.length) {
        return 'did not turn in any round';
    }
    return median(turned.map((r) => r.fps)).toFixed(1) + ' fps (longest gap ' + median(turned.map((r) => r.longest)).toFixed(0) + ' ms)' +
        (failed ? ' over ' + turned.length + ' of ' + results.length + ' rounds' : '');
}

async function main() {
    const root = bookFolder(2);
    const firstPage = Number(process.argv[3] || 4);
    const bench = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-turn-bench-'));
    const pictureFolder = path.join(bench, 'pictures');
    fs.mkdirSync(pictureFolder);
    const pictures = await pagePictures(root, pictureFolder);
    const B = await dataHalf;
    const duration = B.turnDuration(B.parseMag(fs.existsSync(path.join(root, 'files', 'mag.xml'))
        ? fs.readFileSync(path.join(root, 'files', 'mag.xml')) : '<book/>').turnSpeed);
    fs.mkdirSync(path.join(bench, 'pageflip'));
    const routes = {
        '/pageflip/': path.join(bench, 'pageflip'),
        '/pictures/': pictureFolder,
        '/pageflip-lib/': path.join(__dirname, 'node_modules', 'page-flip', 'dist', 'js')
    };
    const oursFailed = [];
    try {
        await withBook(root, WAIT, async (context, base) => {
            // page-flip's pages as large as ours on the same window.
            const measuring = await context.newPage();
            await measuring.setViewportSize({ width: WIDTH, height: HEIGHT });
            const size = await ourPageSize(measuring, base + 'index.html#page=' + firstPage, WAIT);
            await measuring.close();
            Object.values(MODES).forEach((mode) => fs.writeFileSync(path.join(bench, 'pageflip', mode + '.html'),
                pageFlipHtml(mode, pictures.addresses, size, duration)));
            console.log(pictures.addresses.length + ' pages of ' + pictures.width + 'x' + pictures.height + ' px shown at ' +
                size.width.toFixed(0) + 'x' + size.height.toFixed(0) + ' CSS px on every side, turns of ' + duration + ' ms');
            console.log('page turns at ' + THROTTLE + 'x CPU slowdown, ' + WIDTH + 'x' + HEIGHT + ', frames per second (longest frame gap ms)');
            for (const dpr of [1, 2]) {
                const results = {};
                SIDES.forEach((who) => { results[who.name] = []; });
                for (let round = 0; round < ROUNDS; round++) {
                    const order = SIDES.slice(round % SIDES.length).concat(SIDES.slice(0, round % SIDES.length));
                    for (const who of order) {
                        results[who.name].push(await timeRound(context, base, who, firstPage, dpr));
                    }
                    console.log('DPR ' + dpr + ' round ' + (round + 1) + ': ' + SIDES.map((who) => {
                        const r = results[who.name][round];
                        return who.name + ' ' + (r.failed ? 'failed: ' + r.failed : r.fps.toFixed(1) + ' (' + r.longest.toFixed(0) + ')');
                    }).join(', '));
                }
                results.ours.filter((r) => r.failed).forEach((r) => oursFailed.push('DPR ' + dpr + ': ' + r.failed));
                const fps = (name) => {
                    const turned = results[name].filter((r) => !r.failed);
                    return turned.length ? median(turned.map((r) => r.fps)) : null;
                };
                const measured = Object.keys(MODES).filter((name) => fps(name) !== null);
                const reference = measured.length ? measured.reduce((a, b) => (fps(a) >= fps(b) ? a : b)) : null;
                console.log('DPR ' + dpr + ' median: ' + SIDES.map((who) => who.name + ' ' + smoothnessText(results[who.name])).join(', ') + '; ' +
                    (reference === null ? 'no page-flip set-up turned' : 'ours/' + reference + ' (the faster) ' +
                    (fps('ours') === null ? 'n/a' : (fps('ours') / fps(reference)).toFixed(2))));
            }
            console.log(LONG_TURNS + ' turns, DOM nodes alive and JS heap MB after a garbage collection: after the first spread -> after the turns');
            for (const who of SIDES) {
                let weight = null;
                try {
                    weight = await weighTurns(context, base, who, firstPage);
                } catch (e) {
                    console.log(who.name + ': failed: ' + e.message.split('\n')[0]);
                    if (who === OURS) {
                        oursFailed.push('weight: ' + e.message.split('\n')[0]);
                    }
                    continue;
                }
                const { first, last } = weight;
                console.log(who.name + ': nodes ' + first.nodes + ' -> ' + last.nodes + ' (x' + (last.nodes / first.nodes).toFixed(2) +
                    '), heap ' + first.heap.toFixed(1) + ' -> ' + last.heap.toFixed(1) + ' MB (x' + (last.heap / first.heap).toFixed(2) + ')');
            }
        }, routes);
    } finally {
        fs.rmSync(bench, { recursive: true, force: true });
    }
    if (oursFailed.length) {
        throw new Error('our viewer failed: ' + oursFailed.join('; '));
    }
}

runScript(main, OVERALL);
