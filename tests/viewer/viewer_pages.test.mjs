// The viewer's pages and what they hold: page nodes built near the open view and dropped far from
// it, their links, sounds and videos, and the text layer with the hits of a search.
import test from 'node:test';
import assert from 'node:assert/strict';
import { install } from './fake_dom.mjs';
import { B, JPEG, makeSwf, swfTag } from './helpers.mjs';
import { bookOf, url } from './viewer_fixtures.mjs';
import { EventBus } from '../../web/src/viewer/event_bus.js';
import { ViewState } from '../../web/src/viewer/view_state.js';
import { Pages, pagesKept, wantsHiRes } from '../../web/src/viewer/pages.js';
import { Links, linkTarget } from '../../web/src/viewer/links.js';
import { Media } from '../../web/src/viewer/media.js';
import { fillingFontSize, TextLayer } from '../../web/src/viewer/text_layer.js';
import { TEXTS } from '../../web/src/viewer/texts.js';
import { FirstView } from '../../web/src/viewer/first_view.js';

// The pages of a book of count pages with their parts, over a fresh document; the bus's page
// requests are noted in asked.
function pagesOf(count, fetched) {
    const doc = install();
    globalThis.fetch = async (address) => {
        const body = (fetched || {})[address];
        return body === undefined ? { ok: false } : { ok: true, arrayBuffer: async () => new TextEncoder().encode(body).buffer };
    };
    const bus = new EventBus();
    const asked = [];
    bus.on('gotopage', (e) => asked.push(e.page));
    const state = new ViewState(bookOf(count));
    const media = new Media(bus, TEXTS, url);
    const textLayer = new TextLayer(bus, state.book, url);
    const pages = new Pages(bus, state, TEXTS, url, { links: new Links(bus, TEXTS), media: media, textLayer: textLayer, firstView: { shown: true } });
    return { doc, bus, state, pages, media, textLayer, asked };
}

test('the pages kept are those of the views near the open one', () => {
    const spreads = B.buildSpreads(12, true);
    assert.deepEqual(Array.from(pagesKept(spreads, 0)).sort((a, b) => a - b), [0, 1, 2, 3, 4]);
    assert.deepEqual(Array.from(pagesKept(spreads, 4)).sort((a, b) => a - b), [3, 4, 5, 6, 7, 8, 9, 10, 11]);
    assert.deepEqual([wantsHiRes(400, 1, 1), wantsHiRes(400, 2, 1.01), wantsHiRes(300, 1, 3)], [false, true, true]);
});

test('a page node holds its picture, is kept while near and dropped when far', { timeout: 30000 }, async () => {
    const { state, pages } = pagesOf(12);
    state.double = true;
    const node = pages.pageNode(3);
    assert.equal(pages.pageNode(3), node, 'built once');
    assert.deepEqual([pages.pageNode(-1), pages.pageNode(12), pages.pageNode(null)], [null, null, null]);
    const picture = node.querySelector('img.tv-img');
    assert.equal(picture.src, 'book/pages/page_4.jpg');
    assert.equal(node.getAttribute('aria-label'), 'Page 4');
    state.view = 5;
    pages.trim();
    assert.deepEqual([pages.nodes.has(3), picture.src], [false, ''], 'a far page lets go of its picture');
    // The pages around the open view are built one at a time when the browser is idle.
    assert.ok(pages.pendingBuild !== 0);
    while (pages.pendingBuild) {
        await new Promise((resolve) => setTimeout(resolve, 5));
    }
    assert.deepEqual(Array.from(pages.nodes.keys()).sort((a, b) => a - b), [5, 6, 7, 8, 9, 10, 11]);
});

test('the pages around wait until the first view\'s pictures are painted', { timeout: 30000 }, async () => {
    const { doc, state, pages } = pagesOf(12);
    globalThis.requestAnimationFrame = (work) => setTimeout(work, 1);
    const firstView = new FirstView();
    pages.firstView = firstView;
    const host = doc.createElement('div');
    const slot = doc.createElement('div');
    slot.className = 'tv-slot';
    host.appendChild(slot);
    firstView.setHost(host);
    state.double = true;
    slot.appendChild(pages.pageNode(0));
    const picture = slot.querySelector('.tv-page img.tv-img');
    picture.complete = false;
    pages.trim();
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual([firstView.shown, Array.from(pages.nodes.keys())], [false, [0]], 'nothing built while the picture loads');
    picture.complete = true;
    await firstView.whenPainted();
    assert.equal(firstView.shown, true);
    while (pages.pendingBuild || pages.nodes.size < 5) {
        await new Promise((resolve) => setTimeout(resolve, 5));
    }
    assert.deepEqual(Array.from(pages.nodes.keys()).sort((a, b) => a - b), [0, 1, 2, 3, 4]);
});

test('a page movie\'s picture taken out after its page went far is let go of, not shown', { timeout: 30000 }, async () => {
    const { state, pages } = pagesOf(12);
    const movie = makeSwf([swfTag(21, Buffer.concat([Buffer.from([1, 0]), JPEG]), true)]);
    let arrive;
    const arrived = new Promise((resolve) => { arrive = resolve; });
    globalThis.fetch = async () => {
        await arrived;
        return { ok: true, arrayBuffer: async () => movie.buffer.slice(movie.byteOffset, movie.byteOffset + movie.length) };
    };
    const revoked = [];
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (address) => { revoked.push(address); revoke(address); };
    try {
        state.book.pages[0].elements[0].src = 'pages/page_1.swf';
        state.double = true;
        const picture = pages.pageNode(0).querySelector('img.tv-img');
        state.view = 5;
        pages.trim();
        arrive();
        while (!revoked.length) {
            await new Promise((resolve) => setTimeout(resolve, 5));
        }
        await new Promise((resolve) => setTimeout(resolve, 5));
        assert.match(revoked[0], /^blob:/);
        assert.equal(picture.src, '', 'the picture of a page dropped does not ask for the address let go of');
    } finally {
        URL.revokeObjectURL = revoke;
        pages.cancelBuild();
    }
});

test('a link turns to its page through the bus or leads to a safe address', () => {
    const cases = [
        [{ type: 'page', page: 4 }, { page: 3, label: '4' }],
        [{ type: 'url', url: '#page=7' }, { page: 6, label: '7' }],
        [{ type: 'url', url: 'https://example.org/a', target: '_self' }, { open: 'https://example.org/a', window: '_self', label: 'https://example.org/a' }],
        [{ type: 'url', url: 'https://example.org/a', target: '' }, { open: 'https://example.org/a', window: '_blank', label: 'https://example.org/a' }],
        [{ type: 'url', url: 'javascript:alert(1)' }, null],
        [{ type: 'email', email: 'a b@example.org' }, { href: 'mailto:a%20b@example.org', label: 'a b@example.org' }],
        [{ type: 'email', email: '' }, null],
        [{ type: 'none' }, null],
        [null, null]
    ];
    for (const [link, target] of cases) {
        assert.deepEqual(linkTarget(link), target, JSON.stringify(link));
    }
    const { doc, bus, asked } = pagesOf(4);
    const node = doc.createElement('div');
    new Links(bus, TEXTS).makeLink(node, { type: 'page', page: 2 }, 0);
    assert.deepEqual([node.getAttribute('role'), node.getAttribute('aria-label'), node.dataset.page], ['link', 'Page 2', '0']);
    node.click();
    node.dispatch('keydown', { key: 'Enter' });
    assert.deepEqual(asked, [1, 1]);
});

test('videos play on the open pages only, and the music says when it plays', () => {
    const { doc, bus, media } = pagesOf(4);
    const nodes = new Map([0, 1, 2].map((i) => {
        const node = doc.createElement('div');
        node.appendChild(media.videoNode({ src: 'v.mp4', loop: false, autoplay: i !== 1 }));
        node.appendChild(media.soundNode({ src: 's.mp3', loop: false }));
        return [i, node];
    }));
    nodes.forEach((node) => node.querySelectorAll('video,audio').forEach((m) => m.play()));
    media.activate(nodes, [1, 2]);
    const playing = (i) => nodes.get(i).querySelectorAll('video,audio').map((m) => !m.paused);
    assert.deepEqual([playing(0), playing(1), playing(2)], [[false, false], [true, true], [true, true]]);
    assert.equal(nodes.get(2).querySelector('video').muted, true, 'playing by itself, muted');
    let told = 0;
    bus.on('musicchanged', () => told++);
    media.toggleMusic();
    assert.deepEqual([told, media.musicPlaying], [0, false], 'no music');
    media.startMusic('music.mp3');
    assert.equal(media.musicPlaying, true);
    media.toggleMusic();
    assert.deepEqual([told, media.musicPlaying], [1, false]);
});

test('the text layer fills the page or places its words, and marks the hits of a search', async () => {
    assert.ok(Math.abs(fillingFontSize(10, 400, 600) - 30 / 400) < 1e-9, 'a short text no larger than a twentieth');
    assert.ok(fillingFontSize(5000, 400, 600) < 0.02);
    const words = JSON.stringify({ pages: { 2: [['Tovex', 10, 20, 100, 30], ['books', 120, 20, 100, 30]] } });
    const { state, pages, textLayer } = pagesOf(3, {
        'book/res/other/search.txt': 'first page text\n\f\nTovex books\n\f\n',
        'book/res/other/words.json': words
    });
    state.double = true;
    const early = pages.pageNode(0);
    assert.equal(early.querySelector('.tv-text'), null, 'no text before it is read');
    let loaded = 0;
    textLayer.bus.on('pagetextsloaded', () => loaded++);
    await textLayer.load();
    assert.equal(loaded, 1);
    assert.equal(early.querySelector('.tv-text').textContent, 'first page text', 'a page built before gets its text');
    const placed = pages.pageNode(1).querySelector('.tv-words');
    assert.deepEqual(placed.querySelectorAll('.tv-word').map((w) => w.textContent), ['Tovex ', 'books']);
    assert.deepEqual(await textLayer.search('BOOKS'), B.searchPages(['first page text', 'Tovex books'], 'BOOKS'));
    pages.markHits();
    assert.equal(pages.pageNode(1).querySelectorAll('.tv-hit').length, 1);
    await textLayer.search('');
    pages.markHits();
    assert.equal(pages.pageNode(1).querySelectorAll('.tv-hit').length, 0, 'an empty search marks nothing');
});
