// Spreads, sides, fitting, zoom steps, keys, the page address and link targets.
import test from 'node:test';
import assert from 'node:assert/strict';
import { B } from './helpers.mjs';

test('spreads', () => {
    const cases = [
        [0, true, []],
        [1, true, [[0]]],
        [2, true, [[0], [1]]],
        [5, true, [[0], [1, 2], [3, 4]]],
        [6, true, [[0], [1, 2], [3, 4], [5]]],
        [3, false, [[0], [1], [2]]]
    ];
    for (const [n, double, spreads] of cases) {
        assert.deepEqual(B.buildSpreads(n, double), spreads, n + (double ? ' double' : ' single'));
    }
    const spreads = B.buildSpreads(6, true);
    assert.deepEqual([0, 1, 2, 4, 5, 99, -3].map((p) => B.spreadOfPage(spreads, p)), [0, 1, 1, 2, 3, 3, 0]);
    assert.equal(B.spreadOfPage([], 4), 0);
});

test('sides of a view in both reading directions', () => {
    const cases = [
        // spread, ltr, first view, expected
        [[0], true, true, { left: null, right: 0 }],
        [[1, 2], true, false, { left: 1, right: 2 }],
        [[5], true, false, { left: 5, right: null }],
        [[0], false, true, { left: 0, right: null }],
        [[1, 2], false, false, { left: 2, right: 1 }],
        [[5], false, false, { left: null, right: 5 }]
    ];
    for (const [spread, ltr, first, sides] of cases) {
        assert.deepEqual(B.sidesOf(spread, ltr, true, first), sides, JSON.stringify([spread, ltr]));
    }
    assert.deepEqual(B.sidesOf([3], false, false, false), { left: null, right: null, single: 3 });
});

test('fitting the book to the window', async (t) => {
    const margins = { left: 10, right: 10, top: 10, bottom: 10 };
    await t.test('a wide window shows spreads, centred', () => {
        const fit = B.fitBook(1220, 820, 600, 800, margins);
        assert.equal(fit.double, true);
        assert.equal(fit.scale, 1);
        assert.deepEqual([fit.width, fit.height, fit.left, fit.top], [1200, 800, 10, 10]);
    });
    await t.test('a narrow window shows single pages', () => {
        const fit = B.fitBook(400, 800, 600, 800, margins);
        assert.equal(fit.double, false);
        assert.ok(Math.abs(fit.pageWidth - 380) < 1e-9);
    });
    await t.test('single pages when the book asks for them', () => {
        assert.equal(B.fitBook(1220, 820, 600, 800, margins, true).double, false);
    });
    await t.test('a book without a page size still fits', () => {
        const fit = B.fitBook(1000, 700, 0, 0, null);
        assert.ok(fit.scale > 0 && Number.isFinite(fit.left));
    });
});

test('zoom steps stay within the book limits', () => {
    const zoom = { min: 0.5, max: 2, steps: 1 };
    assert.equal(B.nextZoom(1, 1, zoom), 1.5);
    assert.equal(B.nextZoom(1.5, 1, zoom), 2);
    assert.equal(B.nextZoom(2, 1, zoom), 2);
    assert.equal(B.nextZoom(1.5, -1, zoom), 1);
    assert.equal(B.nextZoom(1, -1, zoom), 1 / 1.5);
    assert.equal(B.nextZoom(0.5, -1, zoom), 0.5);
    assert.equal(B.nextZoom(1, 1, { min: 1, max: 5, steps: 4 }), 1.125);
});

test('thumbnails: the page entry, else the pattern with the 0-based number', () => {
    const book = { thumbPath: 'res/thumbnails/thumb_{{num}}.png', pages: [{ thumb: '' }, { thumb: 'res/mobile/x.jpg' }] };
    assert.equal(B.thumbOf(book, 0), 'res/thumbnails/thumb_0.png');
    assert.equal(B.thumbOf(book, 1), 'res/mobile/x.jpg');
    assert.equal(B.thumbOf(book, 7), 'res/thumbnails/thumb_7.png');
});

test('keys: the stored key codes of keyboard events', () => {
    const cases = [
        [{ key: 'ArrowLeft', code: 'ArrowLeft' }, 37],
        [{ key: 'ArrowRight', code: 'ArrowRight' }, 39],
        [{ key: 'Home', code: 'Home' }, 36],
        [{ key: 'End', code: 'End' }, 35],
        [{ key: 'F11', code: 'F11' }, 122],
        [{ key: '+', code: 'NumpadAdd' }, 107],
        [{ key: '-', code: 'NumpadSubtract' }, 109],
        [{ key: 'n', code: 'KeyN' }, 78],
        [{ key: '5', code: 'Digit5' }, 53],
        [{ key: 'PageDown', code: 'PageDown' }, 34],
        [{ key: 'Unidentified', code: '', keyCode: 200 }, 200]
    ];
    for (const [event, code] of cases) {
        assert.equal(B.keyCodeOf(event), code, event.code || event.key);
    }
    const keys = B.parseMag('<book keynextpage="78" keyzoomin="107"/>').keys;
    assert.equal(B.commandOfKey(keys, 78), 'next');
    assert.equal(B.commandOfKey(keys, 39), '');
    assert.equal(B.commandOfKey(keys, 37), 'prev');
    assert.equal(B.commandOfKey(keys, 107), 'zoomIn');
    assert.equal(B.commandOfKey(keys, 122), 'fullscreen');
    assert.equal(B.commandOfKey(keys, 34), 'next');
    assert.equal(B.commandOfKey(keys, 33), 'prev');
});

test('page address in the URL', () => {
    const cases = [
        ['#page=5', '', 5], ['#/page/7', '', 7], ['#12', '', 12], ['#page/3', '', 3],
        ['', '?x=1&page=4', 4], ['#a=1&page=9', '', 9], ['#chapter', '', 0], ['', '', 0], ['#page=', '', 0]
    ];
    for (const [hash, search, page] of cases) {
        assert.equal(B.pageFromAddress(hash, search), page, hash + search);
    }
    assert.equal(B.pageFromAddress(B.addressOfPage(42), ''), 42);
});

test('page addresses of this book among link addresses', () => {
    const cases = [
        ['#page=12', 12], [' #page=3 ', 3], ['#7', 7], ['#page=', 0], ['#top', 0],
        ['http://example.com/#page=5', 0], ['index.html#page=5', 0], ['', 0], [null, 0]
    ];
    for (const [url, page] of cases) {
        assert.equal(B.internalPageOfUrl(url), page, String(url));
    }
});

test('link targets and paths', () => {
    const cases = [
        ['http://example.com/a', 'http://example.com/a'],
        ['www.example.com', 'http://www.example.com'],
        ['mailto:a@b.c', 'mailto:a@b.c'],
        ['javascript:alert(1)', ''],
        [' JavaScript :alert(1)', ''],
        ['data:text/html,x', ''],
        ['', ''],
        // What the browser's URL parser drops before it reads the scheme.
        ['\u0001javascript:alert(1)', ''],
        ['\u0000\u001f javascript:alert(1)\u0007', ''],
        ['java\tscript:alert(1)', ''],
        ['java\nscr\ript:alert(1)', ''],
        ['\u0008vbscript:x', ''],
        ['\u001bdata:text/html,x', ''],
        ['\u0001http://example.com/a\u0002', 'http://example.com/a'],
        ['\u0003www.example.com', 'http://www.example.com'],
        ['\u00a0javascript:alert(1)', ''],
        // A mail address keeps its recipients and what a mail may carry, nothing that names a file.
        ['mailto:a@b.c?subject=Hi&attach=/etc/passwd&body=x', 'mailto:a@b.c?subject=Hi&body=x'],
        ['\u0001MAILTO:a@b.c?Attachment=~/.ssh/id_rsa&CC=d@e.f&bcc=g@h.i', 'MAILTO:a@b.c?CC=d@e.f&bcc=g@h.i'],
        ['mailto:a@b.c?%61ttach=/etc/passwd', 'mailto:a@b.c'],
        ['mailto:a@b.c?to=d@e.f&x=1#frag', 'mailto:a@b.c?to=d@e.f']
    ];
    for (const [url, safe] of cases) {
        assert.equal(B.safeUrl(url), safe, JSON.stringify(url));
    }
    // Every address the check lets pass opens with the scheme it was checked for.
    for (const [url, safe] of cases.filter(([, s]) => s)) {
        assert.equal(new URL(safe, 'http://book.example/').protocol, new URL(B.browserAddress(url), 'http://book.example/').protocol, JSON.stringify(url));
    }
    assert.equal(B.joinPath('files/', 'res/pages/a.jpg'), 'files/res/pages/a.jpg');
    assert.equal(B.joinPath('files/', 'https://x.example/a.jpg'), 'https://x.example/a.jpg');
    assert.equal(B.joinPath('../', './res/a.jpg'), '../res/a.jpg');
    assert.equal(B.isWebAddress('HTTPS://x'), true);
    assert.equal(B.isWebAddress('res/x'), false);
});

test('colours: 0xRRGGBB, with an alpha byte on top when present', () => {
    const cases = [
        ['13421772', '#cccccc'],
        ['4291611852', '#cccccc'],
        ['3425907507', 'rgba(51,51,51,0.800)'],
        ['0', '#000000'],
        ['x', 'fallback'],
        ['', 'fallback']
    ];
    for (const [value, css] of cases) {
        assert.equal(B.cssColor(value, 'fallback'), css, value);
    }
});
