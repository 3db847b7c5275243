// Opens a published book in the system's Chromium, headless, served from loopback http, with its
// zoom documents replaced by one whose font carries script in its font matrix (font_script_pdf.js),
// zooms in until the viewer draws the page from the document, and checks that the script never ran.
// Then it draws the same document with the same pdf.js set to compile glyph outlines into script
// code, which runs it: the document is hostile, and the viewer's setting is what keeps it inert.
//
// usage: node viewer_font_script.js <published book folder> <page count>
'use strict';
const path = require('node:path');
const harness = require('./harness');
const { fontScriptPdf } = require('./font_script_pdf');
const { check, runScript, withBook } = harness;

const WAIT = 15000;      // the longest any single step may take
const OVERALL = 120000;  // the whole run
const ZOOM_STEPS = 6;    // zoom-in presses at most before the page is drawn from the document

async function main() {
    const root = path.resolve(process.argv[2] || '');
    const pageCount = Number(process.argv[3] || 0);
    const { documents } = harness.replaceZoomDocuments(root, fontScriptPdf);

    await withBook(root, WAIT, async (context, base) => {
        const page = await context.newPage();
        await page.setViewportSize({ width: 1280, height: 800 });
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await harness.waitForPages(page, '1', pageCount, 'first page', WAIT);
        let drawn = false;
        for (let step = 0; step < ZOOM_STEPS && !drawn; step++) {
            await page.click('.tv-btn-zoomin');
            drawn = await page.waitForFunction(() => document.querySelectorAll('.tv-sharp canvas').length > 0, null,
                { timeout: WAIT / 3, polling: 100 }).then(() => true, () => false);
        }
        check(drawn, 'the page was never drawn from its document after ' + ZOOM_STEPS + ' zoom steps');
        // Every part in view is drawn: the letters went through the font.
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-sharp canvas')).every((c) => c.width > 0),
            null, { timeout: WAIT });
        await page.waitForTimeout(1000);
        check(await page.evaluate(() => window.__fontScriptRan === undefined), 'the script in the font ran in the zoomed book');

        const ran = await page.evaluate(async (url) => {
            const data = new Uint8Array(await (await fetch(url)).arrayBuffer());
            const document_ = await window.pdfjsLib.getDocument({ data: data, isEvalSupported: true }).promise;
            const first = await document_.getPage(1);
            const viewport = first.getViewport({ scale: 1 });
            const canvas = document.createElement('canvas');
            canvas.width = viewport.width;
            canvas.height = viewport.height;
            await first.render({ canvasContext: canvas.getContext('2d'), viewport: viewport }).promise;
            return window.__fontScriptRan === 1;
        }, base + 'files/' + documents[0]);
        check(ran, 'pdf.js compiling glyphs into script did not run the script of the document, so it tests nothing');
        console.log('the script in the font ran only where pdf.js was let compile glyphs into script');
    });
}

runScript(main, OVERALL);
