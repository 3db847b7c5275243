// Opens a book the walkthrough published in the system's Chromium, headless, served from loopback
// http, and checks what publishing takes from the preview build: the title bar reads the title of
// the settings, the navigation bar carries the buttons the settings left on and none they turned
// off, and the search finds a word of one page and turns to it. The console must stay quiet. A
// picture of the search goes to the artifact folder.
//
// usage: node walkthrough_bar.js <published book folder> <artifact folder> <picture name> <title>
//        <word> <page of the word> <buttons shown, comma-separated> <buttons left out, comma-separated>
// The book has twelve pages; an empty title is not checked.
'use strict';
const path = require('node:path');
const harness = require('./harness');
const { check, runScript, withBook } = harness;

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 40000;   // the whole run
const COUNT = 12;

function names(list) {
    return list ? list.split(',').filter(Boolean) : [];
}

async function main() {
    const root = harness.bookFolder(2);
    const artifacts = harness.artifactFolder(3);
    const [picture, title, word, wordPageText, shownList, offList] = process.argv.slice(4);
    const wordPage = Number(wordPageText);

    await withBook(root, WAIT, async (context, base, problems) => {
        const page = context.pages()[0] || await context.newPage();
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await harness.waitForPages(page, '1', COUNT, 'first page', WAIT);

        if (title) {
            const shownTitle = await page.locator('.tv-title').first().textContent({ timeout: WAIT });
            check(shownTitle === title, 'the title reads "' + shownTitle + '" instead of "' + title + '"');
        }

        // The buttons as the navigation-bar file of the settings asks for them (a narrow bar may
        // move some into its menu; wanted they are all the same).
        const wanted = await page.evaluate(() => {
            const result = {};
            document.querySelectorAll('.tv-bar .tv-btn').forEach((b) => {
                const name = Array.from(b.classList).find((c) => c.startsWith('tv-btn-') && c !== 'tv-btn-more');
                if (name) {
                    result[name.slice('tv-btn-'.length)] = b.dataset.wanted === '1';
                }
            });
            return result;
        });
        names(shownList).forEach((name) => {
            check(wanted[name] === true, 'the bar lacks the button "' + name + '": ' + JSON.stringify(wanted));
        });
        names(offList).forEach((name) => {
            check(!wanted[name], 'the bar shows the button "' + name + '" the settings turned off: ' + JSON.stringify(wanted));
        });

        // The search box finds the word on its page and turns there.
        const box = page.locator('.tv-searchbox input');
        await box.fill(word, { timeout: WAIT });
        await box.press('Enter');
        const hits = page.locator('.tv-panel a.tv-item');
        await hits.first().waitFor({ timeout: WAIT }).catch(() => {
            throw new Error('the search for "' + word + '" finds nothing');
        });
        const pages = await page.locator('.tv-panel a.tv-item .tv-item-page').allTextContents();
        check(pages.length === 1 && Number(pages[0]) === wordPage,
            'the search for "' + word + '" finds pages ' + JSON.stringify(pages) + ' instead of page ' + wordPage);
        await page.screenshot({ path: path.join(artifacts, picture + '.png'), timeout: WAIT });
        await hits.first().click();
        await harness.waitForPages(page, harness.spreadLabel(wordPage, COUNT), COUNT, 'the search hit for "' + word + '"', WAIT);

        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
