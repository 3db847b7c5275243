// Reads a long published book whose pages carry their words (a text layer of one element a word)
// in the system's Chromium, headless, served from loopback http, turning fifty times with the page
// curl, and checks that the viewer stays as light as it was after the first spread: the elements
// in the document and every DOM node alive in the page (DevTools Protocol Performance.getMetrics,
// counted after a forced garbage collection, so that nodes kept only by scripts, listeners or
// caches count too) within 1.5 times their number then, and no page's node alive beyond the pages
// the viewer keeps around the open one.
//
// usage: node viewer_long_read.js <published book folder> <page count>
// Every page carries about as many words as any other. The turns run forward to the book's end and
// back again, as often as fifty turns take, so that a book a few times as long as the viewer's window
// of live pages will do.
'use strict';
const harness = require('./harness');
const { check, runScript, withBook } = harness;

// Generous limits: the machine running the tests may be busy with others.
const WAIT = 90000;      // the longest any single step may take
const OVERALL = 600000;  // the whole run
const TURNS = 50;
const GROWTH = 1.5;
// The spread opened first, far enough in that the viewer keeps as many pages around it as later;
// the turns go no further than as far from the end.
const START = 6;
const MARGIN = 10;

// The elements in the document, the DOM nodes alive and the page nodes alive, after a collection.
async function weigh(page) {
    const live = await harness.liveObjects(page, 'HTMLDivElement.prototype', 'function (d) { return d.classList.contains("tv-page"); }');
    return {
        elements: await page.evaluate(() => document.getElementsByTagName('*').length),
        nodes: live.metrics.find((m) => m.name === 'Nodes').value,
        pages: live.count,
        kept: await page.evaluate(() => window.tovexViewer.pageNodes.size)
    };
}

// Waits until the open spread shows its words and pictures and the pages around it are built
// (the viewer builds them one at a time when the browser is idle), with their pictures.
async function settled(page) {
    await page.waitForFunction(() => {
        const viewer = window.tovexViewer;
        const pictures = Array.from(viewer.pageNodes.values()).map((node) => Array.from(node.querySelectorAll('img')));
        return document.querySelectorAll('.tv-slot .tv-word').length > 0 && !viewer.pendingBuild &&
            [].concat.apply(Array.from(document.querySelectorAll('.tv-slot img')), pictures).every((i) => i.complete);
    }, null, { timeout: WAIT });
}

async function main() {
    const root = harness.bookFolder(2);
    const count = Number(process.argv[3]);
    check(count >= START + MARGIN + 8, 'the book is too short for turns to and fro: ' + count + ' pages');
    await withBook(root, WAIT, async (context, base, problems) => {
        const page = await context.newPage();
        await page.goto(base + 'index.html#page=' + START, { waitUntil: 'load', timeout: WAIT });
        await harness.waitForPages(page, START + '-' + (START + 1), count, 'opening the book', WAIT);
        await settled(page);
        const first = await weigh(page);
        check(first.elements > 200, 'the pages show no word layers: ' + first.elements + ' elements in the document');
        // Quick turns, each one a curl.
        await page.evaluate(() => { window.tovexViewer.book.turnSpeed = 0.8; });
        await page.focus('.tv-stage');
        // The turns seen curling, looked at in every animation frame.
        await page.evaluate(() => {
            window.curledTurns = 0;
            let seen = null;
            const look = () => {
                const turn = window.tovexViewer.turn;
                if (turn && turn.curl && turn !== seen) {
                    seen = turn;
                    window.curledTurns++;
                }
                requestAnimationFrame(look);
            };
            requestAnimationFrame(look);
        });
        let left = START;
        let step = 2;
        for (let turn = 1; turn <= TURNS; turn++) {
            if (left + step > count - MARGIN || left + step < START) {
                step = -step;
            }
            left += step;
            await page.keyboard.press(step > 0 ? 'ArrowRight' : 'ArrowLeft');
            await harness.waitForPages(page, left + '-' + (left + 1), count, 'turn ' + turn, WAIT);
            await page.waitForFunction(() => !window.tovexViewer.turn, null, { timeout: WAIT });
        }
        const curls = await page.evaluate(() => window.curledTurns);
        check(curls === TURNS, 'only ' + curls + ' of ' + TURNS + ' turns curled');
        await settled(page);
        const last = await weigh(page);
        console.log('after the first spread: ' + JSON.stringify(first) + '; after ' + TURNS + ' turns: ' + JSON.stringify(last));
        check(last.elements <= GROWTH * first.elements, 'the document grew from ' + first.elements + ' to ' + last.elements +
            ' elements over ' + TURNS + ' turns');
        check(last.nodes <= GROWTH * first.nodes, 'the DOM nodes alive grew from ' + first.nodes + ' to ' + last.nodes +
            ' over ' + TURNS + ' turns');
        check(last.pages <= last.kept, last.pages + ' page nodes are alive where the viewer keeps ' + last.kept);
        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
