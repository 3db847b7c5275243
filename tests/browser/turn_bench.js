// How smoothly a published book turns its pages on a slow machine: frames per second of the
// viewer's page curl against the flat card turn, both in the same browser and run, with the CPU
// slowed down four times (DevTools Protocol Emulation.setCPUThrottlingRate).
// The reference is the flat card turn because it is the turn every page had before pages curled:
// the viewer still runs that code for stiff pages (unchanged but for being cut to the book's
// edges), so the bench marks every page of the open book stiff to get it. A turn is timed in the page from the first to the last animation
// frame that shows it; the figure is frames shown per second over those turns, with the longest
// gap between two frames beside it. Five paired rounds (the order alternating) of four turns each
// (forwards twice, back twice) at device pixel ratio 1 and 2 on a 1280x800 window; prints each
// round and the medians.
//
// usage: node turn_bench.js <published book folder> [first page to open, default 4]
// The pages turned (the open spread and the next one) must not be stiff themselves.
'use strict';
const { bookFolder, runScript, waitForPages, withBook } = require('./harness');

const WAIT = 20000;
const OVERALL = 400000;
const ROUNDS = 5;
const THROTTLE = 4;
const WIDTH = 1280;
const HEIGHT = 800;
const KEYS = ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'ArrowLeft'];

// Counts, in the page, the animation frames from the first to the last one that shows a turn.
function watchNextTurn() {
    return new Promise((resolve) => {
        const viewer = window.tovexViewer;
        let frames = 0;
        let first = 0;
        let last = 0;
        let longest = 0;
        let curled = false;
        const step = (now) => {
            if (viewer.turn) {
                if (!first) {
                    first = now;
                    curled = !!viewer.turn.curl;
                } else {
                    longest = Math.max(longest, now - last);
                }
                frames++;
                last = now;
                requestAnimationFrame(step);
            } else if (first) {
                resolve({ frames: frames, ms: last - first, longest: longest, curled: curled });
            } else {
                requestAnimationFrame(step);
            }
        };
        requestAnimationFrame(step);
    });
}

// Four turns by key; frames per second over all of them and the longest frame gap.
async function timeTurns(page, card) {
    let frames = 0;
    let ms = 0;
    let longest = 0;
    for (const key of KEYS) {
        const label = await page.evaluate(() => document.querySelector('.tv-live').textContent);
        const watched = page.evaluate(watchNextTurn);
        await page.keyboard.press(key);
        const turn = await watched;
        if (turn.curled === card) {
            throw new Error('the ' + (card ? 'card' : 'curl') + ' run turned a page ' + (turn.curled ? 'that curled' : 'flat'));
        }
        frames += turn.frames - 1;
        ms += turn.ms;
        longest = Math.max(longest, turn.longest);
        await page.waitForFunction((before) => document.querySelector('.tv-live').textContent !== before && !window.tovexViewer.turn,
            label, { timeout: WAIT });
    }
    return { fps: frames / (ms / 1000), longest: longest };
}

async function openBook(context, address, firstPage, dpr, card) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: WIDTH, height: HEIGHT, deviceScaleFactor: dpr, mobile: false });
    await page.goto(address + '#page=' + firstPage, { waitUntil: 'load', timeout: WAIT });
    await page.waitForFunction(() => !!window.tovexViewer && !!window.tovexViewer.book && !!document.querySelector('.tv-live') &&
        /^Page /.test(document.querySelector('.tv-live').textContent), null, { timeout: WAIT });
    const count = await page.evaluate(() => window.tovexViewer.book.pages.length);
    const label = await page.evaluate(() => document.querySelector('.tv-live').textContent.split(' ')[1]);
    await waitForPages(page, label, count, 'opening the book', WAIT);
    if (card) {
        await page.evaluate(() => window.tovexViewer.book.pages.forEach((p) => { p.stiff = true; }));
    }
    // Every picture of the pages around is loaded before the clock runs.
    await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete), null, { timeout: WAIT });
    await page.waitForTimeout(500);
    await page.focus('.tv-stage');
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
    return { page, cdp };
}

function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
    const root = bookFolder(2);
    const firstPage = Number(process.argv[3] || 4);
    await withBook(root, WAIT, async (context, base) => {
        const address = base + 'index.html';
        console.log('page turns at ' + THROTTLE + 'x CPU slowdown, ' + WIDTH + 'x' + HEIGHT + ', frames per second (longest frame gap ms)');
        for (const dpr of [1, 2]) {
            const curl = [];
            const card = [];
            for (let round = 0; round < ROUNDS; round++) {
                const order = round % 2 === 0 ? [false, true] : [true, false];
                for (const flat of order) {
                    const { page, cdp } = await openBook(context, address, firstPage, dpr, flat);
                    (flat ? card : curl).push(await timeTurns(page, flat));
                    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
                    await cdp.detach();
                    await page.close();
                }
                console.log('DPR ' + dpr + ' round ' + (round + 1) + ': curl ' + curl[round].fps.toFixed(1) + ' (' +
                    curl[round].longest.toFixed(0) + '), card ' + card[round].fps.toFixed(1) + ' (' + card[round].longest.toFixed(0) + ')');
            }
            const curlFps = median(curl.map((r) => r.fps));
            const cardFps = median(card.map((r) => r.fps));
            console.log('DPR ' + dpr + ' median: curl ' + curlFps.toFixed(1) + ' fps (longest gap ' + median(curl.map((r) => r.longest)).toFixed(0) +
                ' ms), card ' + cardFps.toFixed(1) + ' fps (longest gap ' + median(card.map((r) => r.longest)).toFixed(0) +
                ' ms), curl/card ' + (curlFps / cardFps).toFixed(2));
        }
    });
}

runScript(main, OVERALL);
