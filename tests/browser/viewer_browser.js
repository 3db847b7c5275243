// Opens a published book in the system's Chromium, headless, served from loopback http, and
// works it as a reader would: page 1 shows, the buttons and the arrow keys turn pages, the table
// of contents, the search, a page link and a page address find their pages, and the console stays
// quiet. The same book opened from disk (file://) still opens at its address and paints its page
// pictures, on the desktop and the mobile page (read from the screen's pixels: a page whose picture
// could not be loaded shows an empty or striped stand-in), and the console stays quiet there too.
// Pictures of a spread and of the mobile view go to the artifact folder.
//
// usage: node viewer_browser.js <published book folder> <artifact folder>
// The book has six pages, 1 to 3 converted from a PDF (page movies), 4 to 6 pictures; toc.xml names
// page 4 "Chapter Four", search.txt holds "walrus" on page 6 only, and page 2 carries a link to
// page 5.
'use strict';
const path = require('node:path');
const harness = require('./harness');
const { runScript, withBook } = harness;

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 50000;   // the whole run

const check = harness.check;

// The live "Page x of n" line the viewer keeps for screen readers.
function waitForPages(page, label, what) {
    return harness.waitForPages(page, label, 6, what, WAIT);
}

// The names of the accessibility tree's nodes of the roles asked for, as a screen reader gets them.
async function accessibleNames(page, roles) {
    const cdp = await page.context().newCDPSession(page);
    const tree = await cdp.send('Accessibility.getFullAXTree');
    await cdp.detach();
    return tree.nodes.filter((n) => !n.ignored && n.role && roles.indexOf(n.role.value) >= 0)
        .map((n) => (n.name && n.name.value) || '');
}

async function main() {
    const root = harness.bookFolder(2);
    const artifacts = harness.artifactFolder(3);

    await withBook(root, WAIT, async (context, base, problems) => {
        // ---- the desktop page on a wide window: spreads
        const page = context.pages()[0] || await context.newPage();
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(page, '1', 'first page');
        await harness.waitForPaintedPages(page, 'first page', WAIT);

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

        // The document's own links on page 3: the page link turns, the web link opens a new
        // window (caught here, not followed), the e-mail link names its address.
        await page.click('.tv-btn-previous');
        await waitForPages(page, '2-3', 'previous button');
        const docLinks = page.locator('.tv-right .tv-doclink');
        check(await docLinks.count() === 3, 'page 3 shows ' + await docLinks.count() + ' document links instead of 3');
        check(await docLinks.nth(1).getAttribute('aria-label') === 'reader@example.com', 'the e-mail link is not named');
        await page.evaluate(() => {
            window.openedAddresses = [];
            window.open = (address) => { window.openedAddresses.push(address); return null; };
        });
        await docLinks.nth(0).click();
        check(JSON.stringify(await page.evaluate(() => window.openedAddresses)) === '["https://example.com/tovex"]',
            'the web link did not open its address');
        await docLinks.nth(2).click();
        await waitForPages(page, '6', 'document page link');

        // A video the browser cannot play says so on its page.
        await page.click('.tv-btn-firstpage');
        await waitForPages(page, '1', 'first page button');
        await page.click('.tv-btn-next');
        await waitForPages(page, '2-3', 'next button');
        await page.click('.tv-btn-next');
        await waitForPages(page, '4-5', 'next button again');
        await page.locator('.tv-left .tv-novideo', { hasText: 'cannot be played' }).waitFor({ timeout: WAIT });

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
        // The shown pages carry their text for screen readers, beside their links by name.
        await page.locator('.tv-right .tv-text').waitFor({ timeout: WAIT });
        const texts = await accessibleNames(page, ['StaticText']);
        check(texts.indexOf('two') >= 0 && texts.indexOf('three') >= 0, 'the page texts are not in the accessibility tree: ' + JSON.stringify(texts));
        const links = await accessibleNames(page, ['link']);
        ['Page 5', 'https://example.com/tovex', 'reader@example.com', 'Page 6'].forEach((name) => {
            check(links.indexOf(name) >= 0, 'no link named "' + name + '" in the accessibility tree: ' + JSON.stringify(links));
        });
        // A reader selects a page's text with the mouse.
        const word = await page.evaluate(() => {
            const range = document.createRange();
            range.selectNodeContents(document.querySelector('.tv-right .tv-text'));
            const r = range.getBoundingClientRect();
            return { left: r.left, right: r.right, middle: (r.top + r.bottom) / 2 };
        });
        await page.mouse.move(word.left - 2, word.middle);
        await page.mouse.down();
        await page.mouse.move(word.right + 4, word.middle, { steps: 4 });
        await page.mouse.up();
        const selected = await page.evaluate(() => String(window.getSelection()).trim());
        check(selected === 'three', 'selecting the text of page 3 gave "' + selected + '"');
        await waitForPages(page, '2-3', 'selecting text');
        // Once a page's own picture is there, its thumbnail no longer stands behind it.
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot .tv-page'))
            .every((p) => !p.querySelector('img.tv-img') || !p.style.backgroundImage), null, { timeout: WAIT });

        // A shared address opens its page, not page 1.
        const shared = await context.newPage();
        await shared.goto(base + 'index.html#page=5', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(shared, '4-5', 'address #page=5');
        check(await shared.evaluate(() => location.hash) === '#page=4', 'the address does not follow the spread shown');
        await shared.close();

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
        // The mobile description carries the document's page link of page 3 as the address
        // "#page=6": it turns in place.
        await phone.click('.tv-btn-next');
        await waitForPages(phone, '3', 'mobile next button again');
        await phone.locator('.tv-page .tv-link[aria-label="Page 6"]').click();
        await waitForPages(phone, '6', 'mobile page link');
        check(phone.url().startsWith(base + 'files/mobile/index.html'), 'the mobile page link left the page: ' + phone.url());
        check(context.pages().length === 2, 'the mobile page link opened a window');

        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));

        // ---- opened straight from disk (file://), as a double click on index.html does: the
        // browser would refuse the viewer's requests, and say so on the console; the book opens
        // from what it can read without them.
        const fromDisk = await context.newPage();
        await fromDisk.goto('file://' + path.join(root, 'index.html') + '#page=2', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(fromDisk, '2-3', 'opened from disk at #page=2');
        await harness.waitForPaintedPages(fromDisk, 'pages 2 and 3 opened from disk', WAIT);
        await fromDisk.click('.tv-btn-next');
        await waitForPages(fromDisk, '4-5', 'next button from disk');
        await harness.waitForPaintedPages(fromDisk, 'pages 4 and 5 opened from disk', WAIT);
        await fromDisk.click('.tv-btn-toc');
        await fromDisk.locator('.tv-panel a.tv-item', { hasText: 'Chapter Four' }).waitFor({ timeout: WAIT });
        await fromDisk.keyboard.press('Escape');
        await fromDisk.click('.tv-btn-search');
        const diskSearch = fromDisk.locator('.tv-panel input[type=search]');
        await diskSearch.fill('walrus');
        await diskSearch.press('Enter');
        await fromDisk.locator('.tv-panel a.tv-item').first().waitFor({ timeout: WAIT });
        const mobileFromDisk = await context.newPage();
        await mobileFromDisk.setViewportSize({ width: 390, height: 780 });
        await mobileFromDisk.goto('file://' + path.join(root, 'files', 'mobile', 'index.html'), { waitUntil: 'load', timeout: WAIT });
        await waitForPages(mobileFromDisk, '1', 'mobile page opened from disk');
        await harness.waitForPaintedPages(mobileFromDisk, 'mobile page 1 opened from disk', WAIT);
        await mobileFromDisk.click('.tv-btn-next');
        await waitForPages(mobileFromDisk, '2', 'mobile next button from disk');
        await harness.waitForPaintedPages(mobileFromDisk, 'mobile page 2 opened from disk', WAIT);
        check(problems.length === 0, 'console messages from disk:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
