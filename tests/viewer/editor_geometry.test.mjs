// The page editor's geometry: fitting the page, page <-> view points, turned boxes and
// their handles, moving, resizing (with and without the aspect kept), turning, nudging,
// the drawn rubber band and what is reported to the host.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as G from '../../web/src/editor/geometry.js';

function near(actual, expected, what, eps) {
    const e = eps === undefined ? 1e-6 : eps;
    for (const k of Object.keys(expected)) {
        assert.ok(Math.abs(actual[k] - expected[k]) <= e, (what || '') + ' ' + k + ': ' + actual[k] + ' is not ' + expected[k]);
    }
}

test('the page fits the view with its aspect kept, centred', () => {
    const cases = [
        // view w, h, page w, h -> scale, x, y
        [1200, 800, 600, 800, { scale: 1, x: 300, y: 0, width: 600, height: 800 }],
        [300, 800, 600, 800, { scale: 0.5, x: 0, y: 200, width: 300, height: 400 }],
        [600, 800, 600, 800, { scale: 1, x: 0, y: 0 }],
        [1000, 1000, 500, 250, { scale: 2, x: 0, y: 250 }],
        [400, 400, 0, 0, { scale: 1, x: 0, y: 0 }]       // no page size: the view's own
    ];
    for (const [vw, vh, pw, ph, expected] of cases) {
        near(G.fitPage(vw, vh, pw, ph), expected, [vw, vh, pw, ph].join('x'));
    }
});

test('page and view points convert both ways at any size', () => {
    for (const [vw, vh] of [[800, 600], [1600, 1200], [333, 999]]) {
        const fit = G.fitPage(vw, vh, 595, 842);
        for (const [x, y] of [[0, 0], [595, 842], [100.5, 37.25]]) {
            const v = G.toView(fit, x, y);
            near(G.toPage(fit, v.x, v.y), { x: x, y: y }, vw + 'x' + vh);
        }
        near(G.toView(fit, 0, 0), { x: fit.x, y: fit.y });
    }
});

test('a turned box: corners, handles, containment', () => {
    const box = { left: 100, top: 50, width: 40, height: 20, rotation: 90 };
    // Turned clockwise about its own top-left corner: x runs down, y runs left.
    const c = G.corners(box);
    near(c[0], { x: 100, y: 50 });
    near(c[1], { x: 100, y: 90 });
    near(c[2], { x: 80, y: 90 });
    near(c[3], { x: 80, y: 50 });
    const handles = Object.fromEntries(G.handlePoints(box).map((h) => [h.name, h]));
    near(handles.se, { x: 80, y: 90 });
    near(handles.n, { x: 100, y: 70 });
    near(G.center(box), { x: 90, y: 70 });
    assert.ok(G.contains(box, 90, 70));
    assert.ok(!G.contains(box, 110, 60));
    assert.ok(G.contains(box, 101, 60, 2), 'within the slack');
    assert.ok(!G.contains({ left: 0, top: 0, width: 10, height: 10, rotation: 45 }, 9, 1), 'outside the turned corner');
});

test('resize cursors follow the turn of the box', () => {
    const cases = [
        ['e', 0, 'ew-resize'], ['n', 0, 'ns-resize'], ['se', 0, 'nwse-resize'], ['ne', 0, 'nesw-resize'],
        ['e', 90, 'ns-resize'], ['e', 45, 'nwse-resize'], ['nw', 90, 'nesw-resize'], ['s', -90, 'ew-resize'],
        ['w', 180, 'ew-resize'], ['x', 0, 'default']
    ];
    for (const [name, rotation, cursor] of cases) {
        assert.equal(G.handleCursor(name, rotation), cursor, name + ' at ' + rotation);
    }
});

test('resizing keeps the opposite side in place', () => {
    const box = { left: 100, top: 100, width: 200, height: 100, rotation: 0 };
    const cases = [
        // handle, pointer, keep aspect -> box
        ['se', [350, 260], false, { left: 100, top: 100, width: 250, height: 160 }],
        ['nw', [50, 80], false, { left: 50, top: 80, width: 250, height: 120 }],
        ['e', [400, 999], false, { left: 100, top: 100, width: 300, height: 100 }],
        ['n', [999, 150], false, { left: 100, top: 150, width: 200, height: 50 }],
        ['w', [500, 0], false, { left: 299, top: 100, width: 1, height: 100 }],       // never inside out
        ['se', [500, 150], true, { left: 100, top: 100, width: 400, height: 200 }],   // width grew most
        ['se', [150, 400], true, { left: 100, top: 100, width: 600, height: 300 }],   // height grew most
        ['nw', [0, 0], true, { left: -100, top: 0, width: 400, height: 200 }],
        ['e', [500, 0], true, { left: 100, top: 50, width: 400, height: 200 }],      // grows about its middle
        ['s', [0, 150], true, { left: 150, top: 100, width: 100, height: 50 }]
    ];
    for (const [handle, [x, y], keep, expected] of cases) {
        near(G.resizeBox(box, handle, x, y, keep), expected, handle + (keep ? ' keeping aspect' : ''));
    }
});

test('resizing a turned box keeps its opposite corner where it was on the page', () => {
    for (const rotation of [30, 90, -135]) {
        const box = { left: 200, top: 200, width: 120, height: 60, rotation: rotation };
        const fixed = G.boxToPage(box, 0, 0);
        const pointer = G.boxToPage(box, 150, 90);
        const r = G.resizeBox(box, 'se', pointer.x, pointer.y, false);
        near(r, { width: 150, height: 90, rotation: rotation }, 'se at ' + rotation);
        near(G.boxToPage(r, 0, 0), fixed, 'nw corner at ' + rotation);
        const opposite = G.boxToPage(box, box.width, box.height);
        const p2 = G.boxToPage(box, -30, 10);
        const r2 = G.resizeBox(box, 'nw', p2.x, p2.y, false);
        near(r2, { width: 150, height: 50 }, 'nw at ' + rotation);
        near(G.boxToPage(r2, r2.width, r2.height), opposite, 'se corner at ' + rotation);
    }
});

test('turning about the centre, with Shift in 15 degree steps', () => {
    const box = { left: 0, top: 0, width: 100, height: 50, rotation: 0 };
    const c = G.center(box);
    const start = G.angleFromCenter(box, 100, 25);       // pointer right of the centre: 0 degrees
    assert.equal(start, 0);
    const r = G.rotateBox(box, start, c.x, c.y + 40, false); // pointer below: +90
    near(r, { rotation: 90, width: 100, height: 50 });
    near(G.center(r), c, 'the centre stays');
    const t = G.turn(10, 0, 37);
    near(G.rotateBox(box, start, c.x + t.x, c.y + t.y, true), { rotation: 30 });
    near(G.rotateBox(box, start, c.x + t.x, c.y + t.y, false), { rotation: 37 });
    const turned = { ...box, rotation: 170 };
    const c2 = G.center(turned);
    near(G.rotateBox(turned, start, c2.x, c2.y + 40, false), { rotation: -100 }, 'past 180');
    assert.deepEqual([0, 180, 190, -190, 360, -180, 540].map(G.normalizeRotation), [0, -180, -170, 170, 0, -180, -180]);
});

test('arrow keys nudge by one page pixel, ten with Shift', () => {
    const box = { left: 10, top: 20, width: 5, height: 5, rotation: 0 };
    const cases = [
        ['ArrowLeft', false, [9, 20]], ['ArrowRight', false, [11, 20]], ['ArrowUp', false, [10, 19]],
        ['ArrowDown', false, [10, 21]], ['ArrowLeft', true, [0, 20]], ['ArrowDown', true, [10, 30]]
    ];
    for (const [key, shift, [left, top]] of cases) {
        near(G.nudgeBox(box, key, shift), { left: left, top: top, width: 5, height: 5 }, key);
    }
    assert.equal(G.nudgeBox(box, 'Delete', false), null);
});

test('the rubber band gives a page rectangle inside the page', () => {
    // A 600 x 800 page in a 1200 x 800 view: scale 1, page from x = 300.
    const wide = G.fitPage(1200, 800, 600, 800);
    // A 600 x 800 page in a 300 x 400 view: scale 0.5.
    const small = G.fitPage(300, 400, 600, 800);
    const cases = [
        [wide, [400, 100, 500, 250], { left: 100, top: 100, width: 100, height: 150 }],
        [wide, [500, 250, 400, 100], { left: 100, top: 100, width: 100, height: 150 }],  // drawn backwards
        [small, [50, 50, 100, 150], { left: 100, top: 100, width: 100, height: 200 }],
        [wide, [400, 100, 401, 102], { left: 100, top: 100, width: 0, height: 0 }],        // a click
        [wide, [200, 700, 1000, 900], { left: 0, top: 700, width: 600, height: 100 }],     // clipped to the page
        [small, [10.3, 10.6, 60.4, 70.2], { left: 21, top: 21, width: 100, height: 119 }]   // whole pixels
    ];
    for (const [fit, [x0, y0, x1, y1], expected] of cases) {
        assert.deepEqual(G.bandRect(fit, x0, y0, x1, y1), expected, [x0, y0, x1, y1].join(','));
    }
});

test('reports carry whole pixels and degrees and scales against the natural size', () => {
    const cases = [
        [{ left: 10.4, top: 20.6, width: 99.5, height: 50.2, rotation: 44.6 }, { width: 200, height: 100 },
            { left: 10, top: 21, width: 100, height: 50, scaleX: 0.5, scaleY: 0.5, rotation: 45 }],
        [{ left: -3, top: 0, width: 300, height: 100, rotation: 190 }, { width: 200, height: 300 },
            { left: -3, top: 0, width: 300, height: 100, scaleX: 1.5, scaleY: 0.3333, rotation: -170 }],
        // Without a natural size (texts, sounds) the scales stay as they were.
        [{ left: 0, top: 0, width: 80, height: 20, rotation: 0 }, { width: 0, height: 0, scaleX: 1.25, scaleY: 1 },
            { left: 0, top: 0, width: 80, height: 20, scaleX: 1.25, scaleY: 1, rotation: 0 }],
        [{ left: 0, top: 0, width: 0.2, height: 0.4, rotation: 0 }, null,
            { left: 0, top: 0, width: 1, height: 1, scaleX: 1, scaleY: 1, rotation: 0 }]
    ];
    for (const [box, natural, expected] of cases) {
        assert.deepEqual(G.reportOf(box, natural), expected, JSON.stringify(box));
    }
});
