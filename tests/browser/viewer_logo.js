// Opens four published books in the system's Chromium, headless, served from loopback http, whose
// logos stand at the template's positions 0 to 3 (left top, right top, left bottom, right bottom),
// and checks that each viewer paints its logo in that corner: at the near end of the title line above
// the book, or of the line between the book and the bar, never over the book. A picture of each goes
// into the artifacts folder.
//
// usage: node viewer_logo.js <book at 0> <book at 1> <book at 2> <book at 3> [artifacts folder]
'use strict';
const path = require('node:path');
const harness = require('./harness');
const { check, runScript, withBook } = harness;

const WAIT = 15000;     // the longest any single step may take
const OVERALL = 120000; // the whole run
const EDGE = 24;        // the logo stands at most this far from the viewer's edges (the line's padding)
const CORNERS = [
    { name: 'left_top', bottom: false, right: false },
    { name: 'right_top', bottom: false, right: true },
    { name: 'left_bottom', bottom: true, right: false },
    { name: 'right_bottom', bottom: true, right: true }
];

// The share of the logo's painted pixels that show its own red, read from a screenshot of its box.
async function redShare(page, box) {
    const picture = await harness.decodePng(page, await page.screenshot({ clip: box }));
    let red = 0;
    for (let i = 0; i < picture.data.length; i += 4) {
        if (picture.data[i] > 180 && picture.data[i + 1] < 80 && picture.data[i + 2] < 80) {
            red++;
        }
    }
    return red / (picture.data.length / 4);
}

async function main() {
    const books = [2, 3, 4, 5].map((i) => harness.bookFolder(i));
    const artifacts = harness.artifactFolder(6);
    const routes = { '/1/': books[1], '/2/': books[2], '/3/': books[3] };
    await withBook(books[0], WAIT, async (context, base, problems) => {
        const page = await context.newPage();
        await page.setViewportSize({ width: 1280, height: 800 });
        for (let position = 0; position < CORNERS.length; position++) {
            const corner = CORNERS[position];
            const what = 'the logo at ' + corner.name.replace('_', ' ');
            await page.goto(base + (position ? position + '/' : '') + 'index.html', { waitUntil: 'load', timeout: WAIT });
            await harness.waitForPages(page, '1', 2, what, WAIT);
            await page.waitForFunction(() => {
                const logo = document.querySelector('img.tv-logo');
                return !!logo && logo.complete && logo.naturalWidth > 0;
            }, null, { timeout: WAIT });
            const boxes = await page.evaluate(() => {
                const box = (selector) => {
                    const r = document.querySelector(selector).getBoundingClientRect();
                    return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
                };
                return { root: box('.tv-root'), logo: box('img.tv-logo'), stage: box('.tv-stage'), bar: box('.tv-bar') };
            });
            const { root, logo, stage, bar } = boxes;
            const seen = what + ' stands at ' + JSON.stringify(boxes);
            check(logo.width === 120 && logo.height === 60, seen + ': not at its own size');
            check(corner.right ? root.right - logo.right <= EDGE : logo.x - root.x <= EDGE, seen + ': not at its side');
            if (corner.bottom) {
                check(logo.y >= stage.bottom && logo.bottom <= bar.y && bar.y - logo.bottom <= EDGE, seen + ': not between the book and the bar');
            } else {
                check(logo.y - root.y <= EDGE && logo.bottom <= stage.y, seen + ': not above the book');
            }
            const share = await redShare(page, { x: logo.x, y: logo.y, width: logo.width, height: logo.height });
            check(share > 0.9, what + ' is not painted (red share ' + share.toFixed(3) + ')');
            await page.screenshot({ path: path.join(artifacts, 'viewer_logo_' + corner.name + '.png') });
        }
        check(problems.length === 0, 'problems: ' + problems.join('; '));
    }, routes);
}

runScript(main, OVERALL);
