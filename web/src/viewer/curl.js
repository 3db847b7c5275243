// The page curl on the page: the layer that draws a curling page, laid out by the curl geometry
// of the data half (book/curl.js). Its stages are made ready ahead by curl_stage.js.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { curlSkips } from './curl_stage.js';

export const curlMethods = {
    buildCurl() {
        const part = (className) => el('div', className);
        const stage = function () {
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
        };
        const layer = part('tv-curl');
        layer.setAttribute('aria-hidden', 'true');
        layer.inert = true;
        const stages = [stage(), stage()];
        layer.append(stages[0].root, stages[1].root);
        this.curl = { layer: layer, stages: stages };
    },

    // The geometry of a curl showing sides, with its corner where the turn starts.
    curlGeometry(sides, fromTop) {
        const w = this.fit.pageWidth;
        const h = this.fit.pageHeight;
        return {
            width: w, height: h, fromTop: fromTop, mirrored: sides.hinge === 'right',
            hingeX: this.double || sides.hinge === 'right' ? w : 0, point: { x: w, y: fromTop ? 0 : h }
        };
    },

    // Shows the curl of a turn: its stage, made ready ahead or filled now, over the book. The
    // sheet's slot keeps its page under the stage, or is emptied where the sheet uncovers none.
    startCurl(turn, sides, fromTop) {
        turn.curl = this.curlGeometry(sides, fromTop);
        const stage = this.curl.stages[sides.forward ? 0 : 1];
        if (stage.key !== this.curlKey(sides) || !this.curlCurrent(stage)) {
            this.fillCurlStage(stage, sides);
        }
        const slot = this.slots[sides.leafSide];
        if (sides.under === null || sides.under === undefined) {
            this.fillSlot(slot, null);
        }
        if (this.double) {
            this.fillSlot(this.slots[sides.stays], sides.from[sides.stays]);
        }
        // A page below that lets light through must not show the page under it in the slot.
        const under = this.curlUnder(sides);
        if (under !== null && !/^#[0-9a-f]{6}$/i.test(this.book.pages[under].bgColor) && slot.firstChild) {
            turn.hidden = slot.firstChild;
            turn.hidden.style.opacity = '0';
        }
        this.lendSharp(turn, stage);
        // The other stage is left out while this one moves: every frame lays out the layers of
        // the page anew, and fewer of them take less time.
        this.curl.stages.forEach(function (other) { other.root.style.display = other === stage ? '' : 'none'; });
        turn.stage = stage;
        stage.root.style.opacity = '1';
    },

    // The turning page's drawing from the document (where its picture has too few pixels)
    // turns with the copy of the page, at its place among the page's parts, and goes back
    // when the turn ends (endCurl).
    lendSharp(turn, stage) {
        const front = stage.faces.find((f) => f.box === stage.front && !f.itself);
        const node = front && this.pageNodes.get(front.page);
        const sharp = node && node.querySelector(':scope > .tv-sharp');
        if (sharp) {
            const at = Array.from(node.children).filter((c) => c === sharp || !curlSkips(c)).indexOf(sharp);
            turn.sharp = { layer: sharp, node: node, next: sharp.nextSibling };
            front.face.insertBefore(sharp, front.face.children[at] || null);
        }
    },

    // Gives back what a curling turn took: the page it hid in its slot and the drawing it lent
    // the copy of the turning page.
    endCurl(turn) {
        if (turn.hidden) {
            turn.hidden.style.opacity = '';
        }
        if (turn.sharp) {
            const sharp = turn.sharp;
            if (sharp.node.querySelector(':scope > .tv-sharp')) {
                // Drawn anew while the page turned: the drawing that turned is let go of.
                sharp.layer.querySelectorAll('canvas').forEach(function (canvas) { canvas.width = canvas.height = 0; });
                sharp.layer.remove();
            } else {
                sharp.node.insertBefore(sharp.layer, sharp.next && sharp.next.parentNode === sharp.node ? sharp.next : null);
            }
        }
    },

    // Puts a stage's moving layers where layout (B.curlLayout) has them.
    layCurl(stage, layout) {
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
    },

    // Lays the curling page out with its corner at point (page coordinates, hinge at x = 0).
    setCurlPoint(point) {
        const turn = this.turn;
        const geometry = turn.curl;
        geometry.point = B.constrainCurl(geometry.width, geometry.height, geometry.fromTop, point);
        const travelled = B.curlProgress(geometry.width, geometry.point);
        turn.progress = turn.reverse ? 1 - travelled : travelled;
        this.layCurl(turn.stage, B.curlLayout(geometry));
    },

    // Where the curling page's corner is at the given progress of a turn by click or key.
    curlPointAt(progress) {
        const turn = this.turn;
        const g = turn.curl;
        return B.curlPathPoint(g.width, g.height, g.fromTop, turn.reverse ? 1 - progress : progress);
    }
};
