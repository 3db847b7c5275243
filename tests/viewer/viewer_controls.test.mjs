// The viewer's controls: the bar and its menu, the panels, the zoom, the slide show, the commands,
// the reader's pointer and keys, and the password.
import test from 'node:test';
import assert from 'node:assert/strict';
import { install } from './fake_dom.mjs';
import { B } from './helpers.mjs';
import { bookOf, url } from './viewer_fixtures.mjs';
import { EventBus } from '../../web/src/viewer/event_bus.js';
import { ViewState } from '../../web/src/viewer/view_state.js';
import { Bar, buttonsOffByData, groupOfButton } from '../../web/src/viewer/bar.js';
import { Panels } from '../../web/src/viewer/panels.js';
import { clampZoom, Zoom, zoomTransform } from '../../web/src/viewer/zoom.js';
import { SlideShow, slideStep } from '../../web/src/viewer/slideshow.js';
import { Commands } from '../../web/src/viewer/commands.js';
import { acrossBook, commandOfKey, dragTurns, releaseCompletes } from '../../web/src/viewer/input.js';
import { isProtected, Password } from '../../web/src/viewer/password.js';
import { viewMargins } from '../../web/src/viewer/layout.js';
import { TEXTS } from '../../web/src/viewer/texts.js';

// Everything the bus carries, as [name, details].
function recorder(bus, names) {
    const heard = [];
    names.forEach((name) => bus.on(name, (e) => heard.push([name, e])));
    return heard;
}

test('the bar leaves out what the book has no use for, and groups its buttons', () => {
    const book = bookOf(2);
    const off = buttonsOffByData(book, []);
    assert.deepEqual([off.toc, off.bookmarks, off.music, off.download, off.search, off.thumbnail], [true, true, true, true, false, false]);
    assert.equal(buttonsOffByData(book, [{ title: 'A', page: 1, children: [] }]).toc, false);
    assert.deepEqual(['next', 'stop', 'zoomin', 'exitfullscreen', 'print', 'toc'].map(groupOfButton),
        ['middle', 'middle', 'right', 'right', 'left', 'left']);
});

// A bar over a book of six pages with the default buttons, in a fresh document.
function barOf() {
    const doc = install();
    const bus = new EventBus();
    const book = bookOf(6);
    const panels = { opener: null, open: (kind, query) => panels.opened.push(kind + ' ' + query), opened: [] };
    const bar = new Bar(bus, book, TEXTS, url, { toolbar: B.defaultToolbar(), toc: [], panels: panels, media: { musicPlaying: false } });
    const host = doc.createElement('div');
    doc.body.appendChild(host);
    const stage = doc.createElement('main');
    host.appendChild(stage);
    bar.build(host, stage, 'en');
    return { doc, bus, bar, host, stage, panels };
}

test('the bar asks for its commands on the bus and follows the view and the slide show', () => {
    const { doc, bus, bar, host, panels } = barOf();
    const heard = recorder(bus, ['command', 'gotopage']);
    bar.buttons.next.click();
    assert.deepEqual(heard, [['command', { name: 'next', opener: bar.buttons.next }]]);
    bar.pageInput.value = '5';
    bar.pageInput.dispatch('change');
    assert.deepEqual(heard[1], ['gotopage', { page: 4 }]);
    host.querySelector('.tv-searchbox input').value = 'tovex';
    host.querySelector('.tv-searchbox').dispatch('submit');
    assert.deepEqual(panels.opened, ['search tovex']);
    bus.dispatch('viewchanged', { label: '1', atStart: true, atEnd: false });
    assert.deepEqual([bar.pageInput.value, bar.buttons.previous.disabled, bar.buttons.next.disabled], ['1', true, false]);
    assert.deepEqual([bar.buttons.play.hidden, bar.buttons.stop.hidden], [false, true]);
    bus.dispatch('playingchanged', { playing: true });
    assert.deepEqual([bar.buttons.play.hidden, bar.buttons.stop.hidden], [true, false]);
    // The focus on a button that goes goes to the other of its pair.
    bar.lastFocus = bar.buttons.stop;
    doc.activeElement = doc.body;
    bus.dispatch('playingchanged', { playing: false });
    assert.equal(doc.activeElement, bar.buttons.play);
});

test('a narrow bar keeps the turning controls and puts the rest in its menu', () => {
    const { bus, bar } = barOf();
    bus.dispatch('layout', { narrow: true });
    assert.equal(bar.moreButton.hidden, false);
    assert.ok(bar.menu.contains(bar.buttons.print) && !bar.menu.contains(bar.buttons.next));
    const heard = recorder(bus, ['command']);
    bar.moreButton.click();
    assert.equal(bar.menuOpen, true);
    bar.buttons.thumbnail.click();
    assert.deepEqual(heard, [['command', { name: 'thumbnail', opener: bar.moreButton }]], 'a panel from the menu returns to its button');
    assert.equal(bar.menuOpen, false);
    bus.dispatch('layout', { narrow: false });
    assert.ok(!bar.menu.contains(bar.buttons.print) && bar.moreButton.hidden);
});

test('the panels list the book\'s places and ask for the page chosen', () => {
    const doc = install();
    const bus = new EventBus();
    const heard = recorder(bus, ['gotopage']);
    const book = bookOf(6, {}, null);
    book.bookmarks = [{ title: 'Start', page: 1, color: '#ff0000' }, { title: '', page: 4, color: '' }];
    const state = new ViewState(book);
    const toc = [{ title: 'One', page: 2, children: [{ title: 'One.a', page: 3, children: [] }] }];
    const panels = new Panels(bus, state, TEXTS, url, { toc: toc, pages: {}, textLayer: {} });
    const host = doc.createElement('div');
    doc.body.appendChild(host);
    const stage = doc.createElement('main');
    host.appendChild(stage);
    panels.build(host, stage);
    panels.open('bookmarks', '', null);
    assert.deepEqual(panels.panel.querySelectorAll('a.tv-item').map((a) => a.textContent), ['Start1', 'Page 44']);
    panels.panel.querySelectorAll('a.tv-item')[1].click();
    assert.deepEqual(heard, [['gotopage', { page: 3 }]]);
    panels.open('toc', '', null);
    assert.deepEqual(panels.panel.querySelectorAll('a.tv-item').map((a) => a.textContent), ['One2', 'One.a3']);
    panels.open('toc', '', null);
    assert.deepEqual([panels.isOpen, doc.activeElement], [false, stage], 'the same panel again closes it');
    state.double = true;
    state.view = 1;
    panels.open('thumbnail', '', null);
    assert.deepEqual(panels.panel.querySelectorAll('[aria-current]').map((a) => a.getAttribute('aria-label')), ['Page 2', 'Page 3']);
});

test('the zoom keeps to the book\'s range, ends a turn and tells the bus', () => {
    const range = { min: 0.5, max: 3 };
    assert.deepEqual([0.2, 1, 2.5, 9].map((z) => clampZoom(z, range)), [0.5, 1, 2.5, 3]);
    assert.equal(clampZoom(0.2, { min: 2, max: 3 }), 1, 'one always');
    assert.equal(zoomTransform(1, { x: 5, y: 5 }), '');
    assert.equal(zoomTransform(2, { x: 5, y: -3 }), 'translate(5px,-3px) scale(2)');
    const doc = install();
    const bus = new EventBus();
    const heard = recorder(bus, ['zoomchanged']);
    const state = new ViewState(bookOf(6, { zoommaxscale: 3 }));
    const seen = { finished: [], sharpened: 0, hiRes: [] };
    const zoom = new Zoom(bus, state, { showHiRes: (p) => seen.hiRes.push(p) }, {
        turning: { finish: (completed) => seen.finished.push(completed) }, sharpZoom: { sharpen: () => seen.sharpened++ }
    });
    const host = doc.createElement('div');
    const layer = doc.createElement('div');
    zoom.setElements(host, layer);
    zoom.setZoom(2);
    zoom.panTo(10, 20);
    assert.deepEqual([state.zoom, layer.style.transform, host.classList.contains('tv-zoomed')], [2, 'translate(10px,20px) scale(2)', true]);
    zoom.setZoom(7);
    assert.equal(state.zoom, 3);
    zoom.toggle();
    assert.deepEqual([state.zoom, state.pan, layer.style.transform, host.classList.contains('tv-zoomed')], [1, { x: 0, y: 0 }, '', false]);
    assert.deepEqual(heard.map((h) => h[1].zoom), [2, 3, 1]);
    assert.deepEqual([seen.finished, seen.hiRes, seen.sharpened], [[true, true, true], [[0], [0]], 4]);
});

test('the slide show turns on, goes back to the start or stops at the end', (t) => {
    assert.deepEqual([slideStep(false, false), slideStep(true, true), slideStep(true, false)], ['next', 'first', 'stop']);
    // A clock of our own: node's mock timers differ between Node 18 (Debian's) and 20.
    const clock = { now: 0, timers: new Map(), next: 1 };
    const realSet = globalThis.setTimeout;
    const realClear = globalThis.clearTimeout;
    globalThis.setTimeout = (fn, ms) => {
        clock.timers.set(clock.next, { at: clock.now + ms, fn: fn });
        return clock.next++;
    };
    globalThis.clearTimeout = (id) => clock.timers.delete(id);
    t.after(() => {
        globalThis.setTimeout = realSet;
        globalThis.clearTimeout = realClear;
    });
    const tick = (ms) => {
        const end = clock.now + ms;
        for (;;) {
            const due = [...clock.timers].filter(([, timer]) => timer.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
            if (!due) {
                break;
            }
            clock.timers.delete(due[0]);
            clock.now = due[1].at;
            due[1].fn();
        }
        clock.now = end;
    };
    for (const repeat of [true, false]) {
        const bus = new EventBus();
        const heard = recorder(bus, ['playingchanged']);
        const state = new ViewState(bookOf(4, { slidedelay: 2, sliderepeat: repeat }));
        const moves = [];
        const turning = {
            next: () => { state.view++; moves.push('next'); bus.dispatch('viewchanged'); },
            goToView: (v) => { state.view = v; moves.push('first'); bus.dispatch('viewchanged'); }
        };
        const show = new SlideShow(bus, state, turning);
        show.setPlaying(true);
        tick(1999);
        assert.deepEqual(moves, [], 'not before its time');
        [1, 2000, 2000, 2000, 2000].forEach(tick);
        assert.deepEqual(moves, repeat ? ['next', 'next', 'next', 'first', 'next'] : ['next', 'next', 'next']);
        assert.deepEqual(heard.map((h) => h[1].playing), repeat ? [true] : [true, false]);
        show.setPlaying(false);
    }
});

test('the commands carry out the bar\'s and the keys\' wishes', () => {
    const doc = install();
    const bus = new EventBus();
    const state = new ViewState(bookOf(6));
    state.double = true;
    const done = [];
    const note = (what) => (...args) => done.push([what].concat(args));
    const commands = new Commands(bus, state, TEXTS, url, {
        turning: { goToView: note('view'), next: note('next'), previous: note('previous') },
        zoom: { step: note('zoom') }, slideShow: { setPlaying: note('play') }, media: { toggleMusic: note('music') },
        panels: { open: note('panel') }, pages: {}
    });
    commands.build(doc.createElement('div'));
    const opener = doc.createElement('button');
    ['firstpage', 'lastpage', 'next', 'zoomout', 'stop', 'mute', 'bookmarks'].forEach((name) => bus.dispatch('command', { name: name, opener: opener }));
    assert.deepEqual(done, [['view', 0], ['view', 3], ['next'], ['zoom', -1], ['play', false], ['music'], ['panel', 'bookmarks', '', opener]]);
});

test('the reader\'s pointer turns from the outer parts and keys become commands', () => {
    const rect = { left: 100, width: 800 };
    assert.deepEqual(acrossBook(rect, 140, true), { x: 0.05, middle: false });
    assert.deepEqual(acrossBook(rect, 500, true), { x: 0.5, middle: true });
    assert.deepEqual(acrossBook(rect, 340, true).middle, true);
    assert.deepEqual(acrossBook(rect, 340, false).middle, false, 'a single page keeps more of its sides for turning');
    assert.deepEqual([dragTurns(9, 0), dragTurns(-12, 4), dragTurns(12, 20)], [false, true, false]);
    assert.deepEqual([releaseCompletes(0.31, 900), releaseCompletes(0.1, 200), releaseCompletes(0.1, 900)], [true, true, false]);
    const keys = bookOf(1, { keynextpage: 78 }).keys;
    assert.deepEqual([78, 39, 34, 37, 36, 38, 122, 65].map((code) => commandOfKey(keys, code)),
        ['next', null, 'next', 'previous', 'firstpage', 'zoomin', 'fullscreen', null]);
});

test('the password guards the pages from its first protected one', () => {
    const cases = [
        // password, protected from, page, protected
        ['', 0, 5, false],
        ['pw', 0, 0, true],
        ['pw', 3, 1, false],
        ['pw', 3, 2, true]
    ];
    for (const [password, from, page, guarded] of cases) {
        assert.equal(isProtected({ password: password, passwordFrom: from }, page), guarded, password + ' from ' + from + ', page ' + page);
    }
    const doc = install();
    const bus = new EventBus();
    const heard = recorder(bus, ['gotopage']);
    const book = bookOf(6, { password: 'secret', pwstart: 3, uid: 'b1' });
    const password = new Password(bus, book, TEXTS);
    const host = doc.createElement('div');
    password.setHost(host);
    assert.equal(password.mayShow(1), true);
    assert.equal(password.mayShow(4), false);
    const form = host.querySelector('.tv-password');
    form.querySelector('input').value = 'wrong';
    form.dispatch('submit');
    assert.deepEqual([form.querySelector('.tv-note').textContent, heard], [TEXTS.wrongPassword, []]);
    form.querySelector('input').value = 'secret';
    form.dispatch('submit');
    assert.deepEqual([heard, form.parentNode, password.mayShow(5)], [[['gotopage', { page: 4 }]], null, true]);
    assert.equal(new Password(bus, book, TEXTS).mayShow(5), true, 'remembered for the session');
    assert.deepEqual([viewMargins(500).left, viewMargins(800).left], [4, 20]);
});
