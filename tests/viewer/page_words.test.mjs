// Word positions published beside the book: reading them, laying a page's text layer over the
// words of its picture and finding a search's hits among them.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as B from '../../web/src/book/words.js';

function near(actual, expected, what) {
    assert.ok(Math.abs(actual - expected) < 1e-9, what + ': ' + actual + ' instead of ' + expected);
}

test('word positions published beside the book', () => {
    const json = JSON.stringify({ pages: {
        '2': [['Hello', 36, 41.5, 41, 17], ['', 1, 1, 5, 5], ['flat', 1, 1, 5, 0], [' world ', 80, 41.5, 44, 17], [7, 1, 1, 5, 5]],
        '3': [['gone', 1, 1, 0, 5]],
        '0': [['lost', 1, 1, 5, 5]],
        '1.5': [['lost', 1, 1, 5, 5]],
        'x': [['lost', 1, 1, 5, 5]]
    } });
    const pages = B.parsePageWords(Buffer.from(json));
    assert.deepEqual(Object.keys(pages), ['2']);
    assert.deepEqual(pages[2], [
        { text: 'Hello', left: 36, top: 41.5, width: 41, height: 17 },
        { text: 'world', left: 80, top: 41.5, width: 44, height: 17 }
    ]);
    assert.deepEqual(B.parsePageWords('{"pages":{}}'), {});
    assert.throws(() => B.parsePageWords(Buffer.from('{not json')));
});

test('a word of the text layer covers its box on the page', () => {
    const cases = [
        // word box, page size, width of the word at font size 1, expected placement
        [{ left: 100, top: 200, width: 60, height: 20 }, [500, 800], 2.5,
            { left: 0.2, top: 0.25, fontSize: 0.04, scaleX: 1.2 }],
        [{ left: 0, top: 0, width: 30, height: 10 }, [300, 300], 6,
            { left: 0, top: 0, fontSize: 10 / 300, scaleX: 0.5 }],
        // a text that sets no width (nothing measured) is not stretched
        [{ left: 50, top: 60, width: 30, height: 10 }, [100, 100], 0,
            { left: 0.5, top: 0.6, fontSize: 0.1, scaleX: 1 }]
    ];
    for (const [word, [pw, ph], natural, expected] of cases) {
        const at = B.wordPlacement(word, pw, ph, natural);
        for (const key of Object.keys(expected)) {
            near(at[key], expected[key], JSON.stringify(word) + ' ' + key);
        }
        // On a page shown w pixels wide the font is fontSize * w tall and the stretched text is
        // as wide as the box: natural * font * scaleX = box width * w / page width.
        if (natural > 0) {
            const shown = 640;
            near(natural * at.fontSize * shown * at.scaleX, word.width * shown / pw, 'stretched width');
        }
    }
});

test('hits of a search among the words of a page', () => {
    const words = [
        { text: 'The', left: 10, top: 5, width: 30, height: 10 },
        { text: 'Walrus,', left: 50, top: 5, width: 70, height: 10 },
        { text: 'Caf\u00e9', left: 10, top: 20, width: 40, height: 12 },
        { text: 'walruses', left: 60, top: 20, width: 80, height: 12 }
    ];
    const cases = [
        ['walrus', [{ left: 50, top: 5, width: 60, height: 10 }, { left: 60, top: 20, width: 60, height: 12 }]],
        ['  ', []],
        ['', []],
        ['nothing', []],
        // accents folded as the search folds them
        ['cafe', [{ left: 10, top: 20, width: 40, height: 12 }]],
        ['CAF\u00c9 the', [{ left: 10, top: 5, width: 30, height: 10 }, { left: 10, top: 20, width: 40, height: 12 }]],
        // every place in a word
        ['s', [{ left: 50 + 50, top: 5, width: 10, height: 10 }, { left: 60 + 50, top: 20, width: 10, height: 12 },
            { left: 60 + 70, top: 20, width: 10, height: 12 }]]
    ];
    for (const [query, expected] of cases) {
        const hits = B.wordHits(words, query);
        assert.equal(hits.length, expected.length, query);
        hits.forEach((hit, i) => {
            for (const key of Object.keys(expected[i])) {
                near(hit[key], expected[i][key], query + ' #' + i + ' ' + key);
            }
        });
    }
    // Letters of different widths: the hit covers the width of its own letters.
    const wide = { M: 3, i: 1 };
    const measure = (text) => Array.from(text).reduce((sum, c) => sum + (wide[c] || 2), 0);
    const [hit] = B.wordHits([{ text: 'Mii', left: 0, top: 0, width: 50, height: 5 }], 'ii', measure);
    near(hit.left, 30, 'measured left');
    near(hit.width, 20, 'measured width');
    assert.deepEqual(B.wordHits(null, 'x'), []);
});
