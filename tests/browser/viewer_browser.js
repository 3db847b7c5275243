// Opens a published book in the system's Chromium, headless, served from loopback http, and
// works it as a reader would: page 1 shows, the buttons and the arrow keys turn pages, the table
// of contents, the search and a page link find their pages, and the console stays quiet.
// Pictures of a spread and of the mobile view go to the artifact folder.
//
// usage: node viewer_browser.js <published book folder> <artifact folder>
// The book has six pages; toc.xml names page 4 "Chapter Four", search.txt holds "walrus" on
// page 6 only, and page 2 carries a link to page 5.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { runScript, withBook } = require('./harness');

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 50000;   // the whole run

function check(condition, what) {
    if (!condition) {
        throw new Error(what);
    }
}

// The live "Page x of n" line the viewer keeps for screen readers.
async function waitForPages(page, label, what) {
    try {
        await page.waitForFunction((text) => {
            const live = document.querySelector('.tv-live');
            return !!live && live.textContent === text;
        }, 'Page ' + label + ' of 6', { timeout: WAIT });
    } catch (e) {
        const now = await page.evaluate(() => (document.querySelector('.tv-live') || {}).textContent);
        throw new Error(what + ': expected "Page ' + label + ' of 6", the viewer shows "' + now + '"');
    }
}

async function main() {
    const root = path.resolve(process.argv[2] || '');
    const artifacts = path.resolve(process.argv[3] || '.');
    check(fs.existsSync(path.join(root, 'index.html')), 'no published book at ' + root);
    fs.mkdirSync(artifacts, { recursive: true });

    await withBook(root, WAIT, async (context, base, problems) => {
        // ---- the desktop page on a wide window: spreads
        const page = context.pages()[0] || await context.newPage();
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(page, '1', 'first page');
        const firstPicture = await page.locator('.tv-right img, .tv-left img').first().getAttribute('src');
        check(/res\/pages\//.test(firstPicture || ''), 'page 1 shows no page picture: ' + firstPicture);

        await page.click('.tv-btn-next');
        await waitForPages(page, '2-3', 'next button');
        await page.click('.tv-btn-previous');
        await waitForPages(page, '1', 'previous button');

        await page.focus('.tv-stage');
        await page.keyboard.press('ArrowRight');
        await waitForPages(page, '2-3', 'right arrow key');
        await page.keyboard.press('ArrowRight');
        await waitForPages(page, '4-5', 'right arrow key again');
        await page.keyboard.press('ArrowLeft');
        await waitForPages(page, '2-3', 'left arrow key');
        check(await page.evaluate(() => location.hash) === '#page=2', 'the address does not name page 2');

        // A page link on page 2 jumps to page 5.
        await page.click('.tv-page .tv-link');
        await waitForPages(page, '4-5', 'page link');

        // The table of contents finds page 4 from page 1.
        await page.click('.tv-btn-firstpage');
        await waitForPages(page, '1', 'first page button');
        await page.click('.tv-btn-toc');
        await page.locator('.tv-panel a.tv-item', { hasText: 'Chapter Four' }).click();
        await waitForPages(page, '4-5', 'table of contents');

        // The search finds the one page that holds the word.
        await page.click('.tv-btn-firstpage');
        await waitForPages(page, '1', 'first page button');
        await page.click('.tv-btn-search');
        const input = page.locator('.tv-panel input[type=search]');
        await input.fill('walrus');
        await input.press('Enter');
        const hits = page.locator('.tv-panel a.tv-item');
        await hits.first().waitFor({ timeout: WAIT });
        check(await hits.count() === 1, 'search: ' + await hits.count() + ' hits instead of one');
        await hits.first().click();
        await waitForPages(page, '6', 'search hit');

        // A spread as the reader sees it.
        await page.keyboard.press('Escape');
        await page.click('.tv-btn-firstpage');
        await page.click('.tv-btn-next');
        await waitForPages(page, '2-3', 'next button');
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete),
            null, { timeout: WAIT });
        await page.screenshot({ path: path.join(artifacts, 'viewer_spread.png'), timeout: WAIT });

        // ---- the mobile page on a phone-sized window: single pages, swipe-free turning by button
        const phone = await context.newPage();
        await phone.setViewportSize({ width: 390, height: 780 });
        await phone.goto(base + 'files/mobile/index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(phone, '1', 'mobile first page');
        await phone.click('.tv-btn-next');
        await waitForPages(phone, '2', 'mobile next button');
        await phone.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete),
            null, { timeout: WAIT });
        await phone.screenshot({ path: path.join(artifacts, 'viewer_mobile.png'), timeout: WAIT });

        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
