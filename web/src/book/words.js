// words.json, the places of the pages' words, for the text layer and the search's hits.
import { decodeText } from './text.js';
import { foldCase } from './search.js';

// The word positions published beside the book: page number -> [{text, left, top, width,
// height}] in page coordinates, in reading order. Pages without a usable word are left out.
export function parsePageWords(bytes) {
    const data = JSON.parse(typeof bytes === 'string' ? bytes : decodeText(bytes));
    const pages = {};
    Object.keys((data && data.pages) || {}).forEach(function (key) {
        const number = Number(key);
        const list = data.pages[key];
        if (!(number > 0) || Math.floor(number) !== number || !Array.isArray(list)) {
            return;
        }
        const words = list.filter(function (w) {
            return Array.isArray(w) && typeof w[0] === 'string' && w[0].trim() && Number(w[3]) > 0 && Number(w[4]) > 0;
        }).map(function (w) {
            return { text: w[0].trim(), left: Number(w[1]) || 0, top: Number(w[2]) || 0, width: Number(w[3]), height: Number(w[4]) };
        });
        if (words.length) {
            pages[number] = words;
        }
    });
    return pages;
}

// Where a word of a page's text layer goes, so that its letters cover the word on the page's
// picture: its box's corner as fractions of the page, a font as tall as the box as a fraction
// of the page's width (the measure the page scales by), and the horizontal stretch that makes
// the text as wide as the box. naturalWidth is the word's width set at a font size of 1.
export function wordPlacement(word, pageWidth, pageHeight, naturalWidth) {
    const pw = pageWidth || 1;
    const ph = pageHeight || 1;
    const setWidth = (naturalWidth || 0) * word.height;
    return {
        left: word.left / pw,
        top: word.top / ph,
        fontSize: word.height / pw,
        scaleX: setWidth > 0 ? word.width / setWidth : 1
    };
}

// The boxes of a search's hits among a page's words, in page coordinates: every place where a
// word of the query (as searchPages finds them) stands inside a word of the page, cut out of
// that word by the width of the letters before and in it. measure(text) gives a text's width
// in any unit; without it every letter counts the same.
export function wordHits(words, query, measure) {
    const terms = foldCase(query || '').split(/\s+/).filter(Boolean);
    const hits = [];
    if (!terms.length) {
        return hits;
    }
    const widthOf = measure || function (text) { return text.length; };
    (words || []).forEach(function (word) {
        let text = foldCase(word.text);
        if (text.length !== word.text.length) {
            text = word.text.toLowerCase();
        }
        // Folding that changes a word's length leaves no letter positions: the whole word is the hit.
        const letters = text.length === word.text.length;
        const whole = widthOf(word.text) || 1;
        terms.forEach(function (term) {
            for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length)) {
                const before = letters ? widthOf(word.text.slice(0, at)) / whole : 0;
                const inside = letters ? widthOf(word.text.slice(at, at + term.length)) / whole : 1;
                hits.push({ left: word.left + word.width * before, top: word.top, width: word.width * inside, height: word.height });
            }
        });
    });
    return hits;
}
