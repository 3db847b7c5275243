// The curl's stages made ready ahead: copies of the pages of the turns forwards and back, put in
// place and painted while the browser is idle, so that a turn starts by showing one (curl.js).
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { cancelIdleWork, idleWork } from '../page/idle.js';
import { turnSides } from './turn_sides.js';

// What a page node shows that a copy of it must follow: the addresses of its pictures and the
// thumbnail standing in until its picture is there.
function curlLook(node) {
    return Array.from(node.querySelectorAll('img'), function (img) { return img.src; }).concat(node.style.backgroundImage).join('\n');
}

// Which build of a page node a copy of it was made from: a number a node, given when first
// asked, so that a copy tells a rebuilt node from its own without holding the node alive.
const nodeBuilds = new WeakMap();
let lastBuild = 0;
function buildOf(node) {
    if (!nodeBuilds.has(node)) {
        nodeBuilds.set(node, ++lastBuild);
    }
    return nodeBuilds.get(node);
}

// The parts of a page a copy of it for the curl leaves out: its text layer, hidden while a page
// turns, and its drawing from the document, which goes along at the turn (see Curl.start).
export function curlSkips(node) {
    return node.classList.contains('tv-text') || node.classList.contains('tv-sharp');
}

// The geometry of a curl showing sides on pages of the fit's size, its corner where the turn
// starts: the bottom corner, or the top one with fromTop.
export function curlGeometry(fit, double, sides, fromTop) {
    const w = fit.pageWidth;
    const h = fit.pageHeight;
    return {
        width: w, height: h, fromTop: fromTop, mirrored: sides.hinge === 'right',
        hingeX: double || sides.hinge === 'right' ? w : 0, point: { x: w, y: fromTop ? 0 : h }
    };
}

// Puts a stage's moving layers where layout (B.curlLayout) has them.
export function layCurl(stage, layout) {
    const css = (m) => 'matrix(' + m.map((v) => v.toFixed(4)).join(',') + ')';
    stage.clip.style.transform = css(layout.clip);
    stage.flat.style.transform = css(layout.flat);
    stage.back.style.transform = css(layout.back);
    stage.crease.style.transform = css(layout.crease);
    stage.drop.style.transform = css(layout.drop);
    stage.shine.style.transform = css(layout.shine);
    const shade = layout.shade.toFixed(3);
    stage.crease.style.opacity = shade;
    stage.drop.style.opacity = shade;
    stage.shine.style.opacity = shade;
}

function makeStage() {
    const part = (className) => el('div', className);
    const s = {
        root: part('tv-curl-stage'), below: part('tv-curl-below'), drop: part('tv-curl-strip tv-curl-drop'),
        clip: part('tv-curl-clip'), flat: part('tv-curl-flat'), front: part('tv-curl-front'),
        crease: part('tv-curl-strip tv-curl-crease'), back: part('tv-curl-back'), shine: part('tv-curl-strip tv-curl-shine'),
        key: '', faces: []
    };
    s.below.appendChild(s.drop);
    s.front.appendChild(s.crease);
    s.back.appendChild(s.shine);
    s.flat.append(s.front, s.back);
    s.clip.appendChild(s.flat);
    s.root.append(s.below, s.clip);
    return s;
}

export class CurlStages {
    // firstView: nothing is made ready before the first view is painted.
    constructor(state, pages, bookBox, firstView) {
        this.state = state;
        this.pages = pages;
        this.bookBox = bookBox;
        this.firstView = firstView;
        this.layer = null;
        this.stages = [];
        this.pendingStage = 0;
    }

    // The layer anew, with its two stages: [0] for the turn forwards, [1] for the turn back.
    build() {
        this.layer = el('div', 'tv-curl');
        this.layer.setAttribute('aria-hidden', 'true');
        this.layer.inert = true;
        this.stages = [makeStage(), makeStage()];
        this.layer.append(this.stages[0].root, this.stages[1].root);
        return this.layer;
    }

    // The stage of a turn forwards or back.
    stageOf(forward) {
        return this.stages[forward ? 0 : 1];
    }

    // At rest no stage shows.
    hide() {
        this.stages.forEach(function (stage) { stage.root.style.opacity = ''; });
    }

    // The page a curl shows below the lifting sheet, over the sheet's slot: the page uncovered,
    // where the slot shows another.
    under(sides) {
        const under = sides.under === null || sides.under === undefined ? null : sides.under;
        return under !== null && this.bookBox.shown(sides.leafSide) !== this.pages.nodes.get(under) ? under : null;
    }

    key(sides) {
        const fit = this.state.fit;
        return [fit.pageWidth, fit.pageHeight, this.state.double, sides.hinge, sides.front, sides.back, this.under(sides)].join();
    }

    // Whether the stage shows sides as the pages look now; if not, it is filled anew.
    ready(stage, sides) {
        if (stage.key !== this.key(sides) || !this.current(stage)) {
            this.fill(stage, sides);
        }
    }

    // What the curl shows of a page: a copy of its node (but for the parts curlSkips names), so
    // that the page stays where it is; a page with a video, which a copy would load again, is
    // shown itself.
    face(index) {
        const node = this.pages.pageNode(index);
        if (node.querySelector('video')) {
            return { face: node, itself: true, build: buildOf(node), look: '' };
        }
        const face = node.cloneNode(false);
        face.className = 'tv-curl-page';
        face.removeAttribute('role');
        face.removeAttribute('aria-label');
        Array.from(node.children).forEach(function (child) {
            if (!curlSkips(child)) {
                face.appendChild(child.cloneNode(true));
            }
        });
        face.querySelectorAll('audio').forEach(function (audio) { audio.remove(); });
        return { face: face, itself: false, build: buildOf(node), look: curlLook(node) };
    }

    // Whether the stage still shows its pages as they look now: the same nodes with the same
    // pictures (a picture loads late, a node is rebuilt).
    current(stage) {
        return stage.faces.every((f) => {
            const node = this.pages.nodes.get(f.page);
            return f.face.parentNode === f.box && !!node && buildOf(node) === f.build && (f.itself || curlLook(node) === f.look);
        });
    }

    // Puts copies of the pages a turn showing sides shows into a stage and lays it out, its
    // corner down where the turn starts; with sides null, empties the stage.
    fill(stage, sides) {
        stage.faces = [];
        stage.key = '';
        if (!sides) {
            [[stage.front, stage.crease], [stage.back, stage.shine], [stage.below, stage.drop]].forEach(function ([box, strip]) {
                box.replaceChildren(strip);
            });
            return;
        }
        const geometry = curlGeometry(this.state.fit, this.state.double, sides, false);
        const layout = B.curlLayout(geometry);
        const w = geometry.width;
        const h = geometry.height;
        [[stage.front, sides.front, stage.crease], [stage.back, sides.back, stage.shine], [stage.below, this.under(sides), stage.drop]]
            .forEach(([box, page, strip]) => {
                if (page === null || page === undefined) {
                    box.replaceChildren(strip);
                    return;
                }
                const face = this.face(page);
                box.replaceChildren(face.face, strip);
                stage.faces.push(Object.assign(face, { box: box, page: page }));
            });
        [stage.front, stage.below, stage.back].forEach(function (box) {
            box.style.width = w + 'px';
            box.style.height = h + 'px';
        });
        stage.front.style.left = layout.frontLeft + 'px';
        stage.below.style.left = layout.frontLeft + 'px';
        stage.clip.style.width = layout.size + 'px';
        stage.clip.style.height = layout.size + 'px';
        [stage.crease, stage.drop, stage.shine].forEach(function (strip) { strip.style.height = layout.size + 'px'; });
        stage.root.classList.toggle('tv-hinge-left', sides.hinge === 'left');
        stage.root.classList.toggle('tv-hinge-right', sides.hinge === 'right');
        layCurl(stage, layout);
        stage.key = this.key(sides);
    }

    cancel() {
        cancelIdleWork(this.pendingStage);
        this.pendingStage = 0;
    }

    // Makes the curls of a turn forwards and of one back ready while the browser is idle, one
    // at a time, so that a turn starting later only shows its stage and moves its layers.
    stageAhead() {
        this.cancel();
        // Not before the open pages show their pictures: their first frame comes first.
        if (!this.firstView.shown) {
            this.firstView.whenPainted().then(() => this.stageAhead());
            return;
        }
        const loading = this.bookBox.loadingPicture();
        if (loading) {
            const again = () => this.stageAhead();
            loading.addEventListener('load', again, { once: true });
            loading.addEventListener('error', again, { once: true });
            return;
        }
        const state = this.state;
        const targets = [state.view + 1, state.view - 1];
        const next = () => {
            this.pendingStage = 0;
            if (state.turning || state.zoom !== 1 || !state.fit) {
                return;
            }
            const to = targets.shift();
            const stage = this.stageOf(to > state.view);
            const sides = to >= 0 && to < state.spreads().length ? turnSides(state, to) : null;
            // A page shown itself (one with a video) is put in place when its turn starts.
            const itself = sides && [sides.front, sides.back, sides.under].some((p) => p !== null && p !== undefined &&
                !!this.pages.pageNode(p).querySelector('video'));
            if (!sides || sides.stiff || itself) {
                // No curl that way: the stage lets go of its pages.
                this.fill(stage, null);
            } else {
                this.ready(stage, sides);
            }
            stage.root.style.display = '';
            if (targets.length) {
                this.pendingStage = idleWork(next);
            }
        };
        this.pendingStage = idleWork(next);
    }
}
