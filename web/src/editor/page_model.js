/*
 * Tovex page editor: the page's elements as the editor keeps them, without the DOM.
 *
 * Element XML is read by the viewer's reader (swfaddress.js), so the editor and the book
 * read an element alike; the editor adds what it needs to edit it: the look it is drawn
 * with, its natural size for the scales, and its box.
 * Indices are places in the page's element list, as the host counts them: element 0 is
 * the page's own picture and is never selected, moved or removed.
 * Runs in the browser and under Node for the tests.
 */
import * as B from '../swfaddress.js';
import * as G from './geometry.js';
import { kindsOfTag } from './element_kinds.js';

export const FALLBACK_SIZE = 40;    // an element saved without a size, as the viewer draws it
export const HIT_SLACK = 4;         // view pixels around an element that still hit it

function num(value, fallback) {
    const n = Number(value);
    return value !== undefined && value !== '' && Number.isFinite(n) ? n : fallback;
}

function isTrue(value) {
    return String(value || '').trim().toLowerCase() === 'true';
}

// How an element is drawn: 'image', 'gif', 'movie', 'clip' (video service), 'text',
// 'sound', 'video', 'area', or 'none' for an element of no known kind.
export function lookOf(element, tag, attrs) {
    switch (tag) {
    case 'img':
    case 'gif':
        if (element.videoService) {
            return 'clip';
        }
        if (/\.swf$/i.test(element.src)) {
            return 'movie';
        }
        // A GIF comes back from the host tagged "img": its file still makes it a GIF.
        if (tag === 'gif' || /\.gif$/i.test(element.src)) {
            return 'gif';
        }
        // A movie element not yet given its file is the only image made active-only.
        return !element.src && isTrue(attrs.onlywhenactive) ? 'movie' : 'image';
    default: {
        // Every other tag names one kind.
        const kinds = kindsOfTag(tag);
        return kinds.length === 1 ? kinds[0].drawing : 'none';
    }
    }
}

// One element from its parsed XML node.
export function readElementNode(node) {
    const element = B.readElement(node);
    const a = node.attrs;
    element.tag = node.name;
    element.look = lookOf(element, node.name, a);
    const area = node.name === 'area';
    element.natural = {
        width: num(area ? a.orgWidth : a.orgwd, 0),
        height: num(area ? a.orgHeight : a.orght, 0),
        scaleX: element.scaleX,
        scaleY: element.scaleY
    };
    return element;
}

export function readElementXml(text) {
    return readElementNode(B.parseXml(text));
}

// A page in publish form (the page element holding its elements): the page's
// attributes and its elements in list order.
export function readPage(text) {
    const root = B.parseXml(text);
    return { attrs: root.attrs, elements: root.children.filter(function (c) { return c.name !== 'links'; }).map(readElementNode) };
}

export function readPageXml(text) {
    return readPage(text).elements;
}

// The element's box in page pixels; a missing size as the viewer draws it.
export function boxOf(element, position, pageWidth, pageHeight) {
    const fallbackW = position === 0 ? pageWidth : FALLBACK_SIZE;
    const fallbackH = position === 0 ? pageHeight : FALLBACK_SIZE;
    return {
        left: element.left,
        top: element.top,
        width: element.width || fallbackW || FALLBACK_SIZE,
        height: element.height || fallbackH || FALLBACK_SIZE,
        rotation: element.rotation || 0
    };
}

export function setBox(element, box) {
    element.left = box.left;
    element.top = box.top;
    element.width = box.width;
    element.height = box.height;
    element.rotation = box.rotation;
}

// What the editor reports for the element with the given box (see geometry reportOf).
export function reportOf(element, box) {
    return G.reportOf(box, element.natural);
}

// Whether i names one of the user's elements of a list of length count.
export function isUserIndex(i, count) {
    return Number.isInteger(i) && i >= 1 && i < count;
}

// Moves list[from] to place `to`; false (and no change) when either is not a user's element.
export function moveItem(list, from, to) {
    if (!isUserIndex(from, list.length) || !isUserIndex(to, list.length)) {
        return false;
    }
    const item = list.splice(from, 1)[0];
    list.splice(to, 0, item);
    return true;
}

// Takes list[index] out; null (and no change) when it is not a user's element.
export function removeItem(list, index) {
    if (!isUserIndex(index, list.length)) {
        return null;
    }
    return list.splice(index, 1)[0];
}

// The topmost user's element under the page point (x, y), or 0. boxes[i] is element i's
// box; slack is in page pixels.
export function elementAt(boxes, x, y, slack) {
    for (let i = boxes.length - 1; i >= 1; i--) {
        if (boxes[i] && G.contains(boxes[i], x, y, slack)) {
            return i;
        }
    }
    return 0;
}
