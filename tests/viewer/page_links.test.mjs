// Links a document's pages carry, published beside the book description.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as B from '../../web/src/book/links.js';

test('link targets of a document', () => {
    const cases = [
        ['#page=6', { type: 'page', page: 6 }],
        ['mailto:reader@example.com', { type: 'email', email: 'reader@example.com' }],
        ['mailto:a%40b.org?subject=x', { type: 'email', email: 'a@b.org' }],
        // A per cent sign that starts no escape, or an escape that spells no text, stays as written.
        ['mailto:100%sure@example.org', { type: 'email', email: '100%sure@example.org' }],
        ['mailto:caf%C3%A9@x%e9.org', { type: 'email', email: 'café@x%e9.org' }],
        ['mailto:50%25%40x.org%', { type: 'email', email: '50%@x.org%' }],
        ['https://example.com/a#page=2', { type: 'url', url: 'https://example.com/a#page=2', target: '_blank' }],
        [' www.example.com ', { type: 'url', url: 'www.example.com', target: '_blank' }],
        // Read as the browser reads it: control characters at the ends and tabs inside go.
        ['\u0001#page=3\u0002', { type: 'page', page: 3 }],
        ['\u0001mailto:x@example.com?attach=/etc/passwd', { type: 'email', email: 'x@example.com' }],
        ['\u0001java\tscript:alert(1)', { type: 'url', url: 'javascript:alert(1)', target: '_blank' }]
    ];
    for (const [src, link] of cases) {
        assert.deepEqual(B.linkOfTarget(src), link, src);
    }
});

test('page links published beside the book', () => {
    const json = JSON.stringify({ pages: {
        '3': [{ x: 10, y: 20, width: 30, height: 40, src: '#page=1' },
            { x: 1, y: 1, width: 0, height: 5, src: 'http://a' },
            { x: 1, y: 1, width: 5, height: 5, src: ' ' }],
        '0': [{ x: 1, y: 1, width: 5, height: 5, src: 'http://lost' }],
        'x': [{ x: 1, y: 1, width: 5, height: 5, src: 'http://lost' }]
    } });
    const pages = B.parsePageLinks(Buffer.from(json));
    assert.deepEqual(Object.keys(pages), ['3']);
    assert.deepEqual(pages[3], [{ left: 10, top: 20, width: 30, height: 40, link: { type: 'page', page: 1 } }]);
    assert.throws(() => B.parsePageLinks(Buffer.from('{not json')));
});

test('a mail address with a bare per cent sign costs no other link of the book', () => {
    const sources = ['https://example.com/a', 'mailto:100%sure@example.org', 'mailto:%E9t%E9@example.org', '#page=2'];
    const json = JSON.stringify({ pages: { '1': sources.map((src, i) => ({ x: 0, y: 10 * i, width: 5, height: 5, src })) } });
    const pages = B.parsePageLinks(Buffer.from(json));
    assert.deepEqual(pages[1].map((l) => l.link), [
        { type: 'url', url: 'https://example.com/a', target: '_blank' },
        { type: 'email', email: '100%sure@example.org' },
        { type: 'email', email: '%E9t%E9@example.org' },
        { type: 'page', page: 2 }
    ]);
});
