// The curl of a turning page: where its corner may go, the fold, what the reader sees of the
// page and the matrices that draw it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { B } from './helpers.mjs';

const W = 400;
const H = 560;
const CLOSE = 1e-6;

function area(points) {
    let twice = 0;
    points.forEach((p, i) => {
        const q = points[(i + 1) % points.length];
        twice += p.x * q.y - q.x * p.y;
    });
    return Math.abs(twice) / 2;
}

function near(actual, expected, what, tolerance) {
    assert.ok(Math.abs(actual - expected) <= (tolerance || CLOSE), what + ': ' + actual + ' instead of ' + expected);
}

function nearPoint(actual, expected, what, tolerance) {
    near(actual.x, expected.x, what + ' x', tolerance);
    near(actual.y, expected.y, what + ' y', tolerance);
}

// Signed distance of p from the fold, positive on the hinge's side.
function sideOf(fold, p) {
    return (p.x - fold.x) * fold.nx + (p.y - fold.y) * fold.ny;
}

// A polygon edge that is neither across nor along the page: the page is no longer a rectangle.
function hasSlantedEdge(points) {
    return points.some((p, i) => {
        const q = points[(i + 1) % points.length];
        return Math.abs(p.x - q.x) > 0.5 && Math.abs(p.y - q.y) > 0.5;
    });
}

const CORNERS = [{ fromTop: false, y: H, name: 'bottom corner' }, { fromTop: true, y: 0, name: 'top corner' }];

test('the book\'s flip speed sets how long a turn takes', () => {
    const cases = [[0.5, 700], [0, 1400], [1, 0], [0.8, 280], [3, 0], [-1, 1400], [undefined, 700], [NaN, 700]];
    for (const [speed, ms] of cases) {
        assert.equal(B.turnDuration(speed), ms, String(speed));
    }
    const mag = '<book pagewidth="600" pageheight="800" dragspeed="0.8"><chapter/></book>';
    assert.equal(B.turnDuration(B.parseMag(mag).turnSpeed), 280);
    assert.equal(B.turnDuration(B.parseMag('<book><chapter/></book>').turnSpeed), 700);
});

test('the corner stays where a sheet of paper can take it', () => {
    const cases = [
        // fromTop, asked, expected
        [false, { x: 300, y: 500 }, { x: 300, y: 500 }],
        [false, { x: 300, y: 700 }, { x: 300, y: H }],
        [false, { x: -2 * W, y: H }, { x: -W, y: H }],
        [false, { x: 0, y: H - 2 * W }, { x: 0, y: H - W }],
        [true, { x: -2 * W, y: 0 }, { x: -W, y: 0 }],
        [true, { x: 200, y: -50 }, { x: 200, y: 0 }]
    ];
    for (const [fromTop, asked, expected] of cases) {
        nearPoint(B.constrainCurl(W, H, fromTop, asked), expected, JSON.stringify(asked));
    }
    // Anywhere the pointer goes, the corner keeps its distance from both ends of the hinge.
    for (const fromTop of [false, true]) {
        for (let x = -3 * W; x <= 2 * W; x += 97) {
            for (let y = -H; y <= 2 * H; y += 113) {
                const p = B.constrainCurl(W, H, fromTop, { x, y });
                assert.ok(p.y >= 0 && p.y <= H, 'height ' + JSON.stringify(p));
                assert.ok(Math.hypot(p.x, p.y - (fromTop ? 0 : H)) <= W + CLOSE, 'own edge ' + JSON.stringify(p));
                assert.ok(Math.hypot(p.x, p.y - (fromTop ? H : 0)) <= Math.hypot(W, H) + CLOSE, 'diagonal ' + JSON.stringify(p));
            }
        }
    }
});

test('a turn by click or key takes the corner from the free edge over the hinge', () => {
    for (const corner of CORNERS) {
        nearPoint(B.curlPathPoint(W, H, corner.fromTop, 0), { x: W, y: corner.y }, corner.name + ' start');
        nearPoint(B.curlPathPoint(W, H, corner.fromTop, 1), { x: -W, y: corner.y }, corner.name + ' end');
        assert.equal(B.curlFold(W, H, corner.fromTop, B.curlPathPoint(W, H, corner.fromTop, 0)), null, 'a page at rest has no fold');
        let last = -1;
        for (let p = 0.05; p < 1; p += 0.05) {
            const point = B.curlPathPoint(W, H, corner.fromTop, p);
            const progress = B.curlProgress(W, point);
            near(progress, p, corner.name + ' progress', 0.01);
            assert.ok(progress > last, 'the corner goes one way');
            last = progress;
            // The corner rises off its edge on the way.
            assert.ok(corner.fromTop ? point.y > 0 : point.y < H, corner.name + ' lifted at ' + p);
        }
    }
});

test('the fold lies halfway between the corner and where it is taken', () => {
    for (const corner of CORNERS) {
        for (const point of [{ x: 300, y: corner.fromTop ? 40 : 500 }, { x: 0, y: H / 2 }, { x: -250, y: corner.y }]) {
            const fold = B.curlFold(W, H, corner.fromTop, point);
            near(Math.hypot(fold.nx, fold.ny), 1, 'unit normal');
            near(sideOf(fold, { x: W, y: corner.y }), -fold.depth, corner.name + ': corner beyond the fold');
            near(sideOf(fold, point), fold.depth, corner.name + ': taken point on the hinge side');
            assert.ok(sideOf(fold, { x: 0, y: H / 2 }) > 0, corner.name + ': the hinge keeps its side');
        }
    }
});

test('what is seen of a curling page: no paper gained or lost, inside the book', () => {
    for (const corner of CORNERS) {
        for (const double of [true, false]) {
            for (let p = 0.1; p < 0.95; p += 0.1) {
                const what = corner.name + (double ? ' double ' : ' single ') + p.toFixed(1);
                const shapes = B.curlShapes(W, H, corner.fromTop, B.curlPathPoint(W, H, corner.fromTop, p), double);
                near(area(shapes.front) + area(shapes.below), W * H, what + ': page split in two', 1e-3);
                // The folded part is the uncovered part turned over, less what the book's edges cut.
                assert.ok(area(shapes.flap) <= area(shapes.below) + 1e-3, what + ': flap larger than the lifted part');
                if (double) {
                    assert.ok(area(shapes.flap) > 0.85 * area(shapes.below), what + ': flap cut too much');
                }
                const left = double ? -W : 0;
                shapes.flap.concat(shapes.front).forEach((q) => {
                    assert.ok(q.x >= left - CLOSE && q.x <= W + CLOSE && q.y >= -CLOSE && q.y <= H + CLOSE,
                        what + ': outside the book ' + JSON.stringify(q));
                });
                assert.ok(hasSlantedEdge(shapes.front.concat(shapes.flap)), what + ': the page stays a rectangle');
            }
        }
    }
    const flat = B.curlShapes(W, H, false, { x: W, y: H }, true);
    assert.deepEqual([flat.front.length, flat.flap.length, flat.below.length], [4, 0, 0]);
});

test('the matrices place the curl in the layer over the book', () => {
    const placements = [
        // the right page of a spread, the left one, and a single page of a book read either way
        { hingeX: W, mirrored: false, name: 'right page' },
        { hingeX: W, mirrored: true, name: 'left page' },
        { hingeX: 0, mirrored: false, name: 'single page' },
        { hingeX: W, mirrored: true, name: 'single page, right to left' }
    ];
    for (const place of placements) {
        for (const corner of CORNERS) {
            const what = place.name + ', ' + corner.name;
            const side = place.mirrored ? -1 : 1;
            const point = B.curlPathPoint(W, H, corner.fromTop, 0.4);
            const layout = B.curlLayout({ width: W, height: H, fromTop: corner.fromTop, point, hingeX: place.hingeX, mirrored: place.mirrored });
            const inLayer = (q) => ({ x: place.hingeX + side * q.x, y: q.y });
            assert.deepEqual(B.multiplyMatrix(layout.clip, layout.flat).map((v) => Math.round(v * 1e9) / 1e9 + 0), [1, 0, 0, 1, 0, 0], what + ': flat undoes clip');
            near(layout.frontLeft, place.mirrored ? place.hingeX - W : place.hingeX, what + ': front');
            // The back page's outer corner is where the corner is taken, its edge on the hinge on the fold.
            const back = (q) => B.applyMatrix(layout.back, q);
            const outerX = place.mirrored ? W : 0;
            nearPoint(back({ x: outerX, y: corner.y }), inLayer(point), what + ': back corner', 1e-6);
            const m = layout.back;
            near(m[0] * m[3] - m[1] * m[2], 1, what + ': back turned, not mirrored');
            const fold = B.curlFold(W, H, corner.fromTop, point);
            const layerFold = { x: place.hingeX + side * fold.x, y: fold.y, nx: side * fold.nx, ny: fold.ny };
            // The clip keeps the hinge's side: its box's left edge lies on the fold.
            near(sideOf(layerFold, B.applyMatrix(layout.clip, { x: 0, y: 123 })), 0, what + ': clip edge on the fold');
            assert.ok(sideOf(layerFold, B.applyMatrix(layout.clip, { x: 10, y: 0 })) > 0, what + ': clip on the hinge side');
            // Crease and drop start at the fold and run to either side of it; the shine lies on the back.
            const strip = (matrix, left, q) => {
                const r = B.applyMatrix(matrix, q);
                return { x: r.x + left, y: r.y };
            };
            near(sideOf(layerFold, strip(layout.crease, layout.frontLeft, { x: 0, y: 50 })), 0, what + ': crease at the fold');
            assert.ok(sideOf(layerFold, strip(layout.crease, layout.frontLeft, { x: B.CURL_STRIP_BOX, y: 50 })) > 0, what + ': crease on the front');
            assert.ok(sideOf(layerFold, strip(layout.drop, layout.frontLeft, { x: B.CURL_STRIP_BOX, y: 50 })) < 0, what + ': drop on the page below');
            const shineStart = B.applyMatrix(layout.back, B.applyMatrix(layout.shine, { x: 0, y: 50 }));
            const shineEnd = B.applyMatrix(layout.back, B.applyMatrix(layout.shine, { x: B.CURL_STRIP_BOX, y: 50 }));
            near(sideOf(layerFold, shineStart), 0, what + ': shine at the fold');
            assert.ok(sideOf(layerFold, shineEnd) > 0, what + ': shine on the folded part');
            assert.ok(layout.shade > 0.5, what + ': shaded while lifted');
        }
    }
    const rest = B.curlLayout({ width: W, height: H, fromTop: false, point: { x: W, y: H }, hingeX: W, mirrored: false });
    assert.equal(rest.shade, 0, 'no shade on a page at rest');
    const over = B.curlLayout({ width: W, height: H, fromTop: false, point: { x: -W, y: H }, hingeX: W, mirrored: false });
    near(over.shade, 0, 'no shade on a page turned over');
});
