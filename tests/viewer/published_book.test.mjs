// A tiny published book served over loopback http: the page's placeholders and scripts,
// and the viewer's loaders reading the book through real requests.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { B, RES, PROGRAM_RES, makeZip, makeSwf, swfTag, JPEG } from './helpers.mjs';

const MAG = '<?xml version="1.0" encoding="UTF-8"?>\n<book title="Sample" pagewidth="600" pageheight="800" lang="en">' +
    '<background><box anchors="0,0,pw,ph" background="color(13421772)" pos="0"/></background><bookmarks/>' +
    '<chapter bgsound="res/sounds/bg.mp3"><page turningenabled="true"><img width="600" height="800" src="res/pages/page_0000.swf"/></page>' +
    '<page turningenabled="true"><img width="600" height="800" src="res/pages/page_0001.jpg"/></page></chapter></book>';

function publishSample(root) {
    const files = path.join(root, 'files');
    const put = (name, data) => {
        fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
        fs.writeFileSync(path.join(root, name), data);
    };
    // The viewer as the program folder holds it, with its built scripts.
    put('index.html', fs.readFileSync(path.join(PROGRAM_RES, 'files/index.html')));
    for (const name of fs.readdirSync(path.join(PROGRAM_RES, 'files/js'))) {
        put('files/js/' + name, fs.readFileSync(path.join(PROGRAM_RES, 'files/js', name)));
    }
    for (const name of fs.readdirSync(path.join(PROGRAM_RES, 'files/mobile'))) {
        put('files/mobile/' + name, fs.readFileSync(path.join(PROGRAM_RES, 'files/mobile', name)));
    }
    put('files/res/other/style.swf', makeZip([{ name: 'mag.xml', data: MAG }, { name: 'framework.swf', data: fs.readFileSync(path.join(RES, 'other/framework.swf')) }]));
    put('files/res/other/toc.xml', '<?xml version="1.0" encoding="UTF-8"?><toc><item page="2" value="Second"/></toc>');
    put('files/res/other/search.txt', 'first page\r\n\f\r\nsecond page words\r\n\f\r\n');
    put('files/res/pages/page_0000.swf', makeSwf([swfTag(21, Buffer.concat([Buffer.from([1, 0]), JPEG]))]));
    put('files/res/mobile/properties.json', JSON.stringify({ bookProperties: { pages: { defaultValue: { width: { value: '600' }, height: { value: '800' } }, elements: { page: [{ id: { value: '1' } }, { id: { value: '2' } }] } } } }));
    return files;
}

function serve(root) {
    const server = http.createServer((req, res) => {
        const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        const file = path.join(root, rel);
        if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            res.writeHead(404);
            res.end();
            return;
        }
        res.writeHead(200);
        res.end(fs.readFileSync(file));
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function fetchOptional(url) {
    const response = await fetch(url);
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
}

test('published book over http', async (t) => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tovex-viewer-'));
    publishSample(root);
    const server = await serve(root);
    const origin = 'http://127.0.0.1:' + server.address().port + '/';
    t.after(() => {
        server.close();
        fs.rmSync(root, { recursive: true, force: true });
    });

    await t.test('index.html declares UTF-8, keeps the placeholders and loads scripts that exist', async () => {
        const html = await (await fetch(origin + 'index.html')).text();
        assert.match(html, /<meta charset="utf-8">/i);
        for (const placeholder of ['###Title###', '###Keywords###', '###Description###', '###Generator###', '###HomePage###', '###WMODE###', 'UA-xxxx-yy']) {
            assert.ok(html.includes(placeholder), placeholder);
        }
        assert.ok(html.indexOf('<!-- ga -->') < html.indexOf('UA-xxxx-yy'));
        assert.ok(html.lastIndexOf('UA-xxxx-yy') < html.indexOf('<!-- ga end -->'));
        assert.ok(/^[\x00-\x7f]*$/.test(html), 'the template is plain ASCII');
        const scripts = [...html.matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]);
        assert.deepEqual(scripts, ['files/js/swfaddress.js', 'files/js/swfobject.js']);
        for (const src of scripts) {
            assert.equal((await fetch(origin + src)).status, 200, src);
        }
    });

    await t.test('index.html asks for the book\'s first files beside the scripts, and the viewer reads those answers', async () => {
        const html = await (await fetch(origin + 'index.html')).text();
        // The scripts of the head before the analytics block, run as the page runs them.
        const head = html.slice(0, html.indexOf('<!-- ga -->'));
        const run = (address) => {
            const asked = [];
            const page = { URL, location: new URL(address), fetch: (url, options) => { asked.push(url); return fetch(url, options); } };
            page.window = page;
            vm.createContext(page);
            for (const [, source] of head.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
                vm.runInContext(source, page);
            }
            return { asked, early: page.TovexEarly };
        };
        const fromDisk = run('file:///home/reader/book/index.html');
        assert.deepEqual(fromDisk, { asked: [], early: undefined }, 'from disk the viewer reads bookdata.js: nothing is asked for');
        const { asked, early } = run(origin + 'index.html');
        assert.deepEqual(asked, B.BOOK_FILES.map((name) => origin + 'files/' + name));
        // The viewer's loader takes each answer once instead of asking again.
        Object.assign(globalThis, { window: { TovexEarly: early }, location: new URL(origin + 'index.html') });
        const realFetch = globalThis.fetch;
        const again = [];
        globalThis.fetch = (url, options) => { again.push(String(url)); return realFetch(url, options); };
        try {
            const { fetchOptional: viewerFetch } = await import('../../web/src/page/files.js');
            const files = await B.loadBookFiles(origin + 'files/', viewerFetch);
            assert.equal(files.book.title, 'Sample');
            assert.deepEqual(again, []);
            assert.ok(await viewerFetch(origin + 'files/res/other/style.swf'));
            assert.deepEqual(again, [origin + 'files/res/other/style.swf']);
        } finally {
            globalThis.fetch = realFetch;
            delete globalThis.window;
            delete globalThis.location;
        }
    });

    await t.test('the mobile page loads scripts that exist', async () => {
        const html = await (await fetch(origin + 'files/mobile/index.html')).text();
        assert.match(html, /<meta charset="utf-8">/i);
        assert.ok(html.includes('###Title###'));
        for (const [, src] of html.matchAll(/<script src="([^"]+)"/g)) {
            assert.equal((await fetch(new URL(src, origin + 'files/mobile/index.html'))).status, 200, src);
        }
    });

    await t.test('the desktop loader reads mag.xml from the style archive', async () => {
        const files = await B.loadBookFiles(origin + 'files/', fetchOptional);
        assert.equal(files.book.title, 'Sample');
        assert.equal(files.book.pages.length, 2);
        assert.deepEqual(files.toc, [{ page: 2, title: 'Second', children: [] }]);
        assert.equal(files.toolbar.buttons.length, 19, 'the default template stands in for a missing toolbardata.xml');
        assert.deepEqual(files.warnings, []);
        const movie = await fetchOptional(origin + 'files/' + files.book.pages[0].elements[0].src);
        assert.deepEqual(Buffer.from((await B.swfBitmapFromMovie(movie)).bytes), JPEG);
        const search = B.parseSearchText(await fetchOptional(origin + 'files/' + files.book.searchIndex));
        assert.deepEqual(B.searchPages(search, 'words').map((h) => h.page), [2]);
    });

    await t.test('the mobile loader reads properties.json', async () => {
        const files = await B.loadMobileFiles(origin + 'files/', fetchOptional);
        assert.deepEqual(files.book.pages.map((p) => p.elements[0].src), ['res/mobile/page0001_i1.jpg', 'res/mobile/page0002_i1.jpg']);
    });

    await t.test('a book without its description fails with a readable message', async () => {
        await assert.rejects(B.loadBookFiles(origin + 'nothing/', fetchOptional), /mag\.xml/);
        await assert.rejects(B.loadMobileFiles(origin + 'nothing/', fetchOptional), /properties\.json/);
    });

    await t.test('a damaged contents file is reported and the book still opens', async () => {
        fs.writeFileSync(path.join(root, 'files/res/other/toc.xml'), '<toc><item>');
        const files = await B.loadBookFiles(origin + 'files/', fetchOptional);
        assert.equal(files.toc, null);
        assert.equal(files.warnings.length, 1);
        assert.match(files.warnings[0], /^toc\.xml: /);
    });
});

// The global object of a page after the built scripts ran in it, in the order the page loads them.
function pageWithBuiltScripts() {
    const page = {};
    page.window = page;
    page.self = page;
    vm.createContext(page);
    for (const name of ['swfaddress.js', 'swfobject.js']) {
        vm.runInContext(fs.readFileSync(path.join(PROGRAM_RES, 'files/js', name), 'utf8'), page);
    }
    return page;
}

test('the built scripts install the viewer beside its data half', () => {
    const page = pageWithBuiltScripts();
    assert.equal(typeof page.TovexBook.parseMag, 'function');
    assert.equal(typeof page.TovexViewer.start, 'function');
    assert.equal(typeof page.TovexViewer.Viewer.prototype.open, 'function');
    for (const name of ['swfaddress.js', 'swfobject.js']) {
        assert.ok(/^[\x00-\x7f]*$/.test(fs.readFileSync(path.join(PROGRAM_RES, 'files/js', name), 'latin1')), name + ' is plain ASCII');
    }
});

test('the viewer finds the book\'s files through the resolver it is given, else below its base', () => {
    const { Viewer } = pageWithBuiltScripts().TovexViewer;
    const plain = new Viewer({}, { base: 'files/' });
    assert.deepEqual(['res/pages/p.jpg', 'https://example.org/a.png', ''].map((p) => plain.url(p)),
        ['files/res/pages/p.jpg', 'https://example.org/a.png', '']);
    const asked = [];
    const hosted = new Viewer({}, { base: 'movie/', resolve: (p) => { asked.push(p); return 'host:' + p; } });
    assert.equal(hosted.url('/work/res/pages/p.jpg'), 'host:/work/res/pages/p.jpg');
    assert.equal(hosted.url('res/music.mp3'), 'host:res/music.mp3');
    assert.deepEqual(asked, ['/work/res/pages/p.jpg', 'res/music.mp3']);
});
