// Reading the published book's files: XML, style archive, page movies, mag.xml,
// toolbardata.xml, toc.xml, search.txt and properties.json.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { B, RES, makeZip, makeSwf, swfTag, JPEG } from './helpers.mjs';

test('XML reader', async (t) => {
    await t.test('reads elements, attributes, entities, CDATA and skips comments', () => {
        const root = B.parseXml('\uFEFF<?xml version="1.0" encoding="UTF-8"?>\r\n<!-- head -->\n' +
            '<a x="1 &amp; 2" y=\'&#65;&#x42;\'><b/><!-- c --><c>t&lt;x<![CDATA[<raw>]]></c></a>');
        assert.equal(root.name, 'a');
        assert.deepEqual(root.attrs, { x: '1 & 2', y: 'AB' });
        assert.deepEqual(root.children.map((c) => c.name), ['b', 'c']);
        assert.equal(root.children[1].text, 't<x<raw>');
    });
    await t.test('decodes UTF-8 bytes', () => {
        const root = B.parseXml(new TextEncoder().encode('<a v="\u00e9\u4e2d"/>'));
        assert.equal(root.attrs.v, '\u00e9\u4e2d');
    });
    for (const [name, text] of [
        ['unclosed element', '<a><b></a>'],
        ['missing end', '<a><b/>'],
        ['two roots', '<a/><b/>'],
        ['no root', '<?xml version="1.0"?>'],
        ['text outside root', 'junk<a/>'],
        ['bad attribute', '<a x=1/>'],
        ['unterminated comment', '<a><!-- x</a>']
    ]) {
        await t.test('rejects ' + name, () => {
            assert.throws(() => B.parseXml(text), B.XmlError);
        });
    }
});

test('style archive', async (t) => {
    const mag = '<?xml version="1.0" encoding="UTF-8"?><book title="T"/>';
    await t.test('finds mag.xml among stored entries whatever the case', async () => {
        const zip = makeZip([{ name: 'framework.swf', data: 'FWS' }, { name: 'Mag.XML', data: mag }]);
        const archive = B.readZipDirectory(zip);
        assert.deepEqual(archive.entries.map((e) => e.name), ['framework.swf', 'Mag.XML']);
        const bytes = await B.readZipEntry(archive, 'mag.xml');
        assert.equal(new TextDecoder().decode(bytes), mag);
        assert.equal(await B.readZipEntry(archive, 'missing.xml'), null);
    });
    await t.test('reads a deflated entry where the platform can inflate', { skip: typeof DecompressionStream === 'undefined' }, async () => {
        const zip = makeZip([{ name: 'mag.xml', data: mag, deflate: true }]);
        let bytes;
        try {
            bytes = await B.readZipEntry(B.readZipDirectory(zip), 'mag.xml');
        } catch (e) {
            if (/deflate-raw|not supported|Unsupported/i.test(e.message)) {
                t.skip('no raw inflate here');
                return;
            }
            throw e;
        }
        assert.equal(new TextDecoder().decode(bytes), mag);
    });
    await t.test('the shipped style archive is an empty, valid archive', () => {
        const bytes = fs.readFileSync(path.join(RES, 'other/style.swf'));
        assert.deepEqual(B.readZipDirectory(bytes).entries, []);
    });
    await t.test('rejects a file that is not an archive', () => {
        assert.throws(() => B.readZipDirectory(new TextEncoder().encode('FWS not a zip at all, really not')), B.ZipError);
    });
    await t.test('rejects an archive cut short', () => {
        const zip = makeZip([{ name: 'mag.xml', data: mag }]);
        const cut = new Uint8Array(zip.length - 40);
        cut.set(zip.subarray(0, 20));
        cut.set(zip.subarray(zip.length - (cut.length - 20)), 20);
        assert.throws(() => B.readZipDirectory(cut), B.ZipError);
    });
    await t.test('rejects an entry whose bytes changed', async () => {
        const zip = makeZip([{ name: 'mag.xml', data: mag }]);
        zip[40] ^= 0xff;
        await assert.rejects(B.readZipEntry(B.readZipDirectory(zip), 'mag.xml'), B.ZipError);
    });
});

test('page movie pictures', async (t) => {
    const id = Buffer.from([1, 0]);
    await t.test('takes the JPEG of a DefineBitsJPEG2 tag, old stream header dropped', () => {
        for (const data of [JPEG, Buffer.concat([Buffer.from([0xff, 0xd9, 0xff, 0xd8]), JPEG])]) {
            const movie = makeSwf([swfTag(69, [0, 0, 0, 0]), swfTag(21, Buffer.concat([id, data]), true), swfTag(1)]);
            const picture = B.swfBitmap(movie);
            assert.equal(picture.mime, 'image/jpeg');
            assert.deepEqual(Buffer.from(picture.bytes), JPEG);
        }
    });
    await t.test('takes the picture part of a DefineBitsJPEG3 tag and knows PNG data', () => {
        const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 9, 9]);
        const offset = Buffer.alloc(4);
        offset.writeUInt32LE(png.length);
        const movie = makeSwf([swfTag(35, Buffer.concat([id, offset, png, Buffer.from([0x78, 0x9c, 1])]))]);
        const picture = B.swfBitmap(movie);
        assert.equal(picture.mime, 'image/png');
        assert.deepEqual(Buffer.from(picture.bytes), png);
    });
    await t.test('unpacks a compressed movie first', async () => {
        const movie = makeSwf([swfTag(21, Buffer.concat([id, JPEG]))], true);
        assert.equal(B.swfBitmap(movie), null);
        const picture = await B.swfBitmapFromMovie(movie);
        assert.deepEqual(Buffer.from(picture.bytes), JPEG);
    });
    await t.test('gives nothing for a movie without a picture or a damaged one', () => {
        assert.equal(B.swfBitmap(makeSwf([swfTag(1)])), null);
        const cut = makeSwf([swfTag(21, Buffer.concat([id, JPEG]), true)]).subarray(0, 30);
        assert.equal(B.swfBitmap(cut), null);
        assert.equal(B.swfBitmap(new TextEncoder().encode('not a movie')), null);
    });
    await t.test('falls back to the picture files beside a movie', () => {
        assert.deepEqual(B.pictureCandidates('res/pages/page_0000.SWF'), ['res/pages/page_0000.jpg', 'res/pages/page_0000.png']);
        assert.deepEqual(B.pictureCandidates('res/pages/page_0001.png'), ['res/pages/page_0001.png']);
    });
});

test('shipped movies are valid uncompressed movies with one frame', () => {
    for (const name of ['files/book.swf', 'files/js/expressInstall.swf', 'other/framework.swf', 'other/PageEditor.swf']) {
        const bytes = fs.readFileSync(path.join(RES, name));
        assert.equal(bytes.toString('latin1', 0, 3), 'FWS', name);
        assert.equal(bytes.readUInt32LE(4), bytes.length, name);
        const nbits = bytes[8] >> 3;
        const after = 8 + Math.ceil((5 + 4 * nbits) / 8);
        assert.ok(nbits > 0, name);
        assert.equal(bytes.readUInt16LE(after + 2), 1, name + ' frame count');
        assert.deepEqual([...bytes.subarray(bytes.length - 2)], [0, 0], name + ' End tag');
    }
});

const MAG = `<?xml version="1.0" encoding="UTF-8"?>
<book version="1.0" title="Sample &amp; Co" uid="{ABC}" lang="en,de" ltr="false" bgcolor="3355443"
      pagewidth="600" pageheight="800" startpage="3" slidedelay="2.5" zoommaxscale="4" keynextpage="107"
      thumbpath="res/thumbnails/thumb_{{num}}.png" searchindex="res\\other\\search.txt">
  <background><box anchors="0,0,pw,ph" background="gradient(linear-vertical,16711680,255)" pos="0" alpha="0.5"/></background>
  <bookmarks><bookmark title="Start" page="2" color="65280"/><bookmark title="Cover" page="0" color="255"/></bookmarks>
  <chapter bgsound="res/sounds/bg.mp3" fade="1000" bgcolor="4291611852">
    <page bgcolor="4294967295" stiff="true" turningenabled="true">
      <img left="0" top="0" width="600" height="800" src="res/pages/page_0000.swf" page="1"/>
      <txt left="10" top="20" width="100" height="30" content="Hello" color="16711680" size="18" bold="true" linktype="page" page="3"/>
      <area left="5" top="6" width="7" height="8" url="http://example.com" linktype="url" bgcolor="255" alpha="0.3"/>
    </page>
    <spreadpage turningenabled="false">
      <vid src="res/pages/page_0001_elem_1.mp4" preview="res/pages/preview_0001_elem_1.png" autoplay="false"/>
      <snd src="res/pages/page_0001_elem_2.mp3"/>
      <gif src="res/pages/page_0001_elem_3.gif"/>
      <unknown left="1"/>
    </spreadpage>
  </chapter>
</book>`;

test('mag.xml', async (t) => {
    const book = B.parseMag(MAG);
    await t.test('book settings', () => {
        assert.equal(book.title, 'Sample & Co');
        assert.equal(book.ltr, false);
        assert.equal(book.bgColor, '#333333');
        assert.deepEqual([book.pageWidth, book.pageHeight, book.startPage, book.slideDelay], [600, 800, 3, 2.5]);
        assert.deepEqual(book.langs, ['en', 'de']);
        assert.equal(book.zoom.max, 4);
        assert.equal(book.keys.next, 107);
        assert.equal(book.keys.prev, 37);
        assert.equal(book.searchIndex, 'res/other/search.txt');
        assert.equal(book.music, 'res/sounds/bg.mp3');
        // Stored from 0, read from 1: the bookmark entered for page 3 opens page 3.
        assert.deepEqual(book.bookmarks, [{ title: 'Start', page: 3, color: '#00ff00' }, { title: 'Cover', page: 1, color: '#0000ff' }]);
        assert.deepEqual(book.background, { kind: 'gradient', repeat: false, alpha: 0.5, anchors: '0,0,pw,ph', type: 'linear-vertical', colors: ['#ff0000', '#0000ff'] });
    });
    await t.test('pages and their elements', () => {
        assert.equal(book.pages.length, 2);
        const [p0, p1] = book.pages;
        assert.equal(p0.stiff, true);
        assert.equal(p0.bgColor, '#ffffff');
        assert.equal(p1.spread, true);
        assert.equal(p1.turningEnabled, false);
        assert.deepEqual(p0.elements.map((e) => e.kind), ['img', 'txt', 'area']);
        assert.deepEqual(p1.elements.map((e) => e.kind), ['vid', 'snd', 'gif', 'unknown']);
        const txt = p0.elements[1];
        assert.deepEqual([txt.content, txt.color, txt.size, txt.bold, txt.link.type, txt.link.page], ['Hello', '#ff0000', 18, true, 'page', 3]);
        const area = p0.elements[2];
        assert.deepEqual([area.link.type, area.link.url, area.color, area.alpha], ['url', 'http://example.com', '#0000ff', 0.3]);
        assert.equal(p0.elements[0].link.type, 'none');
        assert.deepEqual([p1.elements[0].autoplay, p1.elements[0].loop, p1.elements[0].preview], [false, true, 'res/pages/preview_0001_elem_1.png']);
    });
    await t.test('a book without attributes gets the defaults', () => {
        const bare = B.parseMag('<book/>');
        assert.deepEqual([bare.ltr, bare.startPage, bare.slideDelay, bare.keys.first, bare.keys.fullscreen, bare.langs], [true, 1, 3, 36, 122, ['en']]);
        assert.equal(bare.pages.length, 0);
        assert.equal(bare.background.kind, 'none');
    });
    await t.test('the project form with its wrappers reads the same pages', () => {
        const project = B.parseMag('<book><Chapters><chapter><Pages><page><elem><img src="a.jpg"/></elem>' +
            '<links><link x="1"/></links></page></Pages></chapter></Chapters></book>');
        assert.equal(project.pages.length, 1);
        assert.deepEqual(project.pages[0].elements.map((e) => e.src), ['a.jpg']);
    });
    await t.test('rejects a file that is not a book', () => {
        assert.throws(() => B.parseMag('<template/>'), B.XmlError);
    });
});

test('background box', () => {
    const cases = [
        ['color(13421772)', 'color', '#cccccc'],
        ['image(res/other/background.PNG)', 'image', 'url("res/other/background.PNG") center / cover no-repeat'],
        ['gradient(radial,16777215,0)', 'gradient', 'radial-gradient(circle, #ffffff, #000000)'],
        ['gradient(linear-horziontal,1,2)', 'gradient', 'linear-gradient(to right, #000001, #000002)'],
        ['', 'none', ''],
        ['bogus(1)', 'none', '']
    ];
    for (const [text, kind, css] of cases) {
        const box = B.parseBox({ background: text });
        assert.equal(box.kind, kind, text);
        if (kind === 'color') {
            assert.equal(box.color, css);
        } else {
            assert.equal(B.boxCss(box), css, text);
        }
    }
    assert.equal(B.boxCss(B.parseBox({ background: 'image(a.jpg)', backgroundrepeat: 'True' })), 'url("a.jpg") center / auto repeat');
});

test('toolbardata.xml', async (t) => {
    const buttons = B.BUTTON_NAMES.map((n) => `<button><visible>${['download', 'mute', 'exitfullscreen', 'stop'].includes(n) ? 'false' : 'true'}</visible>` +
        `<filename>res/navbtn/${n}.swf</filename><name>${n}</name><width>40</width><height>40</height></button>`).join('\n');
    const xml = `<?xml version="1.0" encoding="UTF-8"?><template>
      <logo><visible>true</visible><filename>res/other/logo.png</filename><position>0</position><width>80</width><height>40</height><url/></logo>
      <title><visible>true</visible><text>Home</text><url>https://example.org</url><color>65280</color><size>14</size><font>Arial</font><bold>true</bold><italic>false</italic><underline>false</underline></title>
      <pagenum><visible>false</visible><color>16777215</color><size>12</size><font>Tahoma</font><bold>false</bold><italic>false</italic><underline>false</underline></pagenum>
      <language><visible>true</visible></language><searchbox><visible>false</visible></searchbox>
      <buttons>${buttons}</buttons><zoombar><visible>false</visible></zoombar></template>`;
    const tb = B.parseToolbar(xml);
    await t.test('logo, title, page number and boxes', () => {
        assert.deepEqual(tb.logo, { visible: true, file: 'res/other/logo.png', position: 0, width: 80, height: 40, url: '' });
        assert.deepEqual([tb.title.text, tb.title.url, tb.title.color, tb.title.size, tb.title.font, tb.title.bold], ['Home', 'https://example.org', '#00ff00', 14, 'Arial', true]);
        assert.equal(tb.pagenum.visible, false);
        assert.equal(tb.searchbox.visible, false);
        assert.equal(tb.zoombar.visible, false);
    });
    await t.test('nineteen buttons in order with their visibility', () => {
        assert.deepEqual(tb.buttons.map((b) => b.name), B.BUTTON_NAMES);
        assert.deepEqual(tb.buttons.filter((b) => !b.visible).map((b) => b.name), ['download', 'mute', 'exitfullscreen', 'stop']);
        assert.deepEqual(B.defaultToolbar().buttons, tb.buttons);
    });
    await t.test('the logo stands in the corner its position number names', () => {
        const cases = [
            [0, { bottom: false, right: false }],
            [1, { bottom: false, right: true }],
            [2, { bottom: true, right: false }],
            [3, { bottom: true, right: true }],
            // A number the settings never write: the template's first corner.
            [4, { bottom: false, right: false }],
            [-1, { bottom: false, right: false }],
            [NaN, { bottom: false, right: false }]
        ];
        for (const [position, corner] of cases) {
            assert.deepEqual(B.logoCorner(position), corner, String(position));
        }
        assert.deepEqual(B.logoCorner(B.parseToolbar(xml.replace('<position>0</position>', '<position>3</position>')).logo.position),
            { bottom: true, right: true });
    });
});

test('toc.xml', () => {
    const toc = B.parseToc('<?xml version="1.0" encoding="UTF-8"?><toc><item page="1" value="Cover"/>' +
        '<item page="0" value="Part &#8544;"><item page="3" value="Chapter"><item page="4" value="Deep"/></item></item><item page="x" value="Bad"/></toc>');
    assert.deepEqual(toc, [
        { page: 1, title: 'Cover', children: [] },
        { page: 0, title: 'Part \u2160', children: [{ page: 3, title: 'Chapter', children: [{ page: 4, title: 'Deep', children: [] }] }] },
        { page: 0, title: 'Bad', children: [] }
    ]);
    assert.deepEqual(B.parseToc('<toc/>'), []);
});

test('search.txt', async (t) => {
    // Two lines per page: the text (line breaks turned into blanks) and a form feed.
    const text = 'Alpha beta \r\n\f\r\n\r\n\f\r\nCaf\u00e9 cr\u00e8me and more text here \r\n\f\r\n';
    const pages = B.parseSearchText(text);
    await t.test('one text per page, empty pages kept', () => {
        assert.deepEqual(pages, ['Alpha beta', '', 'Caf\u00e9 cr\u00e8me and more text here']);
        assert.deepEqual(B.parseSearchText(''), []);
    });
    await t.test('reads a Western code page file', () => {
        const bytes = Uint8Array.from([0x43, 0x61, 0x66, 0xe9, 0x0d, 0x0a, 0x0c, 0x0d, 0x0a]);
        assert.deepEqual(B.parseSearchText(bytes), ['Caf\u00e9']);
    });
    await t.test('finds pages holding every word, without regard to case and accents', () => {
        assert.deepEqual(B.searchPages(pages, 'BETA').map((h) => h.page), [1]);
        assert.deepEqual(B.searchPages(pages, 'cafe creme').map((h) => h.page), [3]);
        assert.deepEqual(B.searchPages(pages, 'alpha creme'), []);
        assert.deepEqual(B.searchPages(pages, '   '), []);
        assert.match(B.searchPages(pages, 'more')[0].snippet, /more text/);
    });
});

test('properties.json', async (t) => {
    const one = {
        tableOfContent: { tocData: { pageNumber: { value: '1' }, title: { value: '' }, children: { tocData: { pageNumber: { value: '2' }, title: { value: 'Only' }, children: {} } } } },
        bookProperties: {
            pages: { defaultValue: { BGColor: { value: '16711680' }, width: { value: '600' }, height: { value: '800' }, slideshowDelay: { value: '2500' } },
                elements: { page: { links: {}, id: { value: '1' } } } },
            searchIndex: { ext: 'other/search.txt' }, bookId: { value: '{X}' }, bookWidth: { value: '600' }, bookHeight: { value: '800' },
            bookName: { value: 'Mobile' }, bookBG: { src: '', scale: 'scale', width: '600', height: '800', color: '255' },
            rightToLeftMode: { value: 'true' }, singlePageMode: { value: 'false' }, tocVisible: { value: 'false' }, searchVisible: { value: 'true' }
        }
    };
    await t.test('a one-page book, colours swapped back', () => {
        const book = B.parseProperties(JSON.stringify(one), '');
        assert.equal(book.pages.length, 1);
        assert.equal(book.pages[0].elements[0].src, 'res/mobile/page0001_i1.jpg');
        assert.equal(book.pages[0].elements[0].hiRes, 'res/mobile/page0001_i2.jpg');
        assert.equal(book.pages[0].bgColor, '#0000ff');
        assert.equal(book.bgColor, '#ff0000');
        assert.deepEqual([book.ltr, book.slideDelay, book.title, book.searchIndex], [false, 2.5, 'Mobile', 'res/other/search.txt']);
        assert.deepEqual(book.toc, [{ page: 2, title: 'Only', children: [] }]);
        assert.deepEqual([book.visible.toc, book.visible.search], [false, true]);
    });
    await t.test('several pages and links with one or more targets', () => {
        const two = JSON.parse(JSON.stringify(one));
        two.bookProperties.pages.elements.page = [
            { links: { link: [
                { x: { value: '1' }, y: { value: '2' }, width: { value: '3' }, height: { value: '4' }, urls: { url: { src: 'http://a.example' } }, page: { id: '' } },
                { x: { value: '5' }, y: { value: '6' }, width: { value: '7' }, height: { value: '8' }, urls: {}, page: { id: '2' } }
            ] }, id: { value: '1' } },
            { links: {}, id: { value: '2' } }
        ];
        const book = B.parseProperties(two);
        assert.equal(book.pages.length, 2);
        const links = book.pages[0].elements.slice(1);
        assert.deepEqual(links.map((l) => [l.left, l.top, l.width, l.height, l.link.type]), [[1, 2, 3, 4, 'url'], [5, 6, 7, 8, 'page']]);
        assert.equal(links[0].link.url, 'http://a.example');
        assert.equal(links[1].link.page, 2);
        assert.equal(book.pages[1].elements[0].src, 'res/mobile/page0002_i1.jpg');
    });
    await t.test('rejects a description without book properties', () => {
        assert.throws(() => B.parseProperties('{}'));
    });
});

test('a long book opens on the first pages its style archive describes before the rest is in', async (t) => {
    const pages = Array.from({ length: 5 }, (_, i) => '<page><img src="res/pages/page_' + i + '.jpg" width="10" height="10"/>' +
        '<txt content="p\u00e9 ' + i + '"/></page>').join('\n');
    const mag = '<?xml version="1.0" encoding="UTF-8"?>\n<book title="Long" pagewidth="600" pageheight="800" startpage="2"><chapter>' +
        pages + '</chapter></book>';
    const archive = makeZip([{ name: 'mag.xml', data: mag }, { name: 'framework.swf', data: 'FWS' }]);
    // The byte of the archive where text first stands in mag.xml.
    const at = (text) => 30 + 'mag.xml'.length + Buffer.byteLength(mag.slice(0, mag.indexOf(text)));
    await t.test('the pages described in full so far, from the bytes in so far', () => {
        const cases = [
            ['the entry header alone', 20, null],
            ['the book element, no page', at('<page>'), null],
            ['the first page but its end tag', at('</page>'), null],
            ['the first page', at('</page>') + '</page>'.length, 1],
            ['half a character of the fourth page', at('\u00e9 3') + 1, 3],
            ['the whole archive', archive.length, 5]
        ];
        for (const [what, cut, count] of cases) {
            const book = B.bookFromArchiveStart(archive.subarray(0, cut));
            assert.equal(book ? book.pages.length : null, count, what);
            if (book) {
                assert.deepEqual([book.title, book.startPage, book.pages[0].elements[1].content], ['Long', 2, 'p\u00e9 0'], what);
            }
        }
        // An archive that does not begin with mag.xml unpacked is read whole.
        assert.equal(B.bookFromArchiveStart(makeZip([{ name: 'mag.xml', data: mag, deflate: true }])), null);
        assert.equal(B.bookFromArchiveStart(makeZip([{ name: 'framework.swf', data: 'FWS' }, { name: 'mag.xml', data: mag }])), null);
    });
    await t.test('the loader tells the first pages once, and only while the rest is still to come', async () => {
        for (const slow of [true, false]) {
            let finish = null;
            const rest = new Promise((resolve) => { finish = resolve; });
            const told = [];
            const files = await B.loadBookFiles('b/', async (url, onPart) => {
                if (!url.endsWith('style.swf')) {
                    return null;
                }
                onPart(archive.subarray(0, at('page_1')));
                onPart(archive.subarray(0, at('page_3')));
                if (slow) {
                    await rest;
                }
                return archive;
            }, (first) => {
                told.push(first.book.pages.length);
                finish();
            });
            assert.deepEqual(told, slow ? [1] : [], 'slow ' + slow);
            assert.equal(files.book.pages.length, 5);
        }
    });
});
