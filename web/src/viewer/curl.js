// The page curl on the page: a turn's curling sheet shown on its stage (made ready ahead by
// curl_stage.js) and laid out by the curl geometry of the data half (book/curl.js). The turn itself
// (turning.js) owns the turn record it is given.
import * as B from '../swfaddress.js';
import { curlGeometry, curlSkips, layCurl } from './curl_stage.js';

export class Curl {
    constructor(state, pages, bookBox, stages) {
        this.state = state;
        this.pages = pages;
        this.bookBox = bookBox;
        this.stages = stages;
    }

    // Shows the curl of a turn: its stage, made ready ahead or filled now, over the book. The
    // sheet's slot keeps its page under the stage, or is emptied where the sheet uncovers none.
    start(turn, sides, fromTop) {
        const state = this.state;
        turn.curl = curlGeometry(state.fit, state.double, sides, fromTop);
        const stage = this.stages.stageOf(sides.forward);
        this.stages.ready(stage, sides);
        if (sides.under === null || sides.under === undefined) {
            this.bookBox.fillSlot(sides.leafSide, null);
        }
        if (state.double) {
            this.bookBox.fillSlot(sides.stays, sides.from[sides.stays]);
        }
        // A page below that lets light through must not show the page under it in the slot.
        const under = this.stages.under(sides);
        const shown = this.bookBox.shown(sides.leafSide);
        if (under !== null && !/^#[0-9a-f]{6}$/i.test(state.book.pages[under].bgColor) && shown) {
            turn.hidden = shown;
            turn.hidden.style.opacity = '0';
        }
        this.lendSharp(turn, stage);
        // The other stage is left out while this one moves: every frame lays out the layers of
        // the page anew, and fewer of them take less time.
        this.stages.stages.forEach(function (other) { other.root.style.display = other === stage ? '' : 'none'; });
        turn.stage = stage;
        stage.root.style.opacity = '1';
    }

    // The turning page's drawing from the document (where its picture has too few pixels)
    // turns with the copy of the page, at its place among the page's parts, and goes back
    // when the turn ends (end).
    lendSharp(turn, stage) {
        const front = stage.faces.find((f) => f.box === stage.front && !f.itself);
        const node = front && this.pages.nodes.get(front.page);
        const sharp = node && node.querySelector(':scope > .tv-sharp');
        if (sharp) {
            const at = Array.from(node.children).filter((c) => c === sharp || !curlSkips(c)).indexOf(sharp);
            turn.sharp = { layer: sharp, node: node, next: sharp.nextSibling };
            front.face.insertBefore(sharp, front.face.children[at] || null);
        }
    }

    // Gives back what a curling turn took: the page it hid in its slot and the drawing it lent
    // the copy of the turning page.
    end(turn) {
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
    }

    // Lays the curling page of turn out with its corner at point (page coordinates, hinge at x = 0).
    setPoint(turn, point) {
        const geometry = turn.curl;
        geometry.point = B.constrainCurl(geometry.width, geometry.height, geometry.fromTop, point);
        const travelled = B.curlProgress(geometry.width, geometry.point);
        turn.progress = turn.reverse ? 1 - travelled : travelled;
        layCurl(turn.stage, B.curlLayout(geometry));
    }

    // Where the curling page's corner is at the given progress of a turn by click or key.
    pointAt(turn, progress) {
        const g = turn.curl;
        return B.curlPathPoint(g.width, g.height, g.fromTop, turn.reverse ? 1 - progress : progress);
    }
}
