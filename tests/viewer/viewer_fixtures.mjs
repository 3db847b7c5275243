// Small books for the viewer's components, read by the data half as a published mag.xml.
import { B } from './helpers.mjs';

// A book of `count` pages, each a picture; attrs are the book's attributes and pageAttrs(i) those
// of page i (stiff, turningenabled, bgcolor, ...).
export function bookOf(count, attrs, pageAttrs) {
    const attributes = Object.assign({ pagewidth: 400, pageheight: 600 }, attrs);
    const pages = Array.from({ length: count }, (_, i) => {
        const extra = pageAttrs ? pageAttrs(i) || {} : {};
        const list = Object.keys(extra).map((k) => ' ' + k + '="' + extra[k] + '"').join('');
        return '<page' + list + '><img src="pages/page_' + (i + 1) + '.jpg" width="400" height="600"/></page>';
    }).join('');
    const list = Object.keys(attributes).map((k) => ' ' + k + '="' + attributes[k] + '"').join('');
    return B.parseMag('<book' + list + '><chapter>' + pages + '</chapter></book>');
}

// Resolves a book's path as the viewer of a book under "book/" does.
export function url(path) {
    return 'book/' + path;
}
