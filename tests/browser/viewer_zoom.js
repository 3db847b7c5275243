// Opens a published book whose pages were converted from a PDF in the system's Chromium, headless,
// served from loopback http, at device pixel ratio 1 and 2, and zooms in step by step with the
// zoom button on the spread of pages 2 and 3:
// - at every zoom step (the page as opened included) every point of the visible part of each
//   shown page is drawn from a picture with at least one picture pixel per screen pixel: the
//   page picture, or a zoom tile over it (sampled on a grid, once the tiles have come);
// - no zoom file (res/zoom/) is asked for before the first zoom in;
// - the zoom tiles asked for belong to the shown pages and lie in view when asked for.
// A picture of the most zoomed step goes to the artifact folder.
//
// usage: node viewer_zoom.js <published book folder> <page count> <artifact folder>
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness');
const { runScript, withBook } = harness;

const WAIT = 15000;      // the longest any single step may take
const OVERALL = 55000;   // the whole run
const STEPS = 4;         // zoom-in presses: 1 -> 1.5 -> 2.25 -> 3.375 -> 5 with the book's defaults

const check = harness.check;

// The fewest picture pixels per screen pixel over the visible part of the shown pages, sampled on
// a grid: at each point the topmost loaded zoom tile covering it, else the page picture.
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
        // Later layers are larger levels, drawn above the earlier ones.
        const tiles = Array.from(page.querySelectorAll('.tv-tiles img')).reverse()
            .map((img) => ({ img: img, rect: img.getBoundingClientRect() }));
        const grid = 16;
        for (let i = 0; i < grid; i++) {
            for (let j = 0; j < grid; j++) {
                const x = left + (right - left) * (i + 0.5) / grid;
                const y = top + (bottom - top) * (j + 0.5) / grid;
                const tile = tiles.find((t) => loaded(t.img) && x >= t.rect.left && x < t.rect.right && y >= t.rect.top && y < t.rect.bottom);
                const source = tile ? tile.img : (loaded(picture) ? picture : null);
                if (!source) {
                    worst = 0;
                    continue;
                }
                const rect = source.getBoundingClientRect();
                worst = Math.min(worst, source.naturalWidth / (rect.width * ratio));
            }
        }
    });
    return worst;
}

// Every zoom tile in the document: its address, page folder and whether it lies in view.
function tilesInDocument() {
    const view = document.querySelector('.tv-stage').getBoundingClientRect();
    return Array.from(document.querySelectorAll('.tv-tiles img')).map((img) => {
        const r = img.getBoundingClientRect();
        return {
            url: img.src,
            inView: r.right > view.left && r.left < view.right && r.bottom > view.top && r.top < view.bottom,
            shownPage: !!img.closest('.tv-slot')
        };
    });
}

async function readAt(context, base, pageCount, dpr, artifacts) {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 800, deviceScaleFactor: dpr, mobile: false });
    const asked = [];
    page.on('request', (r) => {
        if (/\/res\/zoom\//.test(r.url())) {
            asked.push(r.url());
        }
    });
    await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
    await harness.waitForPages(page, '1', pageCount, 'first page', WAIT);
    await page.click('.tv-btn-next');
    await harness.waitForPages(page, '2-3', pageCount, 'next button', WAIT);

    let zoom = 1;
    let seen = 0; // requests of the steps before
    for (let step = 0; step <= STEPS; step++) {
        if (step > 0) {
            await page.click('.tv-btn-zoomin');
            zoom = await page.evaluate(() => {
                const t = document.querySelector('.tv-zoom').style.transform;
                const m = /scale\(([\d.]+)\)/.exec(t);
                return m ? Number(m[1]) : 1;
            });
            check(zoom > 1, 'DPR ' + dpr + ': the zoom button did not zoom in');
        }
        let worst = 0;
        try {
            await page.waitForFunction('(' + sharpness.toString() + ')() >= 1', null, { timeout: WAIT, polling: 100 });
            worst = await page.evaluate(sharpness);
        } catch (e) {
            worst = await page.evaluate(sharpness);
        }
        console.log('DPR ' + dpr + ', zoom ' + zoom.toFixed(3) + ': ' + worst.toFixed(2) + ' picture pixels per screen pixel');
        check(worst >= 1, 'DPR ' + dpr + ', zoom ' + zoom + ': ' + worst.toFixed(2) + ' picture pixels per screen pixel');
        if (step === 0) {
            check(asked.length === 0, 'DPR ' + dpr + ': zoom files asked for before zooming: ' + asked.join(', '));
        }
        const tiles = await page.evaluate(tilesInDocument);
        const known = new Map(tiles.map((t) => [t.url, t]));
        // The tiles asked for at this step, with the view of this step.
        asked.slice(seen).filter((url) => /\.jpg$/.test(url)).forEach((url) => {
            const tile = known.get(url);
            check(!!tile, 'DPR ' + dpr + ', zoom ' + zoom + ': a tile was asked for that the page does not show: ' + url);
            check(tile.shownPage && tile.inView, 'DPR ' + dpr + ', zoom ' + zoom + ': a tile out of view was asked for: ' + url);
            check(/\/page_000[12]\//.test(url), 'DPR ' + dpr + ': a tile of a page not shown was asked for: ' + url);
        });
        seen = asked.length;
    }
    const tileCount = asked.filter((url) => /\.jpg$/.test(url)).length;
    console.log('DPR ' + dpr + ': ' + tileCount + ' tiles asked for over ' + STEPS + ' zoom steps');
    check(tileCount > 0 || dpr === 1, 'DPR ' + dpr + ': no zoom tile was asked for');
    await page.screenshot({ path: path.join(artifacts, 'viewer_zoom_dpr' + dpr + '.png'), timeout: WAIT });
    // Zoomed out, the tiles go.
    for (let step = 0; step < STEPS; step++) {
        await page.click('.tv-btn-zoomout');
    }
    await page.waitForFunction(() => document.querySelectorAll('.tv-tiles').length === 0, null, { timeout: WAIT });
    await cdp.detach();
    await page.close();
}

async function main() {
    const root = path.resolve(process.argv[2] || '');
    const pageCount = Number(process.argv[3] || 0);
    check(fs.existsSync(path.join(root, 'files', 'res', 'zoom', 'zoom.json')), 'the book has no zoom pictures: ' + root);
    const artifacts = harness.artifactFolder(4);
    await withBook(root, WAIT, async (context, base, problems) => {
        for (const dpr of [1, 2]) {
            await readAt(context, base, pageCount, dpr, artifacts);
        }
        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
