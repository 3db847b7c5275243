// The geometry of a page that turns.

// A page that turns is folded along a straight line: the part beyond the fold lies over the
// rest of the page with its back up, and the page below shows where it lifted. Worked out on
// one page with its hinge at x = 0 and its free edge at x = width (y grows downwards); the
// corner that turns is the free edge's bottom corner, or its top corner when fromTop.

// Affine maps as CSS matrix(a, b, c, d, e, f): (x, y) -> (a x + c y + e, b x + d y + f).
export function applyMatrix(m, p) {
    return { x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] };
}

// The map that does m2 first, then m1.
export function multiplyMatrix(m1, m2) {
    return [
        m1[0] * m2[0] + m1[2] * m2[1], m1[1] * m2[0] + m1[3] * m2[1],
        m1[0] * m2[2] + m1[2] * m2[3], m1[1] * m2[2] + m1[3] * m2[3],
        m1[0] * m2[4] + m1[2] * m2[5] + m1[4], m1[1] * m2[4] + m1[3] * m2[5] + m1[5]
    ];
}

export function invertMatrix(m) {
    const det = m[0] * m[3] - m[1] * m[2];
    const a = m[3] / det;
    const b = -m[1] / det;
    const c = -m[2] / det;
    const d = m[0] / det;
    return [a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])];
}

// The part of a convex polygon where the linear function side(p) is not negative.
export function clipPolygon(points, side) {
    const out = [];
    points.forEach(function (p, i) {
        const q = points[(i + 1) % points.length];
        const sp = side(p);
        const sq = side(q);
        if (sp >= 0) {
            out.push(p);
        }
        if ((sp >= 0) !== (sq >= 0)) {
            const t = sp / (sp - sq);
            out.push({ x: p.x + (q.x - p.x) * t, y: p.y + (q.y - p.y) * t });
        }
    });
    return out;
}

export function clipToBox(points, left, top, right, bottom) {
    let shape = clipPolygon(points, function (p) { return p.x - left; });
    shape = clipPolygon(shape, function (p) { return right - p.x; });
    shape = clipPolygon(shape, function (p) { return p.y - top; });
    return clipPolygon(shape, function (p) { return bottom - p.y; });
}

export function curlStart(width, height, fromTop) {
    return { x: width, y: fromTop ? 0 : height };
}

// How long a turn by click or key takes, in ms, for the book's flip speed (0 to 1, the
// default 0.5 giving 700 ms; 1 turns at once).
export function turnDuration(speed) {
    const s = typeof speed === 'number' && isFinite(speed) ? Math.min(1, Math.max(0, speed)) : 0.5;
    return Math.round(1400 * (1 - s));
}

// Where the turning corner may be: within the page's height, no farther from the hinge's end
// on the corner's own edge than the page is wide, nor from its other end than the page's
// diagonal, since paper does not stretch.
export function constrainCurl(width, height, fromTop, point) {
    let x = point.x;
    let y = Math.min(height, Math.max(0, point.y));
    const own = [fromTop ? 0 : height, width];
    const limits = [own, [fromTop ? height : 0, Math.hypot(width, height)], own];
    limits.forEach(function (limit) {
        const dy = y - limit[0];
        const d = Math.hypot(x, dy);
        if (d > limit[1]) {
            x = x * limit[1] / d;
            y = limit[0] + dy * limit[1] / d;
        }
    });
    return { x: x, y: y };
}

// The corner's way on a turn by click or key, progress 0 (page down) to 1 (turned over): it
// rises a little from its edge at the start, as a hand takes a page, and comes down flat on
// the far side of the hinge.
export const CURL_LIFT = 0.12;

export function curlPathPoint(width, height, fromTop, progress) {
    const p = Math.min(1, Math.max(0, progress));
    const lift = height * CURL_LIFT * Math.sin(Math.PI * p) * (1 - p * 0.6);
    const start = curlStart(width, height, fromTop);
    return constrainCurl(width, height, fromTop, { x: width - 2 * width * p, y: start.y + (fromTop ? lift : -lift) });
}

// How far a turn has come with its corner at point: 0 down, 1 turned over.
export function curlProgress(width, point) {
    return Math.min(1, Math.max(0, (width - point.x) / (2 * width)));
}

// The fold for the corner at point: the line halfway between the corner's place on the page
// and point, as { x, y } on the line, the unit normal (nx, ny) towards the hinge's side, and
// depth, the distance from the fold to the lifted corner. Null while the page lies flat.
export function curlFold(width, height, fromTop, point) {
    const start = curlStart(width, height, fromTop);
    const dx = point.x - start.x;
    const dy = point.y - start.y;
    const length = Math.hypot(dx, dy);
    if (length < 1e-6) {
        return null;
    }
    return { x: (start.x + point.x) / 2, y: (start.y + point.y) / 2, nx: dx / length, ny: dy / length, depth: length / 2 };
}

export function reflectOverFold(fold, p) {
    const d = 2 * ((p.x - fold.x) * fold.nx + (p.y - fold.y) * fold.ny);
    return { x: p.x - d * fold.nx, y: p.y - d * fold.ny };
}

// What the reader sees of a turn, as polygons on the page: the part of the turning page still
// lying down (front), its folded part with the back up (flap) and the part of the page below
// that it uncovered (below). The flap is cut to the book: the page's own width on either side
// of the hinge in a double view (double), the page alone in a single one.
export function curlShapes(width, height, fromTop, point, double) {
    const page = [{ x: 0, y: 0 }, { x: width, y: 0 }, { x: width, y: height }, { x: 0, y: height }];
    const fold = curlFold(width, height, fromTop, point);
    if (!fold) {
        return { fold: null, front: page, flap: [], below: [] };
    }
    const side = function (p) { return (p.x - fold.x) * fold.nx + (p.y - fold.y) * fold.ny; };
    const lifted = clipPolygon(page, function (p) { return -side(p); });
    const flap = lifted.map(function (p) { return reflectOverFold(fold, p); }).reverse();
    return {
        fold: fold,
        front: clipPolygon(page, side),
        flap: clipToBox(flap, double ? -width : 0, 0, width, height),
        below: lifted
    };
}

// A box of boxWidth x boxLength laid across the fold line: its left edge on the line, centred
// on origin, its width running thickness along normal.
export function stripMatrix(origin, normal, thickness, boxWidth, boxLength) {
    const k = thickness / boxWidth;
    const ux = -normal.y;
    const uy = normal.x;
    return [k * normal.x, k * normal.y, ux, uy, origin.x - ux * boxLength / 2, origin.y - uy * boxLength / 2];
}

export const CURL_STRIP_BOX = 100;

// The CSS matrices that draw a turn in a layer over the book. turn: { width, height, fromTop,
// point } as above, hingeX (the hinge's x in the layer) and mirrored (the page lies left of
// its hinge). The layer holds:
// - clip: a square of side size that keeps the hinge's side of the fold, and in it flat
//   (its inverse), in which the rest is placed in layer coordinates;
// - the turning page's front at frontLeft, and back, which takes the box of the page on its
//   back (at 0, 0) from where that page lies once turned onto the folded part;
// - shading strips of CURL_STRIP_BOX px wide boxes of length size: crease on the front and
//   drop on the page below (both in the front box's coordinates), shine on the back (in the
//   back's box); their thickness grows as the page lifts. shade (0 to 1) is how strong they are.
export function curlLayout(turn) {
    const w = turn.width;
    const h = turn.height;
    const fold = curlFold(w, h, turn.fromTop, turn.point) || { x: w, y: 0, nx: -1, ny: 0, depth: 0 };
    const s = turn.mirrored ? -1 : 1;
    const size = Math.ceil(4 * (w + h));
    const origin = { x: turn.hingeX + s * fold.x, y: fold.y };
    const normal = { x: s * fold.nx, y: fold.ny };
    const frontLeft = turn.mirrored ? turn.hingeX - w : turn.hingeX;
    const backLeft = turn.mirrored ? turn.hingeX : turn.hingeX - w;
    const clip = stripMatrix(origin, normal, size, size, size);
    const dot = 2 * (origin.x * normal.x + origin.y * normal.y);
    const reflect = [1 - 2 * normal.x * normal.x, -2 * normal.x * normal.y, -2 * normal.x * normal.y,
        1 - 2 * normal.y * normal.y, dot * normal.x, dot * normal.y];
    const mirror = [-1, 0, 0, 1, 2 * turn.hingeX, 0];
    const back = multiplyMatrix(reflect, multiplyMatrix(mirror, [1, 0, 0, 1, backLeft, 0]));
    const toBack = invertMatrix(back);
    const inFront = { x: origin.x - frontLeft, y: origin.y };
    const backNormal = { x: toBack[0] * normal.x + toBack[2] * normal.y, y: toBack[1] * normal.x + toBack[3] * normal.y };
    const reach = Math.min(fold.depth, w);
    return {
        size: size,
        frontLeft: frontLeft,
        clip: clip,
        flat: invertMatrix(clip),
        back: back,
        crease: stripMatrix(inFront, normal, 0.12 * w + 0.25 * reach, CURL_STRIP_BOX, size),
        drop: stripMatrix(inFront, { x: -normal.x, y: -normal.y }, 0.04 * w + 0.2 * reach, CURL_STRIP_BOX, size),
        shine: stripMatrix(applyMatrix(toBack, origin), backNormal, 0.1 * w + 0.45 * reach, CURL_STRIP_BOX, size),
        shade: Math.sin(Math.PI * Math.min(1, fold.depth / w))
    };
}
