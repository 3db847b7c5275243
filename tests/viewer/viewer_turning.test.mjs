// The viewer's event bus and view state, and the turning of its pages: which pages a turn moves,
// when a move turns a page and when it only shows the view, the card and the curl.
import test from 'node:test';
import assert from 'node:assert/strict';
import { install } from './fake_dom.mjs';
import { bookOf } from './viewer_fixtures.mjs';
import { EventBus } from '../../web/src/viewer/event_bus.js';
import { ViewState } from '../../web/src/viewer/view_state.js';
import { turnSides, turningPage } from '../../web/src/viewer/turn_sides.js';
import { easeTurn, turnTime, Turning } from '../../web/src/viewer/turning.js';
import { Curl } from '../../web/src/viewer/curl.js';
import { curlGeometry } from '../../web/src/viewer/curl_stage.js';
import { BookBox, coverShift } from '../../web/src/viewer/book_box.js';

test('the bus hands each event to its listeners in order, and forgets those taken off', () => {
    const bus = new EventBus();
    const heard = [];
    const first = (e) => heard.push('first ' + e.page);
    bus.on('gotopage', first);
    bus.on('gotopage', (e) => {
        heard.push('second ' + e.page);
        // Taken off while the event is handed out: this one still reaches it, the next does not.
        bus.off('gotopage', first);
    });
    bus.on('other', () => heard.push('other'));
    bus.dispatch('gotopage', { page: 3 });
    bus.dispatch('gotopage', { page: 4 });
    bus.dispatch('nobody listens');
    assert.deepEqual(heard, ['first 3', 'second 3', 'second 4']);
});

test('the view state tells the open pages, their label and the ends of the book', () => {
    const state = new ViewState(bookOf(6));
    const cases = [
        // double, view, pages, label, at start, at end
        [true, 0, [0], '1', true, false],
        [true, 1, [1, 2], '2-3', false, false],
        [true, 3, [5], '6', false, true],
        [false, 5, [5], '6', false, true],
        [false, 9, [], '0', false, true]
    ];
    for (const [double, view, pages, label, atStart, atEnd] of cases) {
        Object.assign(state, { double: double, view: view });
        assert.deepEqual([state.currentPages(), state.pageLabel(), state.atStart(), state.atEnd()], [pages, label, atStart, atEnd],
            (double ? 'double' : 'single') + ' view ' + view);
    }
    state.double = true;
    assert.deepEqual([-4, 0, 2, 4, 99].map((p) => state.viewOfPage(p)), [0, 0, 1, 2, 3]);
});

test('a turn moves the sheet on the side it lies on and uncovers the page below', () => {
    const cases = [
        // ltr, double, from view, to view, leaf side, hinge, front, back, under, reverse
        [true, true, 1, 2, 'right', 'left', 2, 3, 4, false],
        [true, true, 2, 1, 'left', 'right', 3, 2, 1, false],
        [false, true, 1, 2, 'left', 'right', 2, 3, 4, false],
        [true, false, 1, 2, 'left', 'left', 1, null, 2, false],
        [true, false, 2, 1, 'left', 'left', 1, null, 2, true],
        [false, false, 1, 2, 'left', 'right', 1, null, 2, false]
    ];
    for (const [ltr, double, from, to, leafSide, hinge, front, back, under, reverse] of cases) {
        const state = new ViewState(bookOf(6, { ltr: ltr }));
        Object.assign(state, { double: double, view: from });
        const sides = turnSides(state, to);
        const name = (ltr ? 'ltr ' : 'rtl ') + (double ? 'double ' : 'single ') + from + '->' + to;
        assert.deepEqual([sides.leafSide, sides.hinge, sides.front, sides.back, sides.under, sides.reverse, sides.stiff],
            [leafSide, hinge, front, back, under, reverse, false], name);
        // The page that must be free to turn is the sheet's front.
        assert.equal(turningPage(state, to > from, to), front, name);
    }
    const stiff = new ViewState(bookOf(6, {}, (i) => (i === 3 ? { stiff: 'true' } : null)));
    Object.assign(stiff, { double: true, view: 1 });
    assert.equal(turnSides(stiff, 2).stiff, true, 'the back of the sheet is a hard cover');
    assert.equal(turnSides(stiff, 0).stiff, false);
});

test('a turn eases in and out, and takes the time of the way it has left', () => {
    assert.deepEqual([0, 0.25, 0.5, 0.75, 1].map(easeTurn), [0, 0.125, 0.5, 0.875, 1]);
    assert.equal(turnTime(1000, 0, 1), 1000);
    assert.equal(turnTime(1000, 0.5, 1), 500);
    assert.equal(turnTime(1000, 0.95, 1), 80, 'no shorter than a few frames');
});

// A turning over a book of six pages, two at a time, with the parts it drives noted.
function turningOf(bookAttrs, pageAttrs, locked) {
    install();
    Object.assign(globalThis, { requestAnimationFrame: () => 1, cancelAnimationFrame: () => {} });
    const state = new ViewState(bookOf(6, bookAttrs, pageAttrs));
    Object.assign(state, { double: true, view: 1, fit: { pageWidth: 200, pageHeight: 300 } });
    const seen = { renders: [], curls: 0, slots: [] };
    const pages = { cancelBuild() {}, pageNode: () => null, nodes: new Map() };
    const turning = new Turning(state, pages, {
        layout: { render: () => seen.renders.push(state.view) },
        bookBox: { fillSlot: (side, page) => seen.slots.push(side + ' ' + page), setTurning() {}, centerCover() {} },
        curl: { start: (turn) => { seen.curls++; turn.curl = null; }, end() {} },
        curlStages: { cancel() {} },
        password: { mayShow: (page) => !locked || page < locked }
    });
    turning.build();
    return { state, turning, seen };
}

test('a move turns a page only where it may turn; otherwise it shows the view at once', () => {
    const cases = [
        // what, book attributes, page attributes, zoom, locked from, target, turns, view after, renders
        ['a page turns', {}, null, 1, 0, 2, true, 1, []],
        ['past the end', {}, null, 1, 0, 9, true, 1, []],
        ['zoomed in', {}, null, 2, 0, 2, false, 2, [2]],
        ['no turning time', { dragspeed: 1 }, null, 1, 0, 2, false, 2, [2]],
        ['the sheet may not turn', {}, (i) => (i === 2 ? { turningenabled: 'false' } : null), 1, 0, 2, false, 2, [2]],
        ['the next pages are locked', {}, null, 1, 3, 2, false, 1, []],
        ['the open view', {}, null, 1, 0, 1, false, 1, []]
    ];
    for (const [what, attrs, pageAttrs, zoom, locked, target, turns, view, renders] of cases) {
        const { state, turning, seen } = turningOf(attrs, pageAttrs, locked);
        state.zoom = zoom;
        turning.goToView(target);
        assert.deepEqual([!!turning.turn, state.turning, state.view, seen.renders], [turns, turns, view, renders], what);
        if (turns) {
            assert.equal(turning.turn.to, Math.min(target, 3), what);
            turning.finish(true);
            assert.deepEqual([turning.turn, state.turning, state.view], [null, false, Math.min(target, 3)], what + ', done');
        }
    }
});

test('a stiff page turns flat as a card, shown on its side and turned on its hinge', () => {
    const { state, turning, seen } = turningOf({}, (i) => (i === 2 ? { stiff: 'true' } : null));
    turning.begin(2);
    assert.equal(seen.curls, 0);
    assert.deepEqual(seen.slots, ['right 4', 'left 1']);
    assert.deepEqual([turning.leaf.style.display, turning.leaf.style.left, turning.leaf.style.width], ['block', '200px', '200px']);
    turning.setProgress(0.5);
    assert.equal(turning.leaf.style.transform, 'rotateY(-90.00deg)');
    turning.finish(false);
    assert.deepEqual([state.view, turning.leaf.style.display, state.turning], [1, 'none', false], 'taken back');
});

test('a curling page follows its corner and tells how far it has turned', () => {
    const geometry = curlGeometry({ pageWidth: 200, pageHeight: 300 }, true, { hinge: 'left' }, false);
    assert.deepEqual(geometry, { width: 200, height: 300, fromTop: false, mirrored: false, hingeX: 200, point: { x: 200, y: 300 } });
    assert.deepEqual(curlGeometry({ pageWidth: 200, pageHeight: 300 }, false, { hinge: 'left' }, true).point, { x: 200, y: 0 });
    const stage = {};
    ['clip', 'flat', 'back', 'crease', 'drop', 'shine'].forEach((part) => { stage[part] = { style: {} }; });
    const curl = new Curl(null, null, null, null);
    for (const reverse of [false, true]) {
        const turn = { curl: Object.assign({}, geometry), stage: stage, reverse: reverse };
        const progress = [0, 0.25, 0.5, 0.75, 1].map((p) => {
            curl.setPoint(turn, curl.pointAt(turn, p));
            return turn.progress;
        });
        progress.forEach((p, i) => assert.ok(Math.abs(p - i / 4) < 0.02, (reverse ? 'back ' : '') + 'at ' + i / 4 + ': ' + p));
        assert.match(stage.flat.style.transform, /^matrix\(/);
    }
});

test('the book box shows pages in its slots and centres a closed book', () => {
    const cases = [
        // sides, double, centre covers, shift
        [{ left: null, right: 0 }, true, true, -100],
        [{ left: 5, right: null }, true, true, 100],
        [{ left: 1, right: 2 }, true, true, 0],
        [{ left: null, right: 0 }, true, false, 0],
        [{ single: 0 }, false, true, 0]
    ];
    for (const [sides, double, centre, shift] of cases) {
        assert.equal(coverShift(sides, double, centre, 200), shift, JSON.stringify(sides) + (double ? ' double' : '') + (centre ? ' centred' : ''));
    }
    const doc = install();
    const state = new ViewState(bookOf(6, {}, (i) => (i === 0 ? { stiff: 'true' } : null)));
    Object.assign(state, { double: true, fit: { pageWidth: 200 } });
    const nodes = [0, 1, 2].map(() => doc.createElement('div'));
    const box = new BookBox(state, { pageNode: (i) => (i === null || i === undefined ? null : nodes[i]) });
    box.build([doc.createElement('div')]);
    box.fillSlot('right', 0);
    box.fillSlot('left', null);
    assert.deepEqual([box.shown('right'), box.shown('left')], [nodes[0], null]);
    assert.deepEqual([box.slots.right.className, box.slots.left.className], ['tv-slot tv-right tv-stiff', 'tv-slot tv-left tv-empty']);
    box.centerCover({ left: null, right: 0 });
    assert.equal(box.element.style.transform, 'translateX(-100px)');
});
