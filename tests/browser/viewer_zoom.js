// Opens a published book whose pages were converted from a PDF in the system's Chromium, headless,
// served from loopback http, in a 1280 x 800 and a 1920 x 1080 window at device pixel ratio 1 and 2,
// and zooms in step by step with the zoom button on the spread of pages 2 and 3:
// - at every zoom step (the page as opened included) every point of the visible part of each
//   shown page is drawn with at least one picture pixel per screen pixel: by the page picture, or
//   by the part in view drawn from the document over it (sampled on a grid, once drawn), and the
//   drawn parts really show the page (its dark letters);
// - where the page picture suffices unzoomed (in the large window at ratio 2 it does not), no zoom
//   file (res/zoom/) is asked for before the page texts are in (they wait for the first view), and
//   the document is opened before the first zoom in, and read whole at most once;
// - the drawn parts belong to the shown pages and lie in view.
// A picture of the most zoomed step goes to the artifact folder.
//
// usage: node viewer_zoom.js <published book folder> <page count> <artifact folder>
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness');
const { runScript, withBook } = harness;

const WAIT = 15000;      // the longest any single step may take
const OVERALL = 150000;  // the whole run
const STEPS = 4;         // zoom-in presses: 1 -> 1.5 -> 2.25 -> 3.375 -> 5 with the book's defaults

const check = harness.check;

// The fewest picture pixels per screen pixel over the visible part of the shown pages, sampled on
// a grid: at each point the part drawn from the document covering it, else the page picture.
// 0 when a point has no loaded picture at all.
function sharpness() {
    const ratio = window.devicePixelRatio || 1;
    const view = document.querySelector('.tv-stage').getBoundingClientRect();
    const loaded = (img) => img.complete && img.naturalWidth > 0;
    let worst = Infinity;
    document.querySelectorAll('.tv-slot .tv-page').forEach((page) => {
        const picture = Array.from(page.children).find((c) => c.matches('img.tv-img') && c.style.zIndex === '1');
        if (!picture) {
            return;
        }
        const shown = picture.getBoundingClientRect();
        const left = Math.max(view.left, shown.left);
        const right = Math.min(view.right, shown.right);
        const top = Math.max(view.top, shown.top);
        const bottom = Math.min(view.bottom, shown.bottom);
        if (right <= left || bottom <= top) {
            return;
        }
        const drawn = Array.from(page.querySelectorAll('.tv-sharp canvas'))
            .map((canvas) => ({ canvas: canvas, rect: canvas.getBoundingClientRect() }));
        const grid = 16;
        for (let i = 0; i < grid; i++) {
            for (let j = 0; j < grid; j++) {
                const x = left + (right - left) * (i + 0.5) / grid;
                const y = top + (bottom - top) * (j + 0.5) / grid;
                const part = drawn.find((d) => x >= d.rect.left && x < d.rect.right && y >= d.rect.top && y < d.rect.bottom);
                if (part) {
                    worst = Math.min(worst, part.canvas.width / (part.rect.width * ratio), part.canvas.height / (part.rect.height * ratio));
                } else if (loaded(picture)) {
                    worst = Math.min(worst, picture.naturalWidth / (shown.width * ratio));
                } else {
                    worst = 0;
                }
            }
        }
    });
    return worst;
}

// Every part drawn from the document: whether it lies in view, belongs to a shown page, and the
// share of its pixels that are dark (letters).
function drawnParts() {
    const view = document.querySelector('.tv-stage').getBoundingClientRect();
    return Array.from(document.querySelectorAll('.tv-sharp canvas')).map((canvas) => {
        const r = canvas.getBoundingClientRect();
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let dark = 0;
        for (let i = 0; i < pixels.length; i += 4) {
            dark += 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2] < 128 ? 1 : 0;
        }
        return {
            inView: r.left >= view.left - 2 && r.right <= view.right + 2 && r.top >= view.top - 2 && r.bottom <= view.bottom + 2,
            shownPage: !!canvas.closest('.tv-slot'),
            dark: dark / Math.max(1, pixels.length / 4)
        };
    });
}

async function readAt(context, base, pageCount, size, dpr, artifacts) {
    const what = size.width + 'x' + size.height + ' DPR ' + dpr;
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: size.width, height: size.height, deviceScaleFactor: dpr, mobile: false });
    const asked = [];
    page.on('request', (r) => {
        if (/\/res\/zoom\//.test(r.url())) {
            asked.push({ url: r.url(), whole: r.method() === 'GET' && !r.headers().range });
        }
    });
    // When the page texts are in, in the page's time (window.textsInAt).
    await page.addInitScript(() => {
        let viewer = null;
        Object.defineProperty(window, 'tovexViewer', {
            configurable: true,
            get: () => viewer,
            set: (value) => {
                viewer = value;
                value.bus.on('pagetextsloaded', () => { window.textsInAt = performance.now(); });
            }
        });
    });
    await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
    await harness.waitForPages(page, '1', pageCount, 'first page', WAIT);
    await page.click('.tv-btn-next');
    await harness.waitForPages(page, '2-3', pageCount, 'next button', WAIT);
    // What the viewer opens in the background for the zoom, before any zoom in.
    // (A viewer that opens nothing before the first zoom fails the checks below, not this wait.)
    await page.waitForFunction(() => !!window.tovexViewer.sharpZoomPrepared, null, { timeout: WAIT }).catch(() => {});
    await page.evaluate(() => window.tovexViewer.sharpZoomPrepared);
    const early = await page.evaluate(() => performance.getEntriesByType('resource').filter((e) => /\/res\/zoom\//.test(e.name))
        .map((e) => ({ name: e.name.replace(/.*\//, ''), before: e.startTime < window.textsInAt })));

    let zoom = 1;
    let drawnSteps = 0;
    let drawnUnzoomed = false;
    for (let step = 0; step <= STEPS; step++) {
        if (step > 0) {
            await page.click('.tv-btn-zoomin');
            zoom = await page.evaluate(() => {
                const t = document.querySelector('.tv-zoom').style.transform;
                const m = /scale\(([\d.]+)\)/.exec(t);
                return m ? Number(m[1]) : 1;
            });
            check(zoom > 1, what + ': the zoom button did not zoom in');
        }
        let worst = 0;
        try {
            await page.waitForFunction('(' + sharpness.toString() + ')() >= 1', null, { timeout: WAIT, polling: 100 });
            worst = await page.evaluate(sharpness);
        } catch (e) {
            worst = await page.evaluate(sharpness);
        }
        console.log(what + ', zoom ' + zoom.toFixed(3) + ': ' + worst.toFixed(2) + ' picture pixels per screen pixel');
        check(worst >= 1, what + ', zoom ' + zoom + ': ' + worst.toFixed(2) + ' picture pixels per screen pixel');
        const parts = await page.evaluate(drawnParts);
        if (step === 0) {
            drawnUnzoomed = parts.length > 0;
        }
        if (step === 0 && parts.length === 0) {
            check(early.every((e) => !e.before), what + ': zoom files asked for before the page texts were in, the page picture sufficing: ' +
                early.filter((e) => e.before).map((e) => e.name).join(', '));
            check(early.some((e) => /\.pdf$/.test(e.name)), what + ': the document was not read before the first zoom in (read: ' +
                early.map((e) => e.name).join(', ') + ')');
        }
        parts.forEach((part) => {
            check(part.shownPage && part.inView, what + ', zoom ' + zoom + ': a part drawn out of view or of a page not shown');
        });
        if (parts.length > 0) {
            drawnSteps++;
            check(parts.some((part) => part.dark > 0.002), what + ', zoom ' + zoom + ': the parts drawn show no letters: ' +
                JSON.stringify(parts.map((part) => part.dark)));
        }
    }
    const documents = asked.filter((r) => /\.pdf$/.test(r.url) && r.whole);
    console.log(what + ': drawn from the document at ' + drawnSteps + ' of ' + (STEPS + 1) + ' steps; zoom files asked for: ' +
        asked.map((r) => r.url.replace(/.*\//, '')).join(', '));
    check(documents.length <= 1, what + ': the document was read whole ' + documents.length + ' times');
    check(drawnSteps > 0, what + ': nothing was drawn from the document');
    await page.screenshot({ path: path.join(artifacts, 'viewer_zoom_' + size.width + '_dpr' + dpr + '.png'), timeout: WAIT });
    // Zoomed out, the drawn parts go where the page picture suffices.
    for (let step = 0; step < STEPS; step++) {
        await page.click('.tv-btn-zoomout');
    }
    if (drawnUnzoomed) {
        await page.waitForFunction('(' + sharpness.toString() + ')() >= 1', null, { timeout: WAIT, polling: 100 });
    } else {
        await page.waitForFunction(() => document.querySelectorAll('.tv-sharp').length === 0, null, { timeout: WAIT });
    }
    await cdp.detach();
    await page.close();
}

async function main() {
    const root = path.resolve(process.argv[2] || '');
    const pageCount = Number(process.argv[3] || 0);
    check(fs.existsSync(path.join(root, 'files', 'res', 'zoom', 'zoom.json')), 'the book has no zoom description: ' + root);
    const artifacts = harness.artifactFolder(4);
    await withBook(root, WAIT, async (context, base, problems) => {
        for (const size of [{ width: 1280, height: 800 }, { width: 1920, height: 1080 }]) {
            for (const dpr of [1, 2]) {
                await readAt(context, base, pageCount, size, dpr, artifacts);
            }
        }
        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
