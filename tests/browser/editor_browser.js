// The page editor (res/editor, served from the program folder's res/: see harness.js) in the system's Chromium, headless, driven with real mouse and
// key input through a stand-in for the movie host: the host's window.flashHost is injected
// before the page's scripts, as the host control does, and records every call back.
// Checks selecting, dragging at two window sizes, resizing (with Shift), turning, nudging,
// drawing a new element with the rubber band, the host's calls (add, change, move, select,
// remove, dispose) and a quiet console; keeps a picture of a page holding every kind of
// element under the artifact folder; and measures a page of 200 elements: its loading time
// and the frames per second while one of them is dragged.
//
// usage: node editor_browser.js <artifact folder> [--bench]
// With --bench the speed figures must also meet their goals; without it they are only reported.
// Without Chromium or playwright-core the run says SKIPPED (and fails in CI).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve } = require('./static_server.js');

const CHROMIUM = process.env.TOVEX_CHROMIUM || '/usr/bin/chromium';
const WAIT = 10000;
const BENCH = process.argv.includes('--bench');
const LOAD_BUDGET_MS = 300;
// Frames while dragging against frames of the idle page. Chromium's raster threads draw them and
// compete with every other program of a shared machine; the editor's own part is the work below.
const MIN_FRAME_RATIO = 0.8;
const MAX_FRAME_WORK_MS = 4; // the editor's own work in one frame of a drag: a quarter of a 60 Hz frame

function skip(why) {
    console.log('SKIPPED: ' + why);
    process.exit(process.env.CI ? 1 : 0);
}

try {
    require.resolve('playwright-core');
} catch (e) {
    skip('playwright-core is not installed (scripts/install-deps.sh)');
}
if (!fs.existsSync(CHROMIUM)) {
    skip('no Chromium at ' + CHROMIUM);
}
const { check, launch, programRes } = require('./harness');

// The host's transport as the page sees it: callbacks kept, calls recorded, files of the
// movie's folder (given by absolute path or relative to it) served, anything else not.
function fakeHost(movieFolder) {
    window.flashHost = {
        callbacks: {},
        calls: [],
        isReady: false,
        movieBase: location.origin + '/movie/',
        addCallback(name, fn) { this.callbacks[name] = fn; },
        call(name, ...args) { this.calls.push([name, ...args]); },
        ready() { this.isReady = true; },
        resolve(p) {
            const root = movieFolder + '/';
            if (p.startsWith(root)) {
                return this.movieBase + p.slice(root.length).split('/').map(encodeURIComponent).join('/');
            }
            if (p.startsWith('/') || /^[a-z]+:/i.test(p)) {
                return this.movieBase + 'outside-the-movie-folder';
            }
            return new URL(p.split('/').map(encodeURIComponent).join('/'), this.movieBase).href;
        },
        invoke(name, ...args) { return this.callbacks[name](...args); },
        take() { const c = this.calls; this.calls = []; return c; }
    };
}

function attrs(map) {
    return Object.keys(map).map((k) => k + '="' + String(map[k]).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;') + '"').join(' ');
}

// The files of a page with one element of every kind, and its XML in publish form.
// The fixtures (editor_fixtures.mjs) are an ES module, as the viewer's helpers they use are.
async function writeMovieFolder(folder) {
    const { makePng, makeGif, makePageMovie, makeBareMovie } = await import('./editor_fixtures.mjs');
    const page = makePng(300, 400, (x, y) => {
        const band = y < 70 ? [46, 84, 140] : [250, 248, 242];
        const line = y > 100 && y % 18 < 2 && x > 24 && x < 276 ? [205, 208, 214] : band;
        return line;
    });
    fs.mkdirSync(path.join(folder, 'files/res/pages'), { recursive: true });
    fs.writeFileSync(path.join(folder, 'PageEditor.swf'), makeBareMovie());
    fs.writeFileSync(path.join(folder, 'files/res/pages/page {1}.swf'), makePageMovie(page));
    fs.writeFileSync(path.join(folder, 'files/res/pages/photo.png'), makePng(160, 120, (x, y) => {
        const sky = [120 + y, 170 + (y >> 1), 230];
        const hill = y > 80 - Math.round(20 * Math.sin(x / 25)) ? [70, 140 - (y >> 2), 70] : sky;
        return (x - 120) * (x - 120) + (y - 30) * (y - 30) < 180 ? [255, 214, 80] : hill;
    }));
    fs.writeFileSync(path.join(folder, 'files/res/pages/spinner.gif'), makeGif(48, 48,
        [[255, 255, 255], [230, 90, 60], [60, 130, 230]],
        [(x, y) => ((x - 24) ** 2 + (y - 24) ** 2 < 400 ? (x < 24 ? 1 : 2) : 0),
            (x, y) => ((x - 24) ** 2 + (y - 24) ** 2 < 400 ? (x < 24 ? 2 : 1) : 0)], 40));
    fs.writeFileSync(path.join(folder, 'files/res/pages/clip.swf'), makeBareMovie());
    fs.writeFileSync(path.join(folder, 'files/res/pages/clip.png'), makePng(120, 90, (x, y) => [40 + x, 30, 90 + y]));
    fs.writeFileSync(path.join(folder, 'files/res/pages/film.png'), makePng(160, 90, (x, y) => [20 + (x >> 1), 40 + (y >> 1), 60]));
    return page;
}

function pageXml(folder) {
    const pages = folder + '/files/res/pages/';
    const elements = [
        ['img', { left: 0, top: 0, width: 600, height: 800, src: pages + 'page {1}.swf' }],
        ['img', { left: 40, top: 170, width: 240, height: 180, orgwd: 160, orght: 120, src: pages + 'photo.png' }],
        ['img', { left: 320, top: 180, width: 96, height: 96, src: pages + 'spinner.gif' }],
        ['img', { left: 440, top: 170, width: 120, height: 90, orgwd: 120, orght: 90, src: pages + 'clip.swf', onlywhenactive: 'true' }],
        ['txt', { left: 40, top: 40, width: 520, height: 60, content: 'Designing a page', color: 16777215, align: 'center', font: 'DejaVu Sans', size: 34, bold: 'true' }],
        ['snd', { left: 330, top: 300, width: 64, height: 64, src: pages + 'music.mp3' }],
        ['vid', { left: 40, top: 400, width: 320, height: 180, orgwd: 320, orght: 180, src: pages + 'film.mp4', preview: pages + 'film.png' }],
        ['img', { left: 400, top: 400, width: 160, height: 120, src: '', yt: 'true' }],
        ['area', { left: 40, top: 620, width: 520, height: 120, bgcolor: 16744192, alpha: 0.3, orgWidth: 520, orgHeight: 120 }],
        ['txt', { left: 60, top: 640, width: 480, height: 80, content: 'A hot area links to page 5', color: 3355443, align: 'left', font: 'DejaVu Sans', size: 20 }]
    ];
    return '<page bgcolor="16777215">' + elements.map(([tag, a]) => '<' + tag + ' ' + attrs(a) + '/>').join('') + '</page>';
}

function bigPageXml(folder, count) {
    const pages = folder + '/files/res/pages/';
    const parts = ['<img left="0" top="0" width="600" height="800" src="' + pages + 'page {1}.swf"/>'];
    const kinds = [
        (l, t) => '<img left="' + l + '" top="' + t + '" width="40" height="30" orgwd="160" orght="120" src="' + pages + 'photo.png"/>',
        (l, t) => '<txt left="' + l + '" top="' + t + '" width="50" height="20" content="Text ' + l + '" size="10"/>',
        (l, t) => '<area left="' + l + '" top="' + t + '" width="40" height="30" bgcolor="255" alpha="0.3"/>',
        (l, t) => '<img left="' + l + '" top="' + t + '" width="30" height="30" src="' + pages + 'spinner.gif" rotation="15"/>'
    ];
    for (let i = 1; i < count; i++) {
        parts.push(kinds[i % kinds.length](20 + (i % 10) * 56, 20 + Math.floor(i / 10) * 38));
    }
    return '<page>' + parts.join('') + '</page>';
}

async function main() {
    const artifacts = path.resolve(process.argv[2] || '.');
    fs.mkdirSync(artifacts, { recursive: true });
    const movie = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-editor-movie-'));
    await writeMovieFolder(movie);
    const server = await serve({ '/res/': programRes(), '/movie/': movie });
    const base = 'http://127.0.0.1:' + server.address().port + '/';
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-chromium-'));
    let context = null;
    try {
        context = await launch(profile, WAIT, { viewport: { width: 1200, height: 800 }, args: ['--font-render-hinting=none'] });
        const problems = [];
        const page = context.pages()[0] || await context.newPage();
        page.on('console', (m) => {
            if ((m.type() === 'error' || m.type() === 'warning') && !/\/clip\.jpg$/.test(m.location().url || '')) {
                problems.push(m.type() + ': ' + m.text());
            }
        });
        page.on('pageerror', (e) => problems.push('script error: ' + e.message));
        page.on('response', (r) => {
            // A movie without a picture inside is looked for a JPEG picture beside it first.
            if (r.status() >= 400 && !/\/clip\.jpg$/.test(r.url())) {
                problems.push('HTTP ' + r.status() + ': ' + r.url());
            }
        });
        await page.addInitScript(fakeHost, movie);
        await page.goto(base + 'res/editor/index.html', { waitUntil: 'load' });
        check(await page.evaluate(() => window.flashHost.isReady), 'the editor never said it was ready');
        const names = await page.evaluate(() => Object.keys(window.flashHost.callbacks).sort());
        check(JSON.stringify(names) === JSON.stringify(['addAreaElem', 'addImgElem', 'addSndElem', 'addTextElem', 'addVidElem',
            'dispose', 'elemChanged', 'loadPDFPage', 'moveElem', 'onMouseDown', 'removeElem', 'selectElem']), 'callbacks: ' + names);

        const host = (name, ...args) => page.evaluate(([n, a]) => window.flashHost.invoke(n, ...a), [name, args]);
        const take = () => page.evaluate(() => window.flashHost.take());
        const callsNamed = (calls, name) => calls.filter((c) => c[0] === name);
        const boxOf = (i) => page.evaluate((index) => {
            const e = window.tovexEditor.items[index].element;
            return { left: e.left, top: e.top, width: e.width, height: e.height, rotation: e.rotation };
        }, i);
        // The view point of a page point at the current window size, by the editor's own geometry.
        const G = await import('../../web/src/editor/geometry.js');
        const viewOf = async (x, y) => G.toView(await page.evaluate(() => window.tovexEditor.fit), x, y);
        const centreOf = async (i) => {
            const c = G.center(await boxOf(i));
            return viewOf(c.x, c.y);
        };
        const drag = async (from, to, options) => {
            const o = options || {};
            await page.mouse.move(from.x, from.y);
            if (o.shift) {
                await page.keyboard.down('Shift');
            }
            await page.mouse.down();
            await page.mouse.move(to.x, to.y, { steps: o.steps || 8 });
            await page.mouse.up();
            if (o.shift) {
                await page.keyboard.up('Shift');
            }
        };
        const handleAt = async (name) => {
            const b = await page.locator('.pe-frame .pe-' + name).boundingBox();
            return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
        };
        const expectChanged = (calls, index, expected, what) => {
            const changed = callsNamed(calls, 'f_onElemChanged');
            check(changed.length === 1, what + ': ' + changed.length + ' f_onElemChanged calls: ' + JSON.stringify(calls));
            const [, i, left, top, width, height, scaleX, scaleY, rotation] = changed[0];
            const got = { index: i, left, top, width, height, scaleX, scaleY, rotation };
            for (const k of Object.keys(expected)) {
                check(got[k] === expected[k], what + ': ' + k + ' is ' + got[k] + ', not ' + expected[k] + ' (' + JSON.stringify(got) + ')');
            }
            for (const k of ['left', 'top', 'width', 'height', 'rotation']) {
                check(Number.isInteger(got[k]), what + ': ' + k + ' is not whole: ' + got[k]);
            }
            return got;
        };

        // ---- the page with one element of every kind
        await host('loadPDFPage', pageXml(movie), '/opt/tovex/', 600, 800);
        // Every picture loaded; a movie's picture is looked for first.
        const picturesShown = () => window.tovexEditor.items.every((item) => {
            const look = item.node.dataset.look;
            if (look !== 'movie' && look !== 'image' && look !== 'gif') {
                return true;
            }
            const img = item.node.querySelector('img');
            return img ? img.complete : item.node.classList.contains('tv-placeholder');
        });
        await page.waitForFunction(picturesShown);
        const looks = await page.evaluate(() => window.tovexEditor.items.map((i) => i.node.dataset.look));
        check(JSON.stringify(looks) === JSON.stringify(['movie', 'image', 'gif', 'movie', 'text', 'sound', 'video', 'clip', 'area', 'text']), 'looks: ' + looks);
        const pictures = await page.evaluate(() => window.tovexEditor.items.map((i) => {
            const img = i.node.querySelector('img');
            return img ? img.naturalWidth : 0;
        }));
        check(pictures[0] === 300, 'the page movie shows no picture: ' + pictures);
        check(pictures[1] === 160 && pictures[2] === 48 && pictures[3] === 120 && pictures[6] === 160, 'pictures: ' + pictures);
        const pageRect = await page.locator('.pe-page').boundingBox();
        check(Math.abs(pageRect.x - 300) <= 1 && pageRect.y === 0 && Math.abs(pageRect.width - 600) <= 1, 'page not fitted: ' + JSON.stringify(pageRect));

        // ---- click selects; the page picture and empty page never are selected
        let c = await centreOf(1);
        await page.mouse.click(c.x, c.y);
        let calls = await take();
        check(JSON.stringify(calls) === JSON.stringify([['f_onElemSelected', 1]]), 'click on element 1: ' + JSON.stringify(calls));
        check(await page.locator('.pe-frame').isVisible(), 'no selection frame');
        await page.mouse.click(pageRect.x + 580, pageRect.y + 110);
        calls = await take();
        check(JSON.stringify(calls) === JSON.stringify([['f_onElemSelected', 0]]), 'click on the page picture: ' + JSON.stringify(calls));
        check(!(await page.locator('.pe-frame').isVisible()), 'the page picture is selected');

        // ---- drag element 1 by (dx, dy) at two window sizes
        for (const [width, height, scale] of [[1200, 800, 1], [600, 400, 0.5]]) {
            await page.setViewportSize({ width: width, height: height });
            await page.waitForFunction((s) => Math.abs(window.tovexEditor.fit.scale - s) < 1e-9, scale);
            const before = await boxOf(1);
            c = await centreOf(1);
            await drag(c, { x: c.x + 60, y: c.y - 30 });
            calls = await take();
            expectChanged(calls, 1, { index: 1, left: before.left + 60 / scale, top: before.top - 30 / scale, width: 240, height: 180, scaleX: 1.5, scaleY: 1.5, rotation: 0 }, 'drag at ' + width);
            check(callsNamed(calls, 'f_onElemSelected').length === (width === 1200 ? 1 : 0), 'selection calls while dragging at ' + width + ': ' + JSON.stringify(calls));
        }

        // ---- resize by the south-east handle (scale 0.5: 50 view px are 100 page px), then with Shift
        let before = await boxOf(1);
        let h = await handleAt('se');
        await drag(h, { x: h.x + 50, y: h.y + 25 });
        calls = await take();
        expectChanged(calls, 1, { left: before.left, top: before.top, width: 340, height: 230, scaleX: 2.125, scaleY: 1.9167, rotation: 0 }, 'resize');
        before = await boxOf(1);
        h = await handleAt('e');
        await drag(h, { x: h.x + 34, y: h.y + 80 }, { shift: true });
        calls = await take();
        const kept = expectChanged(calls, 1, { left: before.left, width: 408 }, 'resize keeping the aspect');
        check(Math.abs(kept.height - 408 * 230 / 340) <= 1, 'aspect not kept: ' + kept.width + ' x ' + kept.height);

        // ---- turn by the rotation handle: from above the centre to its right is +90 degrees
        before = await boxOf(1);
        const centreBefore = await centreOf(1);
        h = await handleAt('rotate');
        await drag(h, { x: centreBefore.x + 120, y: centreBefore.y });
        calls = await take();
        expectChanged(calls, 1, { rotation: 90, width: before.width, height: before.height }, 'rotation');
        const centreAfter = await centreOf(1);
        check(Math.abs(centreAfter.x - centreBefore.x) <= 1 && Math.abs(centreAfter.y - centreBefore.y) <= 1, 'the element did not turn about its centre');
        await page.screenshot({ path: path.join(artifacts, 'editor_turned_small_window.png') });
        const cursor = await page.locator('.pe-frame .pe-e').evaluate((n) => n.style.cursor);
        check(cursor === 'ns-resize', 'the east handle of a box turned by 90 degrees shows ' + cursor);

        // ---- arrow keys: one report per press, 1 page pixel, 10 with Shift
        before = await boxOf(1);
        await page.keyboard.press('ArrowRight');
        calls = await take();
        expectChanged(calls, 1, { left: before.left + 1, top: before.top }, 'ArrowRight');
        await page.keyboard.press('Shift+ArrowUp');
        calls = await take();
        expectChanged(calls, 1, { left: before.left + 1, top: before.top - 10 }, 'Shift+ArrowUp');
        await page.keyboard.press('Delete');
        check((await take()).length === 0 && (await page.evaluate(() => window.tovexEditor.items.length)) === 10, 'the Delete key did something');

        // ---- drawing a new element: the press starts over element 2, the host's call follows
        await page.setViewportSize({ width: 1200, height: 800 });
        await page.waitForFunction(() => window.tovexEditor.fit.scale === 1);
        let p0 = await viewOf(330, 190);
        let p1 = await viewOf(480, 290);
        await page.mouse.move(p0.x, p0.y);
        await page.mouse.down();
        await host('onMouseDown', Math.round(p0.x), Math.round(p0.y));
        await page.mouse.move(p1.x, p1.y, { steps: 6 });
        check(await page.locator('.pe-band').isVisible(), 'no rubber band while drawing');
        await page.mouse.up();
        calls = await take();
        check(JSON.stringify(calls) === JSON.stringify([['onMouseUp', 330, 190, 150, 100]]), 'band: ' + JSON.stringify(calls));
        check(!(await page.locator('.pe-band').isVisible()), 'the band stays after the release');
        // The host's call arrives before the press reaches the page.
        await host('onMouseDown', Math.round(p1.x), Math.round(p1.y));
        await page.mouse.move(p1.x, p1.y);
        await page.mouse.down();
        await page.mouse.move(p0.x, p0.y, { steps: 4 });
        await page.mouse.up();
        calls = await take();
        check(JSON.stringify(calls) === JSON.stringify([['onMouseUp', 330, 190, 150, 100]]), 'band drawn backwards: ' + JSON.stringify(calls));
        // A click that is over before the host's call: the default size.
        await page.mouse.click(p0.x, p0.y);
        await take();
        await host('onMouseDown', Math.round(p0.x), Math.round(p0.y));
        calls = await take();
        check(JSON.stringify(calls) === JSON.stringify([['onMouseUp', 330, 190, 0, 0]]), 'click to draw: ' + JSON.stringify(calls));

        // ---- the host's calls
        const count = () => page.evaluate(() => window.tovexEditor.items.length);
        await host('addTextElem', '<txt left="100" top="100" width="200" height="40" content="" priority="5"/>');
        await host('addImgElem', '<img left="10" top="10" width="50" height="50" src="" onlywhenactive="true"/>');
        check(await count() === 12, 'adding');
        await host('selectElem', 11);
        check(await page.locator('.pe-frame').isVisible(), 'selectElem shows no frame');
        await host('elemChanged', 11, '<img left="20" top="30" width="48" height="48" src="' + movie + '/files/res/pages/spinner.gif"/>');
        let state = await page.evaluate(() => ({ look: window.tovexEditor.items[11].node.dataset.look, left: window.tovexEditor.items[11].element.left }));
        check(state.look === 'gif' && state.left === 20, 'elemChanged: ' + JSON.stringify(state));
        await host('elemChanged', 4, '<txt left="40" top="40" width="520" height="60" content="Changed title" color="16777215" size="30"/>');
        check((await page.locator('.pe-page .tv-txt').first().textContent()) === 'Changed title', 'the changed text is not shown');
        // moveElem: the selection follows its element.
        const selectedNode = () => page.evaluate(() => window.tovexEditor.items.indexOf(window.tovexEditor.selected));
        await host('moveElem', 11, 2);
        check(await selectedNode() === 2, 'the selection did not follow the moved element');
        const z = await page.evaluate(() => window.tovexEditor.items.map((i) => Number(i.node.style.zIndex)));
        check(z.every((v, i) => v === i + 1), 'stacking does not follow the list: ' + z);
        await host('moveElem', 0, 3);
        await host('moveElem', 3, 12);
        check((await page.evaluate(() => window.tovexEditor.items[0].node.dataset.look)) === 'movie', 'element 0 moved');
        await host('selectElem', 0);
        check(!(await page.locator('.pe-frame').isVisible()), 'selectElem 0 leaves a frame');
        await host('removeElem', 99);
        await host('removeElem', 0);
        check(await count() === 12, 'out-of-range removal removed something');
        // Element 5 moved by an arrow key still held while the host removes element 2: the move is
        // reported under the place the host knows it by after the removal.
        await host('selectElem', 5);
        before = await boxOf(5);
        await page.keyboard.down('ArrowRight');
        await host('removeElem', 2);
        await page.keyboard.up('ArrowRight');
        calls = await take();
        expectChanged(calls, 4, { index: 4, left: before.left + 1, top: before.top }, 'arrow-key move across a removal');
        check(await count() === 11 && !(await page.locator('.pe-frame').isVisible()), 'removeElem');
        check((await take()).length === 0, 'the host\'s calls were answered');

        // ---- double click
        c = await viewOf(50, 630);
        await page.mouse.dblclick(c.x, c.y);
        calls = await take();
        check(JSON.stringify(callsNamed(calls, 'f_onElemDClick')) === JSON.stringify([['f_onElemDClick', 8]]), 'double click on the hot area: ' + JSON.stringify(calls));

        // ---- the picture: the first page again, element 1 selected
        await host('loadPDFPage', pageXml(movie), '/opt/tovex/', 600, 800);
        await page.waitForFunction(picturesShown);
        await host('selectElem', 1);
        await page.mouse.move(10, 10);
        await page.screenshot({ path: path.join(artifacts, 'editor_page.png') });
        c = await centreOf(3);
        await page.mouse.move(c.x, c.y);
        await host('selectElem', 4);
        await page.screenshot({ path: path.join(artifacts, 'editor_page_text_selected.png') });

        // ---- dispose
        await host('dispose');
        check(await count() === 0 && (await page.locator('.pe-page .tv-el').count()) === 0, 'dispose left elements');
        await take();

        // ---- 200 elements: loading time and frames while dragging
        const big = bigPageXml(movie, 200);
        const loads = [];
        for (let run = 0; run < 5; run++) {
            loads.push(await page.evaluate((xml) => {
                const t0 = performance.now();
                window.flashHost.invoke('loadPDFPage', xml, '/opt/tovex/', 600, 800);
                return new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0)));
            }, big));
        }
        loads.sort((a, b) => a - b);
        const loadMs = loads[2];
        // Reference in the same run: the least any page of 200 pictures and texts costs, the same
        // files put into the document as bare positioned nodes (no XML, no editor state).
        const bare = [];
        for (let run = 0; run < 5; run++) {
            bare.push(await page.evaluate((xml) => {
                window.flashHost.invoke('dispose');
                const t0 = performance.now();
                const doc = new DOMParser().parseFromString(xml, 'text/xml');
                const box = document.createElement('div');
                box.style.cssText = 'position:absolute;left:0;top:0;width:600px;height:800px';
                for (const e of Array.from(doc.documentElement.children)) {
                    const n = document.createElement(e.getAttribute('src') ? 'img' : 'div');
                    if (e.getAttribute('src')) {
                        n.src = window.flashHost.resolve(e.getAttribute('src'));
                    } else {
                        n.textContent = e.getAttribute('content') || '';
                    }
                    n.style.cssText = 'position:absolute;left:' + e.getAttribute('left') + 'px;top:' + e.getAttribute('top') +
                        'px;width:' + e.getAttribute('width') + 'px;height:' + e.getAttribute('height') + 'px';
                    box.appendChild(n);
                }
                document.body.appendChild(box);
                return new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => {
                    const ms = performance.now() - t0;
                    box.remove();
                    resolve(ms);
                }, 0)));
            }, big));
        }
        bare.sort((a, b) => a - b);
        await page.evaluate((xml) => window.flashHost.invoke('loadPDFPage', xml, '/opt/tovex/', 600, 800), big);
        check(await count() === 200, 'the big page has ' + (await count()) + ' elements');
        // Frames the page draws in a second: with one pointer move per frame (more than a remote
        // mouse can send) while element 57 is dragged, and, as the reference of the same run on the
        // same (shared) machine, with nothing to do. Dragging must cost no frames.
        const countFrames = (x, y, dragging) => page.evaluate(([px, py, moving]) => new Promise((resolve) => {
            const root = document.getElementById('editor');
            let frames = 0;
            const t0 = performance.now();
            let last = { x: px, y: py };
            const tick = () => {
                const t = performance.now() - t0;
                if (t >= 1000) {
                    resolve({ fps: frames * 1000 / t, last: last });
                    return;
                }
                frames++;
                if (moving) {
                    last = { x: px + 100 * Math.sin(frames / 10), y: py + 60 * Math.cos(frames / 13) };
                    root.dispatchEvent(new PointerEvent('pointermove', { clientX: last.x, clientY: last.y, buttons: 1, pointerId: 1, bubbles: true }));
                }
                requestAnimationFrame(tick);
            };
            requestAnimationFrame(tick);
        }), [x, y, dragging]);
        c = await centreOf(57);
        const idle = await countFrames(c.x, c.y, false);
        // The editor's own work for each frame of the drag: the element and the frame placed
        // again, with the style and layout this costs.
        await page.evaluate(() => {
            const editor = window.tovexEditor;
            const apply = editor.applyGesture;
            window.__frameWork = [];
            editor.applyGesture = function () {
                const t0 = performance.now();
                apply.call(editor);
                void editor.root.offsetHeight;
                window.__frameWork.push(performance.now() - t0);
            };
        });
        await page.mouse.move(c.x, c.y);
        await page.mouse.down();
        const run = await countFrames(c.x, c.y, true);
        await page.mouse.move(run.last.x, run.last.y);
        await page.mouse.up();
        const work = await page.evaluate(() => {
            const w = window.__frameWork.slice().sort((a, b) => a - b);
            delete window.tovexEditor.applyGesture;
            return { count: w.length, median: w[Math.floor(w.length / 2)] };
        });
        calls = await take();
        check(callsNamed(calls, 'f_onElemChanged').length === 1, 'the long drag reported ' + callsNamed(calls, 'f_onElemChanged').length + ' changes');
        console.log('200 elements: load ' + loadMs.toFixed(1) + ' ms (median of 5, budget ' + LOAD_BUDGET_MS + ' ms; bare nodes ' +
            bare[2].toFixed(1) + ' ms, ratio ' + (loadMs / bare[2]).toFixed(2) + '); drag ' + run.fps.toFixed(1) +
            ' frames/s, idle page ' + idle.fps.toFixed(1) + ' frames/s (ratio ' + (run.fps / idle.fps).toFixed(3) + ', at least ' + MIN_FRAME_RATIO +
            '); editor work per frame ' + work.median.toFixed(2) + ' ms (median of ' + work.count + ', at most ' + MAX_FRAME_WORK_MS + ')');
        check(work.count > 30, 'the drag drew only ' + work.count + ' frames');
        // Speed goals are held by the benchmark run ("--bench", from make bench), never by the test
        // run, whose timings follow whatever else the machine is doing.
        if (BENCH) {
            check(work.median <= MAX_FRAME_WORK_MS, 'the editor works ' + work.median + ' ms per frame of a drag');
            check(loadMs <= LOAD_BUDGET_MS, 'loading 200 elements took ' + loadMs.toFixed(1) + ' ms');
            check(run.fps >= MIN_FRAME_RATIO * idle.fps, 'dragging ran at ' + run.fps.toFixed(1) + ' frames per second, the idle page at ' + idle.fps.toFixed(1));
        }

        check(problems.length === 0, 'the page was not quiet:\n' + problems.join('\n'));
        console.log('page editor: all checks passed');
    } finally {
        if (context) {
            await context.close();
        }
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
        fs.rmSync(movie, { recursive: true, force: true });
    }
}

main().catch((e) => {
    console.error(e.stack || String(e));
    process.exit(1);
});
