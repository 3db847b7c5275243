// Opens a published book whose third page carries word positions in the system's Chromium,
// headless, served from loopback http, and checks the page's text against its picture: a search
// marks its hits over the words the picture shows, the text layer's words cover their words so that
// selecting one gives that word, and the accessibility tree holds the page's words.
// The pictures and the pages' texts (search.txt, words.json) come slowly, as over a slow link: the
// texts are asked for only once the first page's picture has come, and work as well arriving late.
// A picture of the marked spread goes to the artifact folder.
//
// usage: node viewer_words.js <published book folder> <artifact folder> <words as JSON>
// The words are [text, left, top, width, height] in pixels of page 3's picture (which is as large as
// the book's page and fills it); the picture shows each word as a grey block over its box.
'use strict';
const path = require('node:path');
const harness = require('./harness');
const { runScript, withBook } = harness;

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 50000;   // the whole run
const CLOSE = 1.5;       // screen pixels a box may lie from where it belongs
const SLOW = 400;        // ms each picture and each of the pages' texts is held back

const check = harness.check;

function near(a, b) {
    return Math.abs(a - b) <= CLOSE;
}

function describe(r) {
    return '[' + [r.left, r.top, r.width, r.height].map((v) => v.toFixed(1)).join(', ') + ']';
}

// Where a word's box of the page picture is on the screen.
function onScreen(picture, word, pageSize) {
    const sx = picture.width / pageSize.width;
    const sy = picture.height / pageSize.height;
    return { left: picture.left + word[1] * sx, top: picture.top + word[2] * sy, width: word[3] * sx, height: word[4] * sy };
}

async function main() {
    const root = harness.bookFolder(2);
    const words = JSON.parse(process.argv[4] || '[]');
    check(words.length > 0, 'no words given');
    const artifacts = harness.artifactFolder(3);

    await withBook(root, WAIT, async (context, base, problems) => {
        const page = context.pages()[0] || await context.newPage();
        const asked = {};
        const arrived = {};
        page.on('request', (r) => {
            const name = /\/(words\.json|search\.txt)$/.exec(r.url());
            if (name && !asked[name[1]]) {
                asked[name[1]] = Date.now();
            }
        });
        page.on('requestfinished', (r) => { arrived[r.url()] = Date.now(); });
        await page.route(/\.(png|jpe?g)$|\/words\.json$|\/search\.txt$/, async (route) => {
            await new Promise((resolve) => setTimeout(resolve, SLOW));
            await route.continue();
        });
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await harness.waitForPages(page, '1', 3, 'first page', WAIT);
        // Page 1's text comes without the reader doing anything, after its picture.
        await page.locator('.tv-right .tv-text').waitFor({ state: 'attached', timeout: WAIT });
        const picture = await page.$eval('.tv-right img.tv-img', (img) => img.src);
        check(arrived[picture], 'page 1\'s picture ' + picture + ' was not loaded');
        ['words.json', 'search.txt'].forEach((name) => {
            check(asked[name] >= arrived[picture], name + ' was asked for ' + (arrived[picture] - asked[name]) +
                ' ms before page 1\'s picture had come');
        });

        // The search lists the page; its hit turns there, and the page marks every place of the word.
        await page.click('.tv-btn-search');
        const input = page.locator('.tv-panel input[type=search]');
        await input.fill('walrus');
        await input.press('Enter');
        const results = page.locator('.tv-panel a.tv-item');
        await results.first().waitFor({ timeout: WAIT });
        check(await results.count() === 1, 'search: ' + await results.count() + ' results instead of one');
        await results.first().click();
        await harness.waitForPages(page, '2-3', 3, 'search hit', WAIT);
        await page.keyboard.press('Escape');
        // The pictures shown, and the words back over them (after a turn, once the browser has time).
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tv-slot img')).every((i) => i.complete) &&
            !document.querySelector('.tv-turning'), null, { timeout: WAIT });

        const found = await page.evaluate(() => {
            const picture = document.querySelector('.tv-right img.tv-img').getBoundingClientRect();
            const rect = (n) => { const r = n.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; };
            return {
                picture: rect(document.querySelector('.tv-right img.tv-img')),
                natural: { width: document.querySelector('.tv-right img.tv-img').naturalWidth, height: document.querySelector('.tv-right img.tv-img').naturalHeight },
                hits: Array.from(document.querySelectorAll('.tv-right .tv-hit')).map(rect),
                otherHits: document.querySelectorAll('.tv-left .tv-hit').length,
                otherLayer: Array.from(document.querySelectorAll('.tv-left .tv-text')).map((n) => n.className + ': ' + n.textContent),
                spans: Array.from(document.querySelectorAll('.tv-right .tv-word')).map((n) => Object.assign(rect(n), { text: n.textContent })),
                shown: picture.width > 0
            };
        });
        check(found.shown, 'page 3 shows no picture');
        const pageSize = found.natural;
        const box = (text) => onScreen(found.picture, words.find((w) => w[0] === text), pageSize);

        // "walrus" whole, and the first six letters of "walruses": both over their blocks.
        check(found.hits.length === 2, 'page 3 marks ' + found.hits.length + ' hits instead of 2');
        check(found.otherHits === 0, 'page 2, which has no word positions, marks hits');
        check(found.otherLayer.length === 1 && found.otherLayer[0] === 'tv-text: two',
            'page 2, which has no word positions, lost its text layer: ' + JSON.stringify(found.otherLayer));
        const whole = box('walrus');
        const hit = found.hits[0];
        check(near(hit.left, whole.left) && near(hit.top, whole.top) && near(hit.width, whole.width) && near(hit.height, whole.height),
            'the hit ' + describe(hit) + ' does not lie over "walrus" ' + describe(whole));
        const longer = box('walruses');
        const part = found.hits[1];
        check(near(part.left, longer.left) && near(part.top, longer.top) && near(part.height, longer.height),
            'the hit ' + describe(part) + ' does not start over "walruses" ' + describe(longer));
        check(part.width > longer.width * 0.6 && part.width < longer.width * 0.9,
            'the hit ' + describe(part) + ' does not cover six of the eight letters of "walruses" ' + describe(longer));

        // Each word of the text layer covers its word on the picture.
        check(found.spans.length === words.length, found.spans.length + ' words in the text layer instead of ' + words.length);
        found.spans.forEach((span, i) => {
            const want = box(words[i][0]);
            check(span.text.trim() === words[i][0], 'word ' + i + ' of the text layer is "' + span.text + '"');
            // The blank after a word lies beyond its box: the left, top and height match, and the
            // word itself ends at the box's right edge.
            check(near(span.left, want.left) && near(span.top, want.top) && near(span.height, want.height) &&
                span.width >= want.width - CLOSE && span.width < want.width * 1.25,
            'the text layer\'s "' + words[i][0] + '" ' + describe(span) + ' does not cover its word ' + describe(want));
        });
        await page.screenshot({ path: path.join(artifacts, 'viewer_search_hits.png'), timeout: WAIT });

        // A reader drags across a word on the page and gets that word.
        const tusks = box('tusks');
        const middle = tusks.top + tusks.height / 2;
        await page.mouse.move(tusks.left + 1, middle);
        await page.mouse.down();
        await page.mouse.move(tusks.left + tusks.width - 1, middle, { steps: 4 });
        await page.mouse.up();
        const selected = await page.evaluate(() => String(window.getSelection()).trim());
        check(selected === 'tusks', 'selecting "tusks" on the page gave "' + selected + '"');
        await harness.waitForPages(page, '2-3', 3, 'selecting a word');

        // Screen readers read the page's words.
        const cdp = await page.context().newCDPSession(page);
        const tree = await cdp.send('Accessibility.getFullAXTree');
        await cdp.detach();
        const texts = tree.nodes.filter((n) => !n.ignored && n.role && n.role.value === 'StaticText')
            .map((n) => ((n.name && n.name.value) || '').trim());
        words.forEach((w) => check(texts.indexOf(w[0]) >= 0, '"' + w[0] + '" is not in the accessibility tree: ' + JSON.stringify(texts)));

        check(problems.length === 0, 'the page reported problems:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
