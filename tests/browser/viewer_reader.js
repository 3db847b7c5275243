// Opens a long published book in the system's Chromium, headless, served from loopback http, and
// reads it as a keyboard user and a long session would:
// - the first tab stop is the book; after First, Last, Play, Stop, Full screen, the panel
//   buttons and a page link the focus stays on a control of the viewer, never the bare document;
//   the thumbnail panel opens at the open page;
// - after fifty turns the page holds only the page pictures around the open spread (counted
//   among all live image objects after a garbage collection, so that pictures kept by scripts
//   count too);
// - on a phone-wide window (390 CSS px) the bar is one row of touch targets of at least 44 CSS px,
//   the rest in a menu whose controls are as large.
//
// usage: node viewer_reader.js <published book folder> <page count> <artifact folder>
// Page 2 carries a link to page 30.
'use strict';
const path = require('node:path');
const harness = require('./harness');
const { runScript, withBook } = harness;

const WAIT = 10000;      // the longest any single step may take
const OVERALL = 55000;   // the whole run
const TURNS = 50;
// The open spread and two on each side, two pages each.
const MOST_PICTURES = 10;
// The curls of a turn forwards and of one back, made ready ahead: copies of three pages each.
const MOST_COPIES = 6;
const TOUCH = 44;        // the smallest touch target, CSS px

const check = harness.check;

function waitForPages(page, label, count, what) {
    return harness.waitForPages(page, label, count, what, WAIT);
}

// What holds the focus: the classes (or the tag) of the focused element, "" for the bare document.
// Waits a moment for focus moves that follow a turn or a full-screen change.
async function focused(page, expected) {
    const read = () => page.evaluate(() => {
        const a = document.activeElement;
        return !a || a === document.body ? '' : (a.className || a.tagName.toLowerCase());
    });
    if (expected) {
        await page.waitForFunction((wanted) => {
            const a = document.activeElement;
            return !!a && a !== document.body && a.matches(wanted);
        }, expected, { timeout: WAIT }).catch(() => {});
    }
    return read();
}

async function expectFocus(page, selector, what) {
    const now = await focused(page, selector);
    const ok = await page.evaluate((wanted) => !!document.activeElement && document.activeElement.matches(wanted), selector);
    check(ok, what + ': the focus is on "' + now + '" instead of ' + selector);
}

// Every image object alive in the page after a garbage collection that shows a page picture, but
// for the copies in the curl layer (pictures), and those copies (copies).
async function livePagePictures(page) {
    const live = await harness.liveObjects(page, 'HTMLImageElement.prototype',
        'function (i) { return /res\\/pages\\//.test(i.getAttribute("src") || "") && !i.closest(".tv-curl"); }');
    const copies = await page.evaluate(() => Array.from(document.querySelectorAll('.tv-curl img'))
        .filter((i) => /res\/pages\//.test(i.getAttribute('src') || '')).length);
    return { pictures: live.count, copies };
}

// The size and place of every control shown inside the element `within`.
function controlBoxes(page, within) {
    return page.evaluate((selector) => Array.from(document.querySelectorAll(selector + ' button,' + selector + ' input,' + selector + ' select'))
        .filter((n) => n.getClientRects().length > 0)
        .map((n) => {
            const r = n.getBoundingClientRect();
            return { name: n.getAttribute('aria-label') || n.className, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
        }), within);
}

function checkTouchTargets(boxes, where) {
    check(boxes.length > 0, where + ' shows no controls');
    const small = boxes.filter((b) => b.width < TOUCH || b.height < TOUCH);
    check(small.length === 0, where + ': controls smaller than ' + TOUCH + ' px: ' +
        small.map((b) => b.name + ' ' + b.width.toFixed(0) + 'x' + b.height.toFixed(0)).join(', '));
}

function viewLabel(view, count) {
    if (view === 0) {
        return '1';
    }
    const left = view * 2;
    return left + 1 <= count ? left + '-' + (left + 1) : String(left);
}

async function main() {
    const root = harness.bookFolder(2);
    const count = Number(process.argv[3]);
    check(count > 40, 'the book needs more than forty pages');
    const artifacts = harness.artifactFolder(4);

    await withBook(root, WAIT, async (context, base, problems) => {
        const page = context.pages()[0] || await context.newPage();
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await page.goto(base + 'index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(page, '1', count, 'first page');

        // ---- focus
        await page.keyboard.press('Tab');
        await expectFocus(page, '.tv-stage', 'first tab stop');

        await page.focus('.tv-btn-lastpage');
        await page.keyboard.press('Enter');
        await waitForPages(page, viewLabel(Math.floor(count / 2), count), count, 'last page button');
        await expectFocus(page, '.tv-btn-previous', 'after Last');

        await page.focus('.tv-btn-firstpage');
        await page.keyboard.press('Enter');
        await waitForPages(page, '1', count, 'first page button');
        await expectFocus(page, '.tv-btn-next', 'after First');

        await page.focus('.tv-btn-play');
        await page.keyboard.press('Enter');
        await expectFocus(page, '.tv-btn-stop', 'after Play');
        await page.keyboard.press('Enter');
        await expectFocus(page, '.tv-btn-play', 'after Stop');

        await page.focus('.tv-btn-fullscreen');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !!document.fullscreenElement, null, { timeout: WAIT });
        await expectFocus(page, '.tv-btn-exitfullscreen', 'after Full screen');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: WAIT });
        await expectFocus(page, '.tv-btn-fullscreen', 'after Leave full screen');

        // A page link turns the book away from itself: the focus goes to the book.
        await page.focus('.tv-btn-next');
        await page.keyboard.press('Enter');
        await waitForPages(page, '2-3', count, 'next button');
        await page.focus('.tv-page .tv-link');
        await page.keyboard.press('Enter');
        await waitForPages(page, '30-31', count, 'page link');
        await expectFocus(page, '.tv-stage', 'after a page link');

        // The panel buttons: the focus goes into the panel and back to the button. The
        // thumbnails open at the open page, in sight.
        for (const name of ['thumbnail', 'search']) {
            await page.focus('.tv-btn-' + name);
            await page.keyboard.press('Enter');
            await page.locator('.tv-panel:not([hidden])').waitFor({ timeout: WAIT });
            await expectFocus(page, '.tv-panel *', 'after opening the ' + name + ' panel');
            if (name === 'thumbnail') {
                await expectFocus(page, '.tv-thumb[aria-current][aria-label="Page 30"]', 'the thumbnail panel');
                const inSight = await page.evaluate(() => {
                    const body = document.querySelector('.tv-panel-body').getBoundingClientRect();
                    const thumb = document.activeElement.getBoundingClientRect();
                    return thumb.top >= body.top && thumb.bottom <= body.bottom;
                });
                check(inSight, 'the thumbnail of the open page is out of sight');
                await page.screenshot({ path: path.join(artifacts, 'viewer_thumbnails.png'), timeout: WAIT });
            }
            await page.keyboard.press('Escape');
            await expectFocus(page, '.tv-btn-' + name, 'after closing the ' + name + ' panel');
        }

        // ---- memory: fifty turns, forward to the end and back again
        await page.focus('.tv-stage');
        let view = 15;
        const last = Math.floor(count / 2);
        let forward = true;
        for (let turn = 0; turn < TURNS; turn++) {
            if (view === last || view === 0) {
                forward = view === 0;
            }
            await page.keyboard.press(forward ? 'ArrowRight' : 'ArrowLeft');
            view += forward ? 1 : -1;
            await waitForPages(page, viewLabel(view, count), count, 'turn ' + (turn + 1));
        }
        // Counted once the viewer is done with what it does when the browser is idle (building the
        // pages around, making the curls of the next turns ready), which lets go of what it replaces.
        await page.waitForFunction(() => !window.tovexViewer.pendingBuild && !window.tovexViewer.pendingStage, null, { timeout: WAIT });
        const { pictures, copies } = await livePagePictures(page);
        console.log('live page pictures after ' + TURNS + ' turns: ' + pictures + ', and ' + copies + ' copies in the curls');
        check(pictures <= MOST_PICTURES, pictures + ' page pictures live after ' + TURNS + ' turns, more than ' + MOST_PICTURES);
        check(copies <= MOST_COPIES, copies + ' copies of page pictures in the curls after ' + TURNS + ' turns, more than ' + MOST_COPIES);

        // ---- the phone-wide bar
        const phone = await context.newPage();
        await phone.setViewportSize({ width: 390, height: 780 });
        await phone.goto(base + 'files/mobile/index.html', { waitUntil: 'load', timeout: WAIT });
        await waitForPages(phone, '1', count, 'mobile first page');
        const bar = await controlBoxes(phone, '.tv-bar');
        checkTouchTargets(bar, 'the phone bar');
        const rowTop = Math.min.apply(null, bar.map((b) => b.top));
        const rowBottom = Math.max.apply(null, bar.map((b) => b.bottom));
        check(rowBottom - rowTop < 2 * TOUCH, 'the phone bar takes more than one row: its controls span ' + (rowBottom - rowTop).toFixed(0) + ' px');
        await phone.screenshot({ path: path.join(artifacts, 'viewer_mobile_bar.png'), timeout: WAIT });
        await phone.click('.tv-btn-more');
        await expectFocus(phone, '.tv-menu *', 'after opening the menu');
        const menu = await controlBoxes(phone, '.tv-menu');
        checkTouchTargets(menu, 'the phone menu');
        await phone.screenshot({ path: path.join(artifacts, 'viewer_mobile_menu.png'), timeout: WAIT });
        // A command of the menu closes it and leaves the focus on the menu button.
        await phone.click('.tv-menu .tv-btn-lastpage');
        await waitForPages(phone, String(count), count, 'last page from the menu');
        check(await phone.locator('.tv-menu').isHidden(), 'the menu stays open after its command');
        await expectFocus(phone, '.tv-btn-more', 'after a command of the menu');
        await phone.keyboard.press('Enter');
        await expectFocus(phone, '.tv-menu *', 'after opening the menu from the keyboard');
        await phone.keyboard.press('Escape');
        await expectFocus(phone, '.tv-btn-more', 'after closing the menu with Escape');

        check(problems.length === 0, 'console messages:\n  ' + problems.join('\n  '));
    });
}

runScript(main, OVERALL);
