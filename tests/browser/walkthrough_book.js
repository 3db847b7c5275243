// Opens the book the walkthrough published in the system's Chromium, headless, served from
// loopback http, and reads it as its reader would: the title and background colour chosen in the
// settings show; the text drawn on page 1 shows and its hot spot turns to page 5; the table of
// contents holds the document's outline and the entry added in the settings and finds its page;
// the document's page links turn to their pages, also the one of a page imported as a range after a
// quick import; the background music plays and stops from its
// button; the mobile version (which carries the document's links, not the elements drawn on the
// pages) opens and follows the same link. The console must stay quiet. Pictures go to the artifact
// folder.
//
// usage: node walkthrough_book.js <published book folder> <artifact folder> <title> <toc title>
//        <toc page> <background colour #rrggbb> <text of page 1> [<bookmark title> <bookmark page>]
// The book has twelve pages; page 1 carries the text and a hot spot linked to page 5 that the
// walkthrough drew, page 2 the document's link to page 11, page 12 (imported as the range 11-12)
// its link back to page 3; the outline names page 1 "The Quay" and
// page 11 "The Lighthouse". A bookmark, when given, opens the page it was entered for.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness');
const { runScript, withBook } = harness;

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 80000;   // the whole run
const COUNT = 12;

const check = harness.check;

function waitForPages(page, label, what) {
    return harness.waitForPages(page, label, COUNT, what, WAIT);
}

// The label of the spread that shows page p (1-based) on a wide window: "1", "2-3", ...
function spreadLabel(p) {
    return harness.spreadLabel(p, COUNT);
}

function rgbOf(hex) {
    const n = parseInt(hex.replace('#', ''), 16);
    return 'rgb(' + ((n >> 16) & 255) + ', ' + ((n >> 8) & 255) + ', ' + (n & 255) + ')';
}

// The class of the element painted topmost at the middle of the first element matching selector,
// whether or not it takes the mouse.
async function topmostClass(page, selector) {
    const box = await page.locator(selector).first().boundingBox();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.getDocument', { depth: 0 });
    const hit = await cdp.send('DOM.getNodeForLocation', {
        x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2), ignorePointerEventsNone: true
    });
    const { node } = await cdp.send('DOM.describeNode', { backendNodeId: hit.backendNodeId });
    await cdp.detach();
    const attributes = node.attributes || [];
    const at = attributes.indexOf('class');
    return at >= 0 ? attributes[at + 1] : node.nodeName.toLowerCase();
}

// No page is turning and every open page has its picture painted (harness.waitForPaintedPages);
// `what` names the step in the error.
async function picturesLoaded(page, what) {
    await page.waitForFunction(() => !(window.tovexViewer && window.tovexViewer.components.turning.turn), null,
        { timeout: WAIT });
    await harness.waitForPaintedPages(page, what, WAIT);
}

async function main() {
    const [root, artifacts, title, tocTitle, tocPageText, background, welcome, bookmarkTitle, bookmarkPageText] = process.argv.slice(2);
    const tocPage = Number(tocPageText);
    check(fs.existsSync(path.join(root || '', 'index.html')), 'no published book at ' + root);
    fs.mkdirSync(artifacts, { recursive: true });

    await withBook(path.resolve(root), WAIT, async (context, base, problems) => {
        // ---- the desktop page
        const page = context.pages()[0] || await context.newPage();
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(page, '1', 'first page');
        await picturesLoaded(page, 'first page');

        // The title and the background colour of the settings.
        const shownTitle = await page.locator('.tv-title').first().textContent({ timeout: WAIT });
        check(shownTitle === title, 'the title reads "' + shownTitle + '" instead of "' + title + '"');
        check(await page.locator('.tv-title').first().isVisible(), 'the title is not shown');
        check(await topmostClass(page, '.tv-title') === 'tv-title', 'the title is covered by "' + await topmostClass(page, '.tv-title') + '"');
        const colours = await page.evaluate(() => {
            const backdrop = document.querySelector('.tv-backdrop');
            const styles = [backdrop, backdrop && backdrop.parentElement].filter(Boolean).map((n) => getComputedStyle(n));
            return styles.map((s) => s.backgroundColor + ' ' + s.backgroundImage).join(' | ');
        });
        check(colours.indexOf(rgbOf(background)) >= 0, 'the background is not ' + background + ': ' + colours);
        // The text drawn on page 1, and its hot spot to page 5.
        const text = await page.locator('.tv-right .tv-txt').first().textContent({ timeout: WAIT });
        check(text === welcome, 'page 1 shows the text "' + text + '" instead of "' + welcome + '"');
        await page.screenshot({ path: path.join(artifacts, '18_browser_first_page.png'), timeout: WAIT });
        await page.locator('.tv-right .tv-area.tv-link[aria-label="Page 5"]').click();
        await waitForPages(page, '4-5', 'the hot spot of page 1');
        await page.click('.tv-btn-firstpage');
        await waitForPages(page, '1', 'first page button');

        // The table of contents: the document's outline and the entry added in the settings.
        await page.click('.tv-btn-toc');
        const items = page.locator('.tv-panel a.tv-item');
        await items.first().waitFor({ timeout: WAIT });
        const titles = await items.allTextContents();
        ['The Quay', 'The Lighthouse', tocTitle].forEach((t) => {
            check(titles.some((shown) => shown.trim().startsWith(t)), 'the table of contents lacks "' + t + '": ' + JSON.stringify(titles));
        });
        await page.screenshot({ path: path.join(artifacts, '19_browser_contents.png'), timeout: WAIT });
        await items.filter({ hasText: tocTitle }).first().click();
        await waitForPages(page, spreadLabel(tocPage), 'the table of contents entry "' + tocTitle + '"');
        await page.keyboard.press('Escape');
        await page.locator('.tv-panel').waitFor({ state: 'hidden', timeout: WAIT });

        // The document's page link on page 2 turns to page 11.
        await page.click('.tv-btn-firstpage');
        await waitForPages(page, '1', 'first page button');
        await page.click('.tv-btn-next');
        await waitForPages(page, '2-3', 'next button');
        await picturesLoaded(page, 'pages 2 and 3');
        await page.locator('.tv-left .tv-doclink').first().click();
        await waitForPages(page, spreadLabel(11), 'the document link of page 2');
        await page.click('.tv-btn-next');
        await waitForPages(page, spreadLabel(12), 'next button after page 11');
        await picturesLoaded(page, 'page 12');
        await page.locator('.tv-left .tv-doclink').first().click();
        await waitForPages(page, spreadLabel(3), 'the document link of page 12');

        // The background music: playing once the reader has touched the page, stopped and
        // started again by its button.
        const music = page.locator('.tv-btn-music');
        await music.waitFor({ timeout: WAIT });
        const playing = (on, what) => page.waitForFunction((wanted) => {
            const button = document.querySelector('.tv-btn-music');
            return button && button.getAttribute('aria-pressed') === wanted;
        }, on ? 'true' : 'false', { timeout: WAIT }).catch(() => { throw new Error(what); });
        await playing(true, 'the background music does not play after the reader touched the page');
        await music.click();
        await playing(false, 'the music button does not stop the music');
        await music.click();
        await playing(true, 'the music button does not start the music again');
        await picturesLoaded(page, 'pages 2 and 3 reached by the link of page 12');
        await page.waitForTimeout(600);
        await page.screenshot({ path: path.join(artifacts, '20_browser_link_and_music.png'), timeout: WAIT });

        // The bookmark entered for a page opens that page.
        if (bookmarkTitle) {
            const bookmarkPage = Number(bookmarkPageText);
            await page.click('.tv-btn-firstpage');
            await waitForPages(page, '1', 'first page button');
            await page.click('.tv-btn-bookmarks');
            const marks = page.locator('.tv-panel a.tv-item');
            await marks.first().waitFor({ timeout: WAIT });
            const shownMarks = await marks.allTextContents();
            check(shownMarks.some((shown) => shown.trim().startsWith(bookmarkTitle)),
                'the bookmarks lack "' + bookmarkTitle + '": ' + JSON.stringify(shownMarks));
            await marks.filter({ hasText: bookmarkTitle }).first().click();
            await waitForPages(page, spreadLabel(bookmarkPage), 'the bookmark "' + bookmarkTitle + '"');
            await page.keyboard.press('Escape');
            await page.locator('.tv-panel').waitFor({ state: 'hidden', timeout: WAIT });
            await picturesLoaded(page, 'the bookmarked pages');
            await page.screenshot({ path: path.join(artifacts, '20b_browser_bookmark.png'), timeout: WAIT });
        }

        // ---- the mobile version on a phone-sized window
        const phone = await context.newPage();
        await phone.setViewportSize({ width: 390, height: 780 });
        await phone.goto(base + 'files/mobile/index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(phone, '1', 'mobile first page');
        await picturesLoaded(phone, 'mobile first page');
        await phone.screenshot({ path: path.join(artifacts, '21_browser_mobile_first_page.png'), timeout: WAIT });
        await phone.click('.tv-btn-next');
        await waitForPages(phone, '2', 'mobile next button');
        await picturesLoaded(phone, 'mobile page 2');
        await phone.screenshot({ path: path.join(artifacts, '22_browser_mobile.png'), timeout: WAIT });
        await phone.locator('.tv-page .tv-link[aria-label="Page 11"]').first().click();
        await waitForPages(phone, '11', 'the mobile document link of page 2');

        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
