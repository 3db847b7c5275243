// Drawing the elements of a page, for the viewer and the page editor alike, so that a page looks
// the same while it is designed and when it is read.
import * as B from '../swfaddress.js';
import { el } from './dom.js';
import { fetchOptional, probeImage } from './files.js';

// Positions are in page pixels; percentages let the page scale freely. An element
// saved without a size covers the page when it is the page's picture, else 40 px.
// Elements turn about their top-left corner.
export function placeElement(node, element, pageWidth, pageHeight, position) {
    const pw = pageWidth || element.width || 1;
    const ph = pageHeight || element.height || 1;
    const fallback = position === 0 ? null : 40;
    Object.assign(node.style, {
        left: (element.left / pw * 100) + '%',
        top: (element.top / ph * 100) + '%',
        width: ((element.width || fallback || pw) / pw * 100) + '%',
        height: ((element.height || fallback || ph) / ph * 100) + '%',
        transform: element.rotation ? 'rotate(' + element.rotation + 'deg)' : ''
    });
}

// Stacking, the one rule of the editor, the layer list, the viewer and the published
// book: elements are drawn in the order of the page's element list, element 0 (the
// page's own picture) at the bottom and each later one above the ones before it; the
// elements' `priority` does not change the order.
export function stackElement(node, position) {
    node.style.zIndex = String(position + 1);
}

// A text element; its font size follows the page's scale (--tv-scale).
export function textNode(element) {
    const node = el('div', 'tv-el tv-txt');
    node.textContent = element.content;
    Object.assign(node.style, {
        color: element.color, textAlign: element.align, fontFamily: element.font + ', sans-serif',
        fontSize: 'calc(' + element.size + 'px * var(--tv-scale, 1))',
        fontWeight: element.bold ? 'bold' : 'normal', fontStyle: element.italic ? 'italic' : 'normal',
        textDecoration: element.underline ? 'underline' : 'none'
    });
    return node;
}

// A clickable area: its colour at its alpha.
export function areaNode(element) {
    const node = el('div', 'tv-el tv-area');
    node.style.backgroundColor = element.color;
    node.style.opacity = String(element.alpha);
    return node;
}

// Stands for content a browser cannot show (a Flash movie, a video-service clip).
export function placeholderNode(text) {
    const node = el('div', 'tv-el tv-placeholder');
    node.textContent = text;
    return node;
}

// The picture to show for a movie at url: the bitmap inside it, or the picture of the
// same name beside it; null when there is neither.
export async function pictureOfMovie(url) {
    // From disk only the picture beside it can be shown: the movie cannot be read there.
    const bytes = location.protocol === 'file:' ? null : await fetchOptional(url);
    if (bytes) {
        try {
            const picture = await B.swfBitmapFromMovie(bytes);
            if (picture) {
                return URL.createObjectURL(new Blob([picture.bytes], { type: picture.mime }));
            }
        } catch (e) {
            console.warn(url + ': ' + e.message);
        }
    }
    const candidates = B.pictureCandidates(url);
    for (let i = 0; i < candidates.length; i++) {
        if (await probeImage(candidates[i])) {
            return candidates[i];
        }
    }
    return null;
}
