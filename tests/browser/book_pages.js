// Opens a published book in the system's Chromium, headless, served from loopback http, and turns
// through it with the arrow key from the first page to the last, checking at every view that the
// viewer counts the expected pages and that every page picture it shows has loaded and has a size. A picture of
// the first view goes to the given file; the console must stay quiet.
//
// usage: node book_pages.js <published book folder> <page count> <picture file>
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { bookFolder, runScript, waitForPages, withBook } = require('./harness');

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 50000;   // the whole run

// The labels of the views from the first page to the last: "1", "2-3", "4-5", ... (a last page
// on its own when the count is even).
function viewLabels(count) {
    const labels = ['1'];
    for (let left = 2; left <= count; left += 2) {
        labels.push(left + 1 <= count ? left + '-' + (left + 1) : String(left));
    }
    return labels;
}

async function expectView(page, label, count) {
    await waitForPages(page, label, count, 'view ' + label, WAIT);
    await page.waitForFunction(() => {
        const pictures = Array.from(document.querySelectorAll('.tv-slot img'));
        return pictures.length > 0 && pictures.every((i) => i.complete);
    }, null, { timeout: WAIT });
    // A picture page shows its file; a movie page the picture taken out of the movie.
    const shown = await page.evaluate(() => Array.from(document.querySelectorAll('.tv-slot img'))
        .map((i) => ({ src: (i.getAttribute('src') || '').slice(0, 60), width: i.naturalWidth })));
    if (shown.length === 0 || shown.some((p) => p.width === 0)) {
        throw new Error('view ' + label + ' shows no loaded page picture: ' + JSON.stringify(shown));
    }
}

async function main() {
    const root = bookFolder(2);
    const count = Number(process.argv[3]);
    const picture = path.resolve(process.argv[4] || 'book.png');
    fs.mkdirSync(path.dirname(picture), { recursive: true });

    await withBook(root, WAIT, async (context, base, problems) => {
        const page = context.pages()[0] || await context.newPage();
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        const labels = viewLabels(count);
        await expectView(page, labels[0], count);
        await page.screenshot({ path: picture, timeout: WAIT });
        await page.focus('.tv-stage');
        for (const label of labels.slice(1)) {
            await page.keyboard.press('ArrowRight');
            await expectView(page, label, count);
        }
        if (problems.length) {
            throw new Error('console messages:\n  ' + problems.join('\n  '));
        }
    });
}

runScript(main, OVERALL);
