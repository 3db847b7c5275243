// The open view laid out in the stage, the curls made ready for the next turns, and the sharp
// drawing of pages whose pictures have too few pixels, with its documents opened ahead.
import test from 'node:test';
import assert from 'node:assert/strict';
import { install } from './fake_dom.mjs';
import { bookOf, url } from './viewer_fixtures.mjs';
import { EventBus } from '../../web/src/viewer/event_bus.js';
import { ViewState } from '../../web/src/viewer/view_state.js';
import { BookBox } from '../../web/src/viewer/book_box.js';
import { Layout } from '../../web/src/viewer/layout.js';
import { CurlStages } from '../../web/src/viewer/curl_stage.js';
import { documentsAhead, drawsDocuments, SharpZoom } from '../../web/src/viewer/sharp_zoom.js';
import { turnSides } from '../../web/src/viewer/turn_sides.js';
import { TEXTS } from '../../web/src/viewer/texts.js';

// Page nodes made on demand, each with a picture, a text layer and a drawing from the document.
function pagesOf(doc, state) {
    const nodes = new Map();
    const pageNode = (i) => {
        if (i === null || i === undefined) {
            return null;
        }
        if (!nodes.has(i)) {
            const node = doc.createElement('div');
            node.className = 'tv-page';
            const img = doc.createElement('img');
            img.className = 'tv-el tv-img';
            img.src = 'page_' + i + '.jpg';
            img.complete = true;
            img.style.zIndex = '1';
            const text = doc.createElement('div');
            text.className = 'tv-text';
            node.append(img, text);
            nodes.set(i, node);
        }
        return nodes.get(i);
    };
    return { state, nodes, pageNode, trim() {}, decode() {}, activateMedia() {} };
}

// A stage of width x height over a book of count pages.
function layoutOf(count, width, height) {
    const doc = install();
    globalThis.location = { hash: '', protocol: 'http:', href: 'http://localhost/book/index.html' };
    globalThis.history = { replaceState: (data, title, address) => { location.hash = address; } };
    const bus = new EventBus();
    const state = new ViewState(bookOf(count));
    const pages = pagesOf(doc, state);
    const bookBox = new BookBox(state, pages);
    bookBox.build([]);
    const seen = { hidden: 0, staged: 0, sharpened: 0 };
    const layout = new Layout(bus, state, TEXTS, pages, {
        bookBox: bookBox, curlStages: { hide: () => seen.hidden++, stageAhead: () => seen.staged++ }, sharpZoom: { sharpen: () => seen.sharpened++ }
    });
    const host = doc.createElement('div');
    const stage = doc.createElement('main');
    const live = doc.createElement('div');
    const size = { width: width, height: height };
    host.clientWidth = stage.clientWidth = width;
    stage.getBoundingClientRect = () => Object.assign({ left: 0, top: 0 }, size);
    layout.setElements(host, stage, live);
    return { bus, state, pages, bookBox, layout, host, stage, live, seen, size };
}

test('the layout fits the book, shows the open view and tells what it shows', () => {
    const { bus, state, pages, bookBox, layout, host, stage, live, seen } = layoutOf(6, 1200, 800);
    const heard = [];
    bus.on('layout', (e) => heard.push(['layout', e.narrow]));
    bus.on('viewchanged', (e) => heard.push(['view', e.label, e.atStart, e.atEnd]));
    state.view = 1;
    layout.layout();
    assert.deepEqual([state.double, host.classList.contains('tv-double')], [true, true]);
    assert.deepEqual([bookBox.shown('left'), bookBox.shown('right')], [pages.nodes.get(1), pages.nodes.get(2)]);
    assert.deepEqual(heard, [['layout', false], ['view', '2-3', false, false]]);
    assert.deepEqual([live.textContent, location.hash], ['Page 2-3 of 6', '#page=2']);
    assert.deepEqual(seen, { hidden: 1, staged: 1, sharpened: 1 });
    // Narrowed to one page, the book keeps the first page it showed open.
    host.clientWidth = stage.clientWidth = 500;
    stage.getBoundingClientRect = () => ({ left: 0, top: 0, width: 500, height: 800 });
    layout.layout();
    assert.deepEqual([state.double, state.currentPages(), bookBox.shown('right')], [false, [1], null]);
    assert.deepEqual(heard.slice(2), [['layout', true], ['view', '2', false, false]]);
    // Nothing moves under a turning page.
    state.turning = true;
    state.view = 4;
    layout.render();
    assert.equal(bookBox.shown('left'), pages.nodes.get(1));
});

test('the curl stages copy the pages of the next turns and are filled again when a page changes', () => {
    const { state, pages, bookBox, layout } = layoutOf(8, 1200, 800);
    state.view = 1;
    layout.layout();
    const stages = new CurlStages(state, pages, bookBox);
    stages.build();
    const sides = turnSides(state, 2);
    const stage = stages.stageOf(true);
    stages.ready(stage, sides);
    const key = stage.key;
    assert.ok(key.length > 0);
    // The sheet's front (page 2), back (page 3) and the page it uncovers (page 4), without their
    // text layers.
    assert.deepEqual(stage.faces.map((f) => f.page), [2, 3, 4]);
    assert.deepEqual(stage.front.querySelector('.tv-curl-page img').src, 'page_2.jpg');
    assert.equal(stage.front.querySelector('.tv-text'), null);
    assert.equal(stages.current(stage), true);
    const before = stage.front.firstChild;
    stages.ready(stage, sides);
    assert.equal(stage.front.firstChild, before, 'made ready once');
    pages.nodes.get(2).querySelector('img').src = 'page_2_loaded.jpg';
    assert.equal(stages.current(stage), false, 'a picture that changed makes the copy old');
    stages.ready(stage, sides);
    assert.equal(stage.front.querySelector('.tv-curl-page img').src, 'page_2_loaded.jpg');
    stages.fill(stage, null);
    assert.deepEqual([stage.faces, stage.key, stage.front.querySelector('.tv-curl-page')], [[], '', null]);
});

test('the sharp drawing is wanted only where a page movie\'s picture has too few pixels', () => {
    const { state, pages, layout, stage } = layoutOf(4, 1200, 800);
    state.book.pages.forEach((page, i) => { page.elements[0].src = i === 1 ? 'pages/page_2.swf' : page.elements[0].src; });
    state.view = 1;
    layout.layout();
    const sharp = new SharpZoom(state, pages, url);
    sharp.setStage(stage);
    globalThis.devicePixelRatio = 2;
    const picture = pages.nodes.get(1).querySelector('img');
    picture.getBoundingClientRect = () => ({ width: 300 });
    const cases = [
        // natural width, lacks pixels
        [600, false],
        [599, true],
        [0, false]
    ];
    for (const [natural, lacks] of cases) {
        picture.naturalWidth = natural;
        assert.equal(sharp.lacksPixels(1), lacks, 'a picture ' + natural + ' pixels wide shown on 600');
    }
    assert.equal(sharp.lacksPixels(2), false, 'a page of a picture, not a movie');
    // A drawing of a page no longer wanted goes.
    const node = pages.nodes.get(1);
    const layer = node.ownerDocument.createElement('div');
    layer.className = 'tv-el tv-sharp';
    node.appendChild(layer);
    node.dataset.sharp = 'key';
    picture.naturalWidth = 600;
    sharp.sharpen();
    assert.deepEqual([node.querySelector('.tv-sharp'), node.dataset.sharp], [null, undefined]);
});

test('the documents opened ahead of the first zoom in are those of the pages shown', () => {
    const movies = bookOf(4, { zoommaxscale: 5 });
    movies.pages[1].elements[0].src = 'pages/page_2.swf';
    const cases = [
        // book, draws documents
        [bookOf(4, { zoommaxscale: 5 }), false],
        [movies, true],
        [Object.assign({}, movies, { zoom: Object.assign({}, movies.zoom, { max: 1 }) }), false]
    ];
    cases.forEach(([book, draws], i) => assert.equal(drawsDocuments(book), draws, 'book ' + i));
    const zoom = { pages: { 2: { document: 'res/zoom/doc_2.pdf', page: 1 }, 3: { document: 'res/zoom/doc_2.pdf', page: 2 },
        4: { document: 'res/zoom/doc_1.pdf', page: 7 } } };
    const ahead = [
        // zoom description, pages shown, documents with their pages
        [zoom, [1, 2], [{ document: 'res/zoom/doc_2.pdf', pages: [1, 2] }]],
        [zoom, [2, 3], [{ document: 'res/zoom/doc_2.pdf', pages: [2] }, { document: 'res/zoom/doc_1.pdf', pages: [7] }]],
        [zoom, [0], [{ document: 'res/zoom/doc_2.pdf', pages: [] }]],
        [{ pages: {} }, [0], []],
        [null, [0], []]
    ];
    ahead.forEach(([description, shown, documents]) => assert.deepEqual(documentsAhead(description, shown), documents, 'shown ' + shown));
});

test('the library, the document and the pages shown are read before any zoom, once nothing turns or loads', async () => {
    const { state, pages, layout, stage } = layoutOf(4, 1200, 800);
    state.book.zoom.max = 5;
    state.book.pages.forEach((page, i) => { page.elements[0].src = 'pages/page_' + (i + 1) + '.swf'; });
    state.view = 1;
    layout.layout();
    const description = { pages: {} };
    [1, 2, 3, 4].forEach((p) => { description.pages[p] = { document: 'res/zoom/doc_1.pdf', page: p }; });
    let served = null; // the document's size and whether its server reads it in part
    const asked = [];
    globalThis.fetch = async (address, options) => {
        asked.push((options && options.method === 'HEAD' ? 'HEAD ' : '') + address);
        const headers = { 'Content-Length': String(served.bytes), 'Accept-Ranges': served.ranges ? 'bytes' : 'none' };
        const body = address.endsWith('zoom.json') ? JSON.stringify(description) : '%PDF';
        return { ok: true, headers: { get: (name) => headers[name] || null }, arrayBuffer: async () => new TextEncoder().encode(body).buffer };
    };
    let opened = [];
    let read = [];
    const pdf = {
        getPage: async (number) => ({
            getViewport: ({ scale }) => ({ width: 612 * scale, height: 792 * scale }),
            render: () => ({ promise: Promise.resolve(read.push(number)) })
        })
    };
    globalThis.pdfjsLib = { GlobalWorkerOptions: {}, getDocument: (source) => ({ promise: Promise.resolve(opened.push(source) && pdf) }) };

    // A page turns and a picture of the pages around is loading: nothing is asked for yet.
    served = { bytes: 200000, ranges: true };
    let sharp = new SharpZoom(state, pages, url);
    sharp.setStage(stage);
    state.turning = true;
    const loading = pages.nodes.get(2).querySelector('img');
    loading.complete = false;
    const prepared = sharp.prepare();
    assert.equal(sharp.prepare(), prepared, 'prepared once');
    await new Promise((resolve) => setTimeout(resolve, 30));
    assert.deepEqual(asked, []);
    state.turning = false;
    await new Promise((resolve) => setTimeout(resolve, 30));
    assert.deepEqual(asked, [], 'a picture still loading');
    loading.complete = true;
    await prepared;
    assert.deepEqual(asked, ['book/res/zoom/zoom.json', 'HEAD http://localhost/book/book/res/zoom/doc_1.pdf']);
    assert.deepEqual([opened.map((source) => [source.url, source.disableAutoFetch, source.disableStream]), read],
        [[['http://localhost/book/book/res/zoom/doc_1.pdf', true, true]], [2, 3]], 'the document opened to be read in part and the pages shown read');
    assert.equal(await sharp.pdfDocument('res/zoom/doc_1.pdf'), pdf, 'the first zoom finds it open');
    assert.equal(asked.length, 2, 'read once');

    // What a reader who never zooms would pay for is not read ahead: a large document (a few
    // hundred pages of text, a few pages of scans), or anything on a slow link or saving data.
    const cases = [
        // served document, navigator.connection, documents opened, pages read
        [{ bytes: 2300000, ranges: true }, undefined, 0, []],
        [{ bytes: 4 * 3800000, ranges: false }, undefined, 0, []],
        [{ bytes: 400000, ranges: false }, undefined, 1, [2, 3]],
        [{ bytes: 200000, ranges: true }, { effectiveType: '4g', downlink: 1.5, saveData: false }, 1, [2, 3]],
        [{ bytes: 200000, ranges: true }, { effectiveType: '4g', downlink: 10, saveData: true }, null, []],
        [{ bytes: 200000, ranges: true }, { effectiveType: '3g', downlink: 1.4 }, null, []],
        [{ bytes: 200000, ranges: true }, { downlink: 0.6 }, null, []]
    ];
    for (const [document, connection, openedCount, pagesRead] of cases) {
        served = document;
        globalThis.navigator = connection ? { connection } : undefined;
        asked.length = 0;
        opened = [];
        read = [];
        sharp = new SharpZoom(state, pages, url);
        sharp.setStage(stage);
        await sharp.prepare();
        const what = JSON.stringify([document, connection]);
        if (openedCount === null) {
            assert.deepEqual(asked, [], what + ': nothing asked for');
        }
        assert.equal(opened.length, openedCount || 0, what + ': documents opened');
        assert.deepEqual(read, pagesRead, what + ': pages read');
    }
    delete globalThis.navigator;
    delete globalThis.pdfjsLib;
});
