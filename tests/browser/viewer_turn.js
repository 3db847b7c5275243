// Turns the pages of a published book in the system's Chromium, headless, served from loopback
// http, and looks at the pictures: a page taken by its corner curls under the pointer, with the
// back of the sheet up, shading at the fold and a shadow on the page below, and nothing of it
// leaves the book; clicks and keys turn with the same curl; stiff pages (hard covers) turn flat;
// with reduced motion asked for, pages change without a turn. Pictures of a curl and of a flat
// turn go to the artifact folder.
//
// usage: node viewer_turn.js <published book folder> <artifact folder>
// The book has six pages in distinct colours (hue 55 degrees times the page number); pages 2, 5
// and 6 are stiff, as a hard cover makes them.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness');
const { runScript, withBook } = harness;

const WAIT = 20000;      // the longest any single step may take (starting Chromium on a busy machine)
const OVERALL = 100000;  // the whole run
const PAGES = 6;

const check = harness.check;

function waitForPages(page, label, what) {
    return harness.waitForPages(page, label, PAGES, what, WAIT);
}

// ---------------------------------------------------------------- pictures

// A screenshot of page decoded (by a canvas in helper, a page of the same browser) into
// { at(x, y) -> [r, g, b] } in CSS pixels of a window at device pixel ratio 1.
async function screenshot(page, helper) {
    const png = await page.screenshot({ timeout: WAIT });
    const picture = await harness.decodePng(helper, png);
    const data = picture.data;
    return {
        png: png,
        at(x, y) {
            const i = (Math.round(y) * picture.width + Math.round(x)) * 4;
            return [data[i], data[i + 1], data[i + 2]];
        }
    };
}

function hueOf(rgb) {
    const [r, g, b] = rgb.map((v) => v / 255);
    const max = Math.max(r, g, b);
    const d = max - Math.min(r, g, b);
    if (d < 0.02) {
        return -1;
    }
    const h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
    return (h * 60 + 360) % 360;
}

// The page (1-based) whose colour rgb shows, or 0 when none is near.
function pageOfColour(rgb) {
    const hue = hueOf(rgb);
    for (let n = 1; n <= PAGES; n++) {
        const d = Math.abs(hue - (n * 55) % 360);
        if (hue >= 0 && Math.min(d, 360 - d) < 18) {
            return n;
        }
    }
    return 0;
}

function luminance(rgb) {
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

// Nothing of the turning page outside the book: the rows just above and below it and the columns
// just beside it look as they did before the turn.
function expectInsideBook(before, during, book, what) {
    const probes = [];
    for (let x = book.left - 6; x <= book.right + 6; x += 4) {
        probes.push([x, book.top - 3], [x, book.bottom + 3]);
    }
    for (let y = book.top - 6; y <= book.bottom + 6; y += 4) {
        probes.push([book.left - 3, y], [book.right + 3, y]);
    }
    for (const [x, y] of probes) {
        const a = before.at(x, y);
        const b = during.at(x, y);
        check(Math.max(...a.map((v, i) => Math.abs(v - b[i]))) <= 6,
            what + ': the turning page shows outside the book at ' + x + ',' + y + ' (' + a + ' before, ' + b + ' now)');
    }
}

// ---------------------------------------------------------------- turns

// The curl shown, in the page: the stage of the curl layer that is not transparent (the curls of
// the next turns wait there, made ready but transparent), or null.
function shownCurl() {
    return Array.from(document.querySelectorAll('.tv-curl-stage')).find((stage) => stage.style.opacity === '1') || null;
}

function curling(page) {
    return page.evaluate((shown) => !!new Function('return (' + shown + ')();')(), shownCurl.toString());
}

// Records, at every animation frame, whether a curl or the flat leaf is shown and how the curl's
// fold lies.
function recordFrames(page) {
    return page.evaluate((shown) => {
        window.turnFrames = [];
        const shownCurl = new Function('return (' + shown + ')();');
        const leaf = document.querySelector('.tv-leaf');
        const step = () => {
            const curl = shownCurl();
            const curled = !!curl;
            const flat = leaf.style.display === 'block';
            if (curled || flat) {
                window.turnFrames.push({ curled, flat, fold: curled ? curl.querySelector('.tv-curl-clip').style.transform : '' });
            }
            window.turnFrameId = requestAnimationFrame(step);
        };
        window.turnFrameId = requestAnimationFrame(step);
    }, shownCurl.toString());
}

async function recordedFrames(page) {
    return page.evaluate(() => {
        cancelAnimationFrame(window.turnFrameId);
        return window.turnFrames;
    });
}

async function expectCurlTurn(page, what) {
    const frames = await recordedFrames(page);
    check(frames.length >= 3, what + ': the turn showed in ' + frames.length + ' frames');
    check(frames.every((f) => f.curled && !f.flat), what + ': the page did not curl in every frame');
    check(new Set(frames.map((f) => f.fold)).size >= 3, what + ': the fold did not move');
}

async function expectFlatTurn(page, what) {
    const frames = await recordedFrames(page);
    check(frames.length >= 3, what + ': the turn showed in ' + frames.length + ' frames');
    check(frames.every((f) => f.flat && !f.curled), what + ': the stiff page curled');
}

// Screenshots taken one after another while a turn runs, each checked against before.
async function expectTurnInsideBook(page, helper, before, book, what) {
    let shots = 0;
    while (await curling(page)) {
        expectInsideBook(before, await screenshot(page, helper), book, what + ' (picture ' + (++shots) + ')');
    }
    check(shots > 0, what + ': the turn was over before a picture of it was taken');
}

async function bookBox(page) {
    return page.evaluate(() => {
        const r = document.querySelector('.tv-book').getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    });
}

// Where a point lies after a reflection over the fold between the corner and where it was taken.
function reflectDirection(corner, pointer, v) {
    const len = Math.hypot(pointer.x - corner.x, pointer.y - corner.y);
    const n = { x: (pointer.x - corner.x) / len, y: (pointer.y - corner.y) / len };
    const d = 2 * (v.x * n.x + v.y * n.y);
    return { x: v.x - d * n.x, y: v.y - d * n.y };
}

// The x where, going left from the book's right edge along row y, the page shown stops being
// page n (or, with `until`, starts being page n).
function edgeOfPage(picture, book, y, n, until) {
    let x = book.right - 4;
    while (x > book.left && (pageOfColour(picture.at(x, y)) === n) !== !!until) {
        x--;
    }
    return x;
}

async function afterFrames(page) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function main() {
    const root = harness.bookFolder(2);
    const artifacts = harness.artifactFolder(3);

    await withBook(root, WAIT, async (context, base, problems) => {
        const page = context.pages()[0] || await context.newPage();
        const helper = await context.newPage();
        await page.bringToFront();
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(page, '1', 'first page');

        // ---- the cover's back is stiff: the first turn is flat, by click
        await recordFrames(page);
        await page.click('.tv-btn-next');
        await waitForPages(page, '2-3', 'next button');
        await expectFlatTurn(page, 'turning the cover');
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete),
            null, { timeout: WAIT });
        await page.waitForTimeout(300);

        // ---- page 3 taken by its bottom corner and drawn over to the left
        const book = await bookBox(page);
        const pageWidth = book.width / 2;
        const hinge = book.left + pageWidth;
        const before = await screenshot(page, helper);
        const corner = { x: book.right - 2, y: book.bottom - 2 };
        await page.mouse.move(corner.x, corner.y);
        await page.mouse.down();
        const stops = [
            { x: hinge + 0.55 * pageWidth, y: book.bottom - 0.18 * book.height, name: 'corner lifted' },
            { x: hinge + 0.15 * pageWidth, y: book.bottom - 0.12 * book.height, name: 'halfway' },
            { x: hinge - 0.3 * pageWidth, y: book.bottom - 0.08 * book.height, name: 'over the hinge' }
        ];
        for (const stop of stops) {
            await page.mouse.move(stop.x, stop.y, { steps: 6 });
            await afterFrames(page);
            const during = await screenshot(page, helper);
            const what = 'drag, ' + stop.name;
            expectInsideBook(before, during, book, what);
            // The corner is under the pointer: just inside it shows page 4, the back of the sheet.
            const inward = reflectDirection(corner, stop, { x: -Math.SQRT1_2, y: -Math.SQRT1_2 });
            const onBack = during.at(stop.x + 8 * inward.x, stop.y + 8 * inward.y);
            check(pageOfColour(onBack) === 4, what + ': the corner under the pointer shows ' + onBack + ', not page 4');
            // Where the corner was, page 5 shows from below.
            const below = during.at(corner.x - 6, corner.y - 6);
            check(pageOfColour(below) === 5, what + ': the uncovered corner shows ' + below + ', not page 5');
            if (stop.x > hinge) {
                const front = during.at(hinge + 12, book.top + book.height / 2);
                check(pageOfColour(front) === 3, what + ': the page lying down shows ' + front + ', not page 3');
            }
            // A curl, not a card: the uncovered part of page 5 is wider at the bottom than at the top.
            const high = book.top + 0.15 * book.height;
            const low = book.bottom - 0.05 * book.height;
            const edgeHigh = edgeOfPage(during, book, high, 5);
            const edgeLow = edgeOfPage(during, book, low, 5);
            check(edgeHigh - edgeLow > 20, what + ': the fold runs straight down (' + edgeHigh + ' at the top, ' + edgeLow + ' at the bottom)');
            // The page below is in shadow beside the fold, and the sheet darkens where it bends.
            const shadow = luminance(during.at(edgeLow + 4, low));
            const lit = luminance(during.at(book.right - 5, low));
            check(lit - shadow >= 12, what + ': no shadow on page 5 beside the fold (' + shadow.toFixed(0) + ' against ' + lit.toFixed(0) + ')');
            let bend = 255;
            for (let x = edgeLow - 1; x > edgeLow - 12; x--) {
                bend = Math.min(bend, luminance(during.at(x, low)));
            }
            check(luminance(onBack) - bend >= 12, what + ': no shading where the sheet bends (' + bend.toFixed(0) + ' against ' + luminance(onBack).toFixed(0) + ')');
            if (stop.name === 'halfway') {
                fs.writeFileSync(path.join(artifacts, 'viewer_turn_curl.png'), during.png);
            }
        }
        // The rest of the turn runs for a time, not a number of frames: at the slowest speed it spans
        // enough frames to be seen even where other programs starve the browser.
        const speed = await page.evaluate(() => {
            const was = window.tovexViewer.book.turnSpeed;
            window.tovexViewer.book.turnSpeed = 0;
            return was;
        });
        await recordFrames(page);
        await page.mouse.up();
        await waitForPages(page, '4-5', 'letting go of the page');
        await expectCurlTurn(page, 'letting go of the page');
        await page.evaluate((was) => { window.tovexViewer.book.turnSpeed = was; }, speed);

        // ---- keys and clicks curl the page too, inside the book at every moment
        const atFourFive = await screenshot(page, helper);
        await recordFrames(page);
        await page.focus('.tv-stage');
        await page.keyboard.press('ArrowLeft');
        await expectTurnInsideBook(page, helper, atFourFive, book, 'left arrow key');
        await waitForPages(page, '2-3', 'left arrow key');
        await expectCurlTurn(page, 'left arrow key');
        await recordFrames(page);
        await page.click('.tv-btn-next');
        await expectTurnInsideBook(page, helper, before, book, 'next button');
        await waitForPages(page, '4-5', 'next button');
        await expectCurlTurn(page, 'next button');

        // ---- page 5 is stiff: it turns flat, by drag and by key, inside the book too
        await page.waitForTimeout(300);
        await page.mouse.move(book.right - 2, book.bottom - 2);
        await page.mouse.down();
        await page.mouse.move(book.right - 30, book.bottom - 4, { steps: 3 });
        // The back cover will lie alone: the book moves over to stand centred.
        await page.waitForTimeout(500);
        const centred = await bookBox(page);
        const cardStart = await screenshot(page, helper);
        await page.mouse.move(book.right - 0.7 * pageWidth, book.bottom - 0.1 * book.height, { steps: 8 });
        await afterFrames(page);
        const card = await screenshot(page, helper);
        fs.writeFileSync(path.join(artifacts, 'viewer_turn_stiff.png'), card.png);
        check(!await curling(page), 'the stiff page curls under the pointer');
        expectInsideBook(cardStart, card, centred, 'stiff page');
        const cardHigh = edgeOfPage(card, centred, centred.top + 0.3 * centred.height, 5, true);
        const cardLow = edgeOfPage(card, centred, centred.bottom - 0.3 * centred.height, 5, true);
        check(cardHigh < centred.right - 20 && Math.abs(cardHigh - cardLow) <= 3,
            'the stiff page does not stand up flat: its edge lies at ' + cardHigh + ' and ' + cardLow);
        // Let go early and slowly: the page falls back.
        await page.waitForTimeout(350);
        await page.mouse.move(book.right - 20, book.bottom - 10, { steps: 4 });
        await page.mouse.up();
        await page.waitForFunction(() => document.querySelector('.tv-leaf').style.display === 'none', null, { timeout: WAIT });
        await waitForPages(page, '4-5', 'letting go of the stiff page early');
        await recordFrames(page);
        await page.keyboard.press('ArrowRight');
        await waitForPages(page, '6', 'right arrow key to the back cover');
        await expectFlatTurn(page, 'turning to the back cover');

        // ---- reduced motion: the pages change without a turn
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await recordFrames(page);
        await page.keyboard.press('ArrowLeft');
        await waitForPages(page, '4-5', 'left arrow key with reduced motion');
        await page.keyboard.press('ArrowLeft');
        await waitForPages(page, '2-3', 'left arrow key with reduced motion again');
        const moved = await recordedFrames(page);
        check(moved.length === 0, 'with reduced motion a page still turned in ' + moved.length + ' frames');
        await page.emulateMedia({ reducedMotion: 'no-preference' });

        // ---- a single page on a phone-wide window curls inside its own edges
        const phone = await context.newPage();
        await phone.setViewportSize({ width: 390, height: 780 });
        await phone.goto(base + 'files/mobile/index.html#page=3', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(phone, '3', 'mobile page 3');
        await phone.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete),
            null, { timeout: WAIT });
        await phone.waitForTimeout(300);
        const single = await bookBox(phone);
        const singleBefore = await screenshot(phone, helper);
        await phone.mouse.move(single.right - 2, single.bottom - 2);
        await phone.mouse.down();
        await phone.mouse.move(single.left + 0.35 * single.width, single.bottom - 0.15 * single.height, { steps: 6 });
        await afterFrames(phone);
        const singleDuring = await screenshot(phone, helper);
        fs.writeFileSync(path.join(artifacts, 'viewer_turn_single.png'), singleDuring.png);
        expectInsideBook(singleBefore, singleDuring, single, 'single page');
        check(pageOfColour(singleDuring.at(single.right - 6, single.bottom - 6)) === 4, 'single page: page 4 does not show below the corner');
        await phone.mouse.up();
        await waitForPages(phone, '4', 'mobile page turned by drag');

        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
