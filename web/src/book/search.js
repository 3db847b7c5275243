// search.txt, the pages' texts, and searching them.
import { decodeText } from './text.js';

// One text per page: each page is its text line followed by a form-feed line.
export function parseSearchText(source) {
    const text = typeof source === 'string' ? source : decodeText(source);
    const pages = [];
    let current = [];
    text.split(/\r\n|\r|\n/).forEach(function (line) {
        if (line === '\f') {
            pages.push(current.join(' ').replace(/\s+/g, ' ').trim());
            current = [];
        } else if (line) {
            current.push(line);
        }
    });
    if (current.length) {
        pages.push(current.join(' ').replace(/\s+/g, ' ').trim());
    }
    return pages;
}

export function foldCase(s) {
    return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

// Pages whose text holds every word of the query, with a snippet around the first hit.
export function searchPages(pageTexts, query, limit) {
    const words = foldCase(query).split(/\s+/).filter(Boolean);
    const hits = [];
    if (!words.length) {
        return hits;
    }
    for (let i = 0; i < pageTexts.length && hits.length < (limit || 200); i++) {
        const text = pageTexts[i];
        const folded = foldCase(text);
        if (folded.length !== text.length) {
            // Folding changed the length (rare scripts): match on the plain lower case.
            if (!words.every(function (w) { return text.toLowerCase().indexOf(w) >= 0; })) {
                continue;
            }
            hits.push({ page: i + 1, snippet: text.slice(0, 80) });
            continue;
        }
        if (!words.every(function (w) { return folded.indexOf(w) >= 0; })) {
            continue;
        }
        const at = folded.indexOf(words[0]);
        const from = Math.max(0, at - 30);
        const to = Math.min(text.length, at + words[0].length + 50);
        hits.push({ page: i + 1, snippet: (from > 0 ? '...' : '') + text.slice(from, to) + (to < text.length ? '...' : '') });
    }
    return hits;
}
