// The reference book of the browser benchmarks: the page-flip library (npm "page-flip") over a
// book's page pictures, in either of its documented set-ups (canvas: loadFromImages; HTML: one
// element a page holding its picture, loadFromHTML), its pages drawn exactly as large as our viewer
// draws its own in the same window, so that both sides move and check the same pixels.
'use strict';

// The two set-ups, by the name the benchmarks print.
const MODES = { 'page-flip canvas': 'canvas', 'page-flip HTML': 'html' };

// The size in CSS pixels of a page of the book at address (our viewer's index.html) in page, a
// browser page of the window size the benchmark uses: {width, height}.
async function ourPageSize(page, address, timeout) {
    await page.goto(address, { waitUntil: 'load', timeout });
    await page.waitForFunction(() => {
        const node = document.querySelector('.tv-slot .tv-page');
        return !!node && node.getBoundingClientRect().width > 0;
    }, null, { timeout });
    return page.evaluate(() => {
        const r = document.querySelector('.tv-slot .tv-page').getBoundingClientRect();
        return { width: r.width, height: r.height };
    });
}

// The page-flip page over pictures (addresses), its pages size.width x size.height CSS pixels
// (page-flip's fixed size), turning in duration ms; window.flip is the book, window.flipState
// follows its state.
function pageFlipHtml(mode, pictures, size, duration) {
    const pages = mode === 'html' ? pictures.map((address) => '<div class="page"><img src="' + address +
        '" alt="" style="display:block;width:100%;height:100%"></div>').join('') : '';
    const load = mode === 'html' ? 'window.flip.loadFromHTML(document.querySelectorAll("#book .page"));'
        : 'window.flip.loadFromImages(' + JSON.stringify(pictures) + ');';
    // The library is asked for first: after the pages' pictures it would wait for them.
    return '<!DOCTYPE html><html><head><meta charset="utf-8"><title>page-flip</title>' +
        '<script src="/pageflip-lib/page-flip.browser.js"></script>' +
        '<style>html,body{margin:0;height:100%;background:#303030}#book{width:100%;height:100%}</style></head><body>' +
        '<div id="book">' + pages + '</div><script>' +
        'window.flip = new St.PageFlip(document.getElementById("book"), { width: ' + size.width.toFixed(2) + ', height: ' +
        size.height.toFixed(2) + ', size: "fixed", showCover: true, flippingTime: ' + duration + ' });' +
        'window.flipState = "read"; window.flip.on("changeState", function (e) { window.flipState = e.data; });' +
        load + '</script></body></html>';
}

module.exports = { MODES, ourPageSize, pageFlipHtml };
