/*
 * Tovex page editor: the geometry behind the editor, without the DOM.
 *
 * Page coordinates are the book's page pixels, as the elements store them; view
 * coordinates are CSS pixels of the editor's window. An element's box is
 * { left, top, width, height, rotation }: (left, top) is its own top-left corner, the
 * point it turns about, width and height its unturned size, rotation degrees clockwise.
 * The viewer draws elements the same way (transform origin at the top-left corner).
 * Runs in the browser and under Node for the tests.
 */

export const MIN_SIZE = 1;          // smallest width or height a resize leaves, page pixels
export const CLICK_SLOP = 3;        // view pixels a press may move and still count as a click
export const SNAP_DEGREES = 15;     // rotation steps while Shift is held

// The page scaled to fit the view with its aspect kept and centred (Flash's "ShowAll").
export function fitPage(viewWidth, viewHeight, pageWidth, pageHeight) {
    const pw = pageWidth > 0 ? pageWidth : Math.max(1, viewWidth);
    const ph = pageHeight > 0 ? pageHeight : Math.max(1, viewHeight);
    const scale = Math.max(1e-6, Math.min(viewWidth / pw, viewHeight / ph));
    const width = pw * scale;
    const height = ph * scale;
    return { scale: scale, x: (viewWidth - width) / 2, y: (viewHeight - height) / 2, width: width, height: height, pageWidth: pw, pageHeight: ph };
}

export function toPage(fit, x, y) {
    return { x: (x - fit.x) / fit.scale, y: (y - fit.y) / fit.scale };
}

export function toView(fit, x, y) {
    return { x: fit.x + x * fit.scale, y: fit.y + y * fit.scale };
}

// A vector turned clockwise (screen axes, y down) by degrees.
export function turn(x, y, degrees) {
    const a = degrees * Math.PI / 180;
    const c = Math.cos(a);
    const s = Math.sin(a);
    return { x: x * c - y * s, y: x * s + y * c };
}

// A point of the box's own (unturned) frame in page coordinates, and back.
export function boxToPage(box, x, y) {
    const v = turn(x, y, box.rotation || 0);
    return { x: box.left + v.x, y: box.top + v.y };
}

export function pageToBox(box, x, y) {
    return turn(x - box.left, y - box.top, -(box.rotation || 0));
}

export function center(box) {
    return boxToPage(box, box.width / 2, box.height / 2);
}

export function corners(box) {
    return [[0, 0], [box.width, 0], [box.width, box.height], [0, box.height]].map(function (p) { return boxToPage(box, p[0], p[1]); });
}

// The eight resize handles: name and place as fractions of the box.
export const HANDLES = [
    { name: 'nw', fx: 0, fy: 0 }, { name: 'n', fx: 0.5, fy: 0 }, { name: 'ne', fx: 1, fy: 0 },
    { name: 'e', fx: 1, fy: 0.5 }, { name: 'se', fx: 1, fy: 1 }, { name: 's', fx: 0.5, fy: 1 },
    { name: 'sw', fx: 0, fy: 1 }, { name: 'w', fx: 0, fy: 0.5 }
];

function handleOf(name) {
    return HANDLES.find(function (h) { return h.name === name; }) || null;
}

// The handles' places in page coordinates.
export function handlePoints(box) {
    return HANDLES.map(function (h) {
        const p = boxToPage(box, h.fx * box.width, h.fy * box.height);
        return { name: h.name, x: p.x, y: p.y };
    });
}

// The resize cursor for a handle of a box turned by rotation: the direction from the
// box's centre to the handle, to the nearest of the four double arrows.
export function handleCursor(name, rotation) {
    const h = handleOf(name);
    if (!h) {
        return 'default';
    }
    const dx = h.fx - 0.5;
    const dy = h.fy - 0.5;
    const degrees = Math.atan2(dy, dx) * 180 / Math.PI + (rotation || 0);
    const step = ((Math.round(degrees / 45) % 4) + 4) % 4;
    return ['ew-resize', 'nwse-resize', 'ns-resize', 'nesw-resize'][step];
}

// Whether the page point lies on the box, with a margin of slack page pixels around it.
export function contains(box, x, y, slack) {
    const p = pageToBox(box, x, y);
    const m = slack || 0;
    return p.x >= -m && p.y >= -m && p.x <= box.width + m && p.y <= box.height + m;
}

export function moveBox(box, dx, dy) {
    return Object.assign({}, box, { left: box.left + dx, top: box.top + dy });
}

// The box after dragging handle `name` of `start` to the page point (x, y). The side or
// corner opposite the handle stays where it is; keepAspect keeps width : height (an edge
// handle then grows the other side evenly about its middle). A box never becomes smaller
// than MIN_SIZE and never turns inside out.
export function resizeBox(start, name, x, y, keepAspect) {
    const h = handleOf(name);
    if (!h) {
        return Object.assign({}, start);
    }
    const p = pageToBox(start, x, y);
    const w = start.width;
    const ht = start.height;
    const movesX = h.fx !== 0.5;
    const movesY = h.fy !== 0.5;
    let width = w;
    let height = ht;
    if (movesX) {
        width = Math.max(MIN_SIZE, h.fx === 1 ? p.x : w - p.x);
    }
    if (movesY) {
        height = Math.max(MIN_SIZE, h.fy === 1 ? p.y : ht - p.y);
    }
    if (keepAspect && w > 0 && ht > 0) {
        const ratio = w / ht;
        if (movesX && movesY) {
            if (width / w >= height / ht) {
                height = width / ratio;
            } else {
                width = height * ratio;
            }
        } else if (movesX) {
            height = width / ratio;
        } else {
            width = height * ratio;
        }
        if (width < MIN_SIZE || height < MIN_SIZE) {
            const grow = Math.max(MIN_SIZE / width, MIN_SIZE / height);
            width *= grow;
            height *= grow;
        }
    }
    // Where the new box's own top-left corner lies in the old box's frame.
    let x0 = 0;
    let y0 = 0;
    if (movesX) {
        x0 = h.fx === 1 ? 0 : w - width;
    } else {
        x0 = (w - width) / 2;
    }
    if (movesY) {
        y0 = h.fy === 1 ? 0 : ht - height;
    } else {
        y0 = (ht - height) / 2;
    }
    const origin = boxToPage(start, x0, y0);
    return { left: origin.x, top: origin.y, width: width, height: height, rotation: start.rotation || 0 };
}

// Degrees in [-180, 180).
export function normalizeRotation(degrees) {
    return ((degrees % 360) + 540) % 360 - 180;
}

// The angle, in degrees, of the page point as seen from the box's centre.
export function angleFromCenter(box, x, y) {
    const c = center(box);
    return Math.atan2(y - c.y, x - c.x) * 180 / Math.PI;
}

// The box turned about its centre from `start` by the angle the pointer swept since the
// gesture began at startAngle; snap rounds the rotation to SNAP_DEGREES steps.
export function rotateBox(start, startAngle, x, y, snap) {
    let rotation = (start.rotation || 0) + angleFromCenter(start, x, y) - startAngle;
    if (snap) {
        rotation = Math.round(rotation / SNAP_DEGREES) * SNAP_DEGREES;
    }
    return rotateBoxTo(start, normalizeRotation(rotation));
}

// The box turned about its centre to the given rotation.
export function rotateBoxTo(start, rotation) {
    const c = center(start);
    const half = turn(start.width / 2, start.height / 2, rotation);
    return { left: c.x - half.x, top: c.y - half.y, width: start.width, height: start.height, rotation: rotation };
}

// The box nudged by an arrow key: 1 page pixel, 10 with Shift. Null for any other key.
export function nudgeBox(box, key, shift) {
    const step = shift ? 10 : 1;
    const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
    const m = moves[key];
    return m ? moveBox(box, m[0], m[1]) : null;
}

function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
}

// The rectangle a drawn rubber band gives, in whole page pixels inside the page, from the
// view points where the press began and ended. A press that hardly moved is a click: the
// press point with width and height 0 (the host then uses its default size).
export function bandRect(fit, startX, startY, endX, endY) {
    const a = toPage(fit, startX, startY);
    const b = toPage(fit, endX, endY);
    const ax = clamp(a.x, 0, fit.pageWidth);
    const ay = clamp(a.y, 0, fit.pageHeight);
    if (Math.abs(endX - startX) < CLICK_SLOP && Math.abs(endY - startY) < CLICK_SLOP) {
        return { left: Math.round(ax), top: Math.round(ay), width: 0, height: 0 };
    }
    const bx = clamp(b.x, 0, fit.pageWidth);
    const by = clamp(b.y, 0, fit.pageHeight);
    const left = Math.round(Math.min(ax, bx));
    const top = Math.round(Math.min(ay, by));
    return { left: left, top: top, width: Math.round(Math.max(ax, bx)) - left, height: Math.round(Math.max(ay, by)) - top };
}

export function isClick(startX, startY, endX, endY) {
    return Math.abs(endX - startX) < CLICK_SLOP && Math.abs(endY - startY) < CLICK_SLOP;
}

// A scale as the host reads it: at most four decimals, "." as separator.
export function roundScale(value) {
    return Math.round(value * 10000) / 10000;
}

// What the editor reports for an element's box: whole page pixels and degrees, and the
// scales of the size against the content's natural size (naturalWidth/Height; without
// one the element's scales stay as they were).
export function reportOf(box, natural) {
    const n = natural || {};
    const width = Math.max(MIN_SIZE, Math.round(box.width));
    const height = Math.max(MIN_SIZE, Math.round(box.height));
    return {
        left: Math.round(box.left),
        top: Math.round(box.top),
        width: width,
        height: height,
        scaleX: roundScale(n.width > 0 ? width / n.width : (n.scaleX === undefined ? 1 : n.scaleX)),
        scaleY: roundScale(n.height > 0 ? height / n.height : (n.scaleY === undefined ? 1 : n.scaleY)),
        rotation: Math.round(normalizeRotation(box.rotation || 0))
    };
}
