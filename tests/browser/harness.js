// What the browser tests share: a loopback web server for a published book's folder, the system's
// Chromium started headless, and the watch for console errors, script errors and failed requests.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve } = require('./static_server.js');

// Stops the script with what when condition does not hold.
function check(condition, what) {
    if (!condition) {
        throw new Error(what);
    }
}

// How long Chromium may take to start. Its first start on a fresh machine builds the font caches,
// several browser tests start at once, and a shared machine may be busy far beyond its cores; a
// page step's own limit is far too short for that. The programs that run these scripts, and CTest,
// wait longer than this and a script's own run together.
const STARTUP_WAIT = 360000;

// The published book's folder given as the command line's argument at index; the run stops when it
// holds no book.
function bookFolder(index) {
    const root = path.resolve(process.argv[index] || '');
    check(fs.existsSync(path.join(root, 'index.html')), 'no published book at ' + root);
    return root;
}

// The res/ folder of the program folder in the build tree (TOVEX_PROGRAM_DIR, else build/bin of
// this checkout), which holds the viewer's and the page editor's scripts built from web/.
function programRes() {
    const program = process.env.TOVEX_PROGRAM_DIR || path.resolve(__dirname, '../../build/bin');
    const res = path.join(program, 'res');
    check(fs.existsSync(path.join(res, 'files/js/swfobject.js')), 'no built viewer in ' + res + ' (build the program first)');
    return res;
}

// The folder for pictures given as the command line's argument at index (the current folder when
// none is given), made when missing.
function artifactFolder(index) {
    const folder = path.resolve(process.argv[index] || '.');
    fs.mkdirSync(folder, { recursive: true });
    return folder;
}

// The system's Chromium (or TOVEX_CHROMIUM), headless, with a profile of its own; timeout is the
// limit of each later step. options may set the viewport and add command line switches (args).
function launch(profile, timeout, options = {}) {
    return chromium.launchPersistentContext(profile, {
        executablePath: process.env.TOVEX_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        timeout: Math.max(timeout, STARTUP_WAIT),
        viewport: options.viewport || { width: 1280, height: 800 },
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'].concat(options.args || [])
    }).then((context) => {
        context.setDefaultTimeout(timeout);
        return context;
    });
}

// Collects into problems every console error or warning, script error and failed request of page.
function watchProblems(page, problems) {
    page.on('console', (m) => {
        if (m.type() === 'error' || m.type() === 'warning') {
            problems.push(m.type() + ': ' + m.text() + ' (' + (m.location().url || page.url()) + ')');
        }
    });
    page.on('pageerror', (e) => problems.push('script error: ' + e.message));
    page.on('response', (r) => {
        if (r.status() >= 400) {
            problems.push('HTTP ' + r.status() + ': ' + r.url());
        }
    });
}

// Serves the book folder root (and any further folders routes maps addresses to), starts Chromium on
// a profile of its own and runs body(context, base, problems), base being the book's address with a
// trailing "/"; the pages body opens are watched into problems. Afterwards the browser, the server
// and the profile are gone.
async function withBook(root, timeout, body, routes = {}) {
    const server = await serve(Object.assign({ '/': root }, routes));
    const base = 'http://127.0.0.1:' + server.address().port + '/';
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-chromium-'));
    let context = null;
    try {
        context = await launch(profile, timeout);
        const problems = [];
        context.on('page', (page) => watchProblems(page, problems));
        context.pages().forEach((page) => watchProblems(page, problems));
        await body(context, base, problems);
    } finally {
        if (context) {
            await context.close().catch(() => {});
        }
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

// Puts makePdf(pages) (a PDF of that many pages) in place of every zoom document of the published
// book at root, pages being the most any of them shows; gives the PDF.
function replaceZoomDocuments(root, makePdf) {
    const description = path.join(root, 'files', 'res', 'zoom', 'zoom.json');
    check(fs.existsSync(description), 'the book has no zoom description: ' + root);
    const entries = Object.values(JSON.parse(fs.readFileSync(description, 'utf8')).pages || {});
    const documents = [...new Set(entries.map((e) => e.document))];
    check(documents.length > 0, 'the zoom description names no document');
    const pdf = makePdf(Math.max(...entries.map((e) => e.page)));
    for (const name of documents) {
        fs.writeFileSync(path.join(root, 'files', name), pdf);
    }
    return { pdf, documents };
}

// Waits until the viewer's live line for screen readers says "Page <label> of <count>"; the error
// names what was done (`what`) and what the viewer shows instead.
async function waitForPages(page, label, count, what, timeout) {
    const text = 'Page ' + label + ' of ' + count;
    try {
        await page.waitForFunction((wanted) => {
            const live = document.querySelector('.tv-live');
            return !!live && live.textContent === wanted;
        }, text, { timeout });
    } catch (e) {
        const now = await page.evaluate(() => (document.querySelector('.tv-live') || {}).textContent);
        throw new Error(what + ': expected "' + text + '", the viewer shows "' + now + '"');
    }
}

// The label of the spread that shows page p (1-based) of a book of count pages on a wide window:
// "1", "2-3", ..., and the last page alone when count is even.
function spreadLabel(p, count) {
    if (p === 1) {
        return '1';
    }
    const left = p % 2 === 0 ? p : p - 1;
    return left + 1 <= count ? left + '-' + (left + 1) : String(left);
}

// A PNG picture (a screenshot) decoded by a canvas in page, a page of the browser: its width, height
// and RGBA bytes.
async function decodePng(page, png) {
    const picture = await page.evaluate(async (b64) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const canvas = document.createElement('canvas');
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const g = canvas.getContext('2d');
        g.drawImage(img, 0, 0);
        const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        return { width: canvas.width, height: canvas.height, data: btoa(text) };
    }, png.toString('base64'));
    return { width: picture.width, height: picture.height, data: Buffer.from(picture.data, 'base64') };
}

// The share of dark pixels (luminance below half) in what the screen shows of each element matching
// selector, in document order: text and drawings on a page picture give some, an empty page, a
// loading placeholder or the striped stand-in for a picture that cannot be loaded none. Read from
// a screenshot, so it is what was really painted, from disk as over http.
async function darkShares(page, selector) {
    const boxes = await page.$$eval(selector, (nodes) => nodes.map((n) => {
        const r = n.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
    }));
    const shares = [];
    for (const box of boxes.filter((b) => b.width >= 1 && b.height >= 1)) {
        const pixels = (await decodePng(page, await page.screenshot({ clip: box }))).data;
        let dark = 0;
        for (let i = 0; i < pixels.length; i += 4) {
            if (0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2] < 128) {
                dark++;
            }
        }
        shares.push(dark / (pixels.length / 4));
    }
    return shares;
}

// Waits until every page shown (.tv-slot .tv-page) has its picture painted: at least minShare of
// its pixels dark. The error names what was done and the shares seen.
async function waitForPaintedPages(page, what, timeout, minShare = 0.001) {
    const end = Date.now() + timeout;
    let shares = [];
    for (;;) {
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot .tv-page img'))
            .every((i) => i.complete), null, { timeout: Math.max(1, end - Date.now()) });
        shares = await darkShares(page, '.tv-slot .tv-page');
        if (shares.length > 0 && shares.every((s) => s >= minShare)) {
            return shares;
        }
        if (Date.now() > end) {
            throw new Error(what + ': a page picture is not painted (dark pixel shares ' + JSON.stringify(shares) + ')');
        }
        await page.waitForTimeout(100);
    }
}

// After a forced garbage collection: how many objects alive in page come from the prototype named
// by the expression `prototype` (such as "HTMLImageElement.prototype") and pass `test` (the source
// of a function of one such object), and the page's DevTools Protocol performance metrics then.
async function liveObjects(page, prototype, test) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('Performance.enable');
    const metrics = (await cdp.send('Performance.getMetrics')).metrics;
    const proto = await cdp.send('Runtime.evaluate', { expression: prototype });
    const found = await cdp.send('Runtime.queryObjects', { prototypeObjectId: proto.result.objectId });
    const counted = await cdp.send('Runtime.callFunctionOn', {
        objectId: found.objects.objectId,
        functionDeclaration: 'function () { return this.filter(' + test + ').length; }',
        returnByValue: true
    });
    await cdp.detach();
    return { count: counted.result.value, metrics };
}

// Runs main, printing PASS or FAIL with the reason (and failing the process); a run longer than
// overall milliseconds besides starting Chromium fails.
function runScript(main, overall) {
    const guard = setTimeout(() => {
        console.error('FAIL: the browser run took longer than ' + (overall + STARTUP_WAIT) / 1000 + ' s');
        process.exit(1);
    }, overall + STARTUP_WAIT);
    main().then(() => {
        clearTimeout(guard);
        console.log('PASS');
    }, (e) => {
        clearTimeout(guard);
        console.error('FAIL: ' + (e && e.message ? e.message : e));
        process.exitCode = 1;
    });
}

module.exports = {
    artifactFolder, bookFolder, check, darkShares, decodePng, launch, liveObjects, programRes, replaceZoomDocuments, runScript, serve,
    spreadLabel, waitForPages, waitForPaintedPages, watchProblems, withBook
};
