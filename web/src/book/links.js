// The links of the pages published beside the book (links.json).
import { decodeText } from './text.js';
import { browserAddress, internalPageOfUrl } from './address.js';

// The text of a mail address with its escapes ("%40") read. A per cent sign that starts no escape
// ("100%sure") and escapes that spell no text (a lone byte of a character) stay as written: the
// address still works as a link, and the mail program gets the characters the document shows.
function readEscapes(text) {
    return text.replace(/(?:%[0-9a-f]{2})+/gi, function (run) {
        try {
            return decodeURIComponent(run);
        } catch {
            return run;
        }
    });
}

// What a link of a document leads to: a page of this book ("#page=5"), a mail address ("mailto:");
// anything else is a web address.
export function linkOfTarget(src) {
    const text = browserAddress(src).trim();
    const page = internalPageOfUrl(text);
    if (page > 0) {
        return { type: 'page', page: page };
    }
    if (/^mailto:/i.test(text)) {
        return { type: 'email', email: readEscapes(text.slice(7).split('?')[0]) };
    }
    return { type: 'url', url: text, target: '_blank' };
}

// The page links published beside the book: page number -> [{left, top, width, height, link}].
export function parsePageLinks(bytes) {
    const data = JSON.parse(decodeText(bytes));
    const pages = {};
    Object.keys((data && data.pages) || {}).forEach(function (key) {
        const number = Number(key);
        const list = data.pages[key];
        if (!(number > 0) || !Array.isArray(list)) {
            return;
        }
        pages[number] = list.filter(function (l) {
            return l && l.width > 0 && l.height > 0 && typeof l.src === 'string' && l.src.trim();
        }).map(function (l) {
            return { left: Number(l.x) || 0, top: Number(l.y) || 0, width: Number(l.width), height: Number(l.height),
                link: linkOfTarget(l.src) };
        });
    });
    return pages;
}

export function attachPageLinks(book, pages) {
    book.pages.forEach(function (page, i) {
        page.links = pages[i + 1] || [];
    });
}
