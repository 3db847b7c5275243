// Opens a published book in the system's Chromium, headless, served from loopback http, and reads
// the document links its first page shows by the names readers are told: they must be the ones
// given, and the console must stay quiet (a links file the viewer cannot read warns there).
//
// usage: node viewer_links.js <published book folder> <page count> <link names as JSON>
'use strict';
const harness = require('./harness');
const { check, runScript, withBook } = harness;

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 30000;   // the whole run

async function main() {
    const root = harness.bookFolder(2);
    const count = Number(process.argv[3]);
    const expected = JSON.parse(process.argv[4] || '[]');
    check(expected.length > 0, 'no link names given');

    await withBook(root, WAIT, async (context, base, problems) => {
        const page = context.pages()[0] || await context.newPage();
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await harness.waitForPages(page, '1', count, 'first page', WAIT);
        const names = await page.$$eval('.tv-slot .tv-page .tv-doclink[role=link]',
            (nodes) => nodes.map((n) => n.getAttribute('aria-label')));
        check(JSON.stringify(names.slice().sort()) === JSON.stringify(expected.slice().sort()),
            'the first page shows the links ' + JSON.stringify(names) + ' instead of ' + JSON.stringify(expected));
        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
