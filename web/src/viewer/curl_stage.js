// The curl's stages made ready ahead: copies of the pages of the turns forwards and back, put in
// place and painted while the browser is idle, so that a turn starts by showing one (curl.js).
import * as B from '../swfaddress.js';
import { cancelIdleWork, idleWork } from '../page/idle.js';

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
// turns, and its drawing from the document, which goes along at the turn (see startCurl).
export function curlSkips(node) {
    return node.classList.contains('tv-text') || node.classList.contains('tv-sharp');
}

export const curlStageMethods = {
    // The page a curl shows below the lifting sheet, over the sheet's slot: the page uncovered,
    // where the slot shows another.
    curlUnder(sides) {
        const slot = this.slots[sides.leafSide];
        const under = sides.under === null || sides.under === undefined ? null : sides.under;
        return under !== null && slot.firstChild !== this.pageNodes.get(under) ? under : null;
    },

    curlKey(sides) {
        return [this.fit.pageWidth, this.fit.pageHeight, this.double, sides.hinge, sides.front, sides.back, this.curlUnder(sides)].join();
    },

    // What the curl shows of a page: a copy of its node (but for the parts curlSkips names), so
    // that the page stays where it is; a page with a video, which a copy would load again, is
    // shown itself.
    curlFace(index) {
        const node = this.pageNode(index);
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
    },

    // Whether the stage still shows its pages as they look now: the same nodes with the same
    // pictures (a picture loads late, a node is rebuilt).
    curlCurrent(stage) {
        return stage.faces.every((f) => {
            const node = this.pageNodes.get(f.page);
            return f.face.parentNode === f.box && !!node && buildOf(node) === f.build && (f.itself || curlLook(node) === f.look);
        });
    },

    // Puts copies of the pages a turn showing sides shows into a stage and lays it out, its
    // corner down where the turn starts; with sides null, empties the stage.
    fillCurlStage(stage, sides) {
        stage.faces = [];
        stage.key = '';
        if (!sides) {
            [[stage.front, stage.crease], [stage.back, stage.shine], [stage.below, stage.drop]].forEach(function ([box, strip]) {
                box.replaceChildren(strip);
            });
            return;
        }
        const geometry = this.curlGeometry(sides, false);
        const layout = B.curlLayout(geometry);
        const w = geometry.width;
        const h = geometry.height;
        [[stage.front, sides.front, stage.crease], [stage.back, sides.back, stage.shine], [stage.below, this.curlUnder(sides), stage.drop]]
            .forEach(([box, page, strip]) => {
                if (page === null || page === undefined) {
                    box.replaceChildren(strip);
                    return;
                }
                const face = this.curlFace(page);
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
        this.layCurl(stage, layout);
        stage.key = this.curlKey(sides);
    },

    // Makes the curls of a turn forwards and of one back ready while the browser is idle, one
    // at a time, so that a turn starting later only shows its stage and moves its layers.
    stageCurls() {
        cancelIdleWork(this.pendingStage);
        this.pendingStage = 0;
        // Not before the open pages show their pictures: their first frame comes first.
        if (!this.firstViewShown) {
            this.whenFirstViewPainted().then(() => this.stageCurls());
            return;
        }
        const loading = Array.from(this.bookBox.querySelectorAll('.tv-slot img')).find((img) => !img.complete);
        if (loading) {
            const again = () => this.stageCurls();
            loading.addEventListener('load', again, { once: true });
            loading.addEventListener('error', again, { once: true });
            return;
        }
        const targets = [this.view + 1, this.view - 1];
        const next = () => {
            this.pendingStage = 0;
            if (this.turn || this.zoom !== 1 || !this.fit) {
                return;
            }
            const to = targets.shift();
            const stage = this.curl.stages[to > this.view ? 0 : 1];
            const sides = to >= 0 && to < this.spreads().length ? this.turnSides(to) : null;
            // A page shown itself (one with a video) is put in place when its turn starts.
            const itself = sides && [sides.front, sides.back, sides.under].some((p) => p !== null && p !== undefined &&
                !!this.pageNode(p).querySelector('video'));
            if (!sides || sides.stiff || itself) {
                // No curl that way: the stage lets go of its pages.
                this.fillCurlStage(stage, null);
            } else if (stage.key !== this.curlKey(sides) || !this.curlCurrent(stage)) {
                this.fillCurlStage(stage, sides);
            }
            stage.root.style.display = '';
            if (targets.length) {
                this.pendingStage = idleWork(next);
            }
        };
        this.pendingStage = idleWork(next);
    }
};
