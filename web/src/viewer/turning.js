// Moving through the book: going to a page or view, and the turning page of a move, flat as a
// card for a stiff page (the curl is curl.js), run by drag or by itself.
import * as B from '../swfaddress.js';
import { cancelIdleWork, idleWork } from '../page/idle.js';

// Puts the pages on the two sides of a turning sheet (either may be missing) into the boxes
// that show them.
export function showSides(front, back, frontNode, backNode) {
    front.replaceChildren.apply(front, frontNode ? [frontNode] : []);
    back.replaceChildren.apply(back, backNode ? [backNode] : []);
}

export const turnMethods = {
    showPage(pageIndex) {
        const index = Math.max(0, Math.min(this.book.pages.length - 1, pageIndex));
        if (!this.mayShow(index)) {
            return;
        }
        this.view = B.spreadOfPage(this.spreads(), index);
        this.render();
    },

    goToPage(pageIndex) {
        const target = B.spreadOfPage(this.spreads(), Math.max(0, Math.min(this.book.pages.length - 1, pageIndex)));
        this.goToView(target);
    },

    goToView(target) {
        const spreads = this.spreads();
        const to = Math.max(0, Math.min(spreads.length - 1, target));
        if (this.turn) {
            this.finishTurn(true);
        }
        if (to === this.view) {
            return;
        }
        if (!this.mayShow(spreads[to][0])) {
            return;
        }
        const forward = to > this.view;
        const turning = this.turningPage(forward, to);
        const duration = B.turnDuration(this.book.turnSpeed);
        if (turning !== null && !this.book.pages[turning].turningEnabled || this.zoom !== 1 || !duration ||
            matchMedia('(prefers-reduced-motion: reduce)').matches) {
            this.view = to;
            this.render();
            return;
        }
        this.beginTurn(to);
        this.animateTurn(1, duration);
    },

    turningPage(forward, to) {
        const from = B.sidesOf(this.currentPages(), this.book.ltr, this.double, this.view === 0);
        if (!this.double) {
            return forward ? from.single : B.sidesOf(this.spreads()[to], this.book.ltr, false, false).single;
        }
        const fs = this.book.ltr ? 'right' : 'left';
        const bs = this.book.ltr ? 'left' : 'right';
        return forward ? from[fs] : from[bs];
    },

    // What a turn from the open view to view `to` shows: the turning sheet's front and back
    // (page indexes; null or undefined for none), the side it lies on (leafSide) and its hinge,
    // the page it uncovers there (under) and whether it is stiff. A page curls, a stiff page (a
    // hard cover) turns flat as a card on its hinge.
    turnSides(to) {
        const ltr = this.book.ltr;
        const spreads = this.spreads();
        const forward = to > this.view;
        const from = B.sidesOf(spreads[this.view], ltr, this.double, this.view === 0);
        const dest = B.sidesOf(spreads[to], ltr, this.double, to === 0);
        const sides = { to: to, forward: forward, from: from, dest: dest };
        if (this.double) {
            sides.leafSide = forward === ltr ? 'right' : 'left';
            sides.stays = sides.leafSide === 'right' ? 'left' : 'right';
            sides.front = from[sides.leafSide];
            sides.back = dest[sides.stays];
            sides.under = dest[sides.leafSide];
            sides.hinge = sides.leafSide === 'right' ? 'left' : 'right';
            sides.reverse = false;
        } else {
            // Back in a single view, the page before comes down over the open one.
            sides.leafSide = 'left';
            sides.hinge = ltr ? 'left' : 'right';
            sides.front = forward ? from.single : dest.single;
            sides.back = null;
            sides.under = forward ? dest.single : from.single;
            sides.reverse = !forward;
        }
        sides.stiff = [sides.front, sides.back].some((p) => p !== null && p !== undefined && this.book.pages[p].stiff);
        return sides;
    },

    // Sets up the turning page for a move to view `to`; progress 0 shows the old view. A page
    // curls, taken by its bottom corner or, with fromTop, its top one; a stiff page turns flat.
    beginTurn(to, fromTop) {
        const sides = this.turnSides(to);
        const turn = {
            to: to, forward: sides.forward, progress: 0, curl: null,
            front: sides.front, back: sides.back, hinge: sides.hinge, reverse: sides.reverse
        };
        // Nothing is built or made ready while a page turns; the end of the turn starts it again.
        [this.pendingBuild, this.pendingStage, this.pendingWords].forEach(cancelIdleWork);
        this.pendingBuild = this.pendingStage = this.pendingWords = 0;
        if (sides.stiff) {
            this.fillSlot(this.slots[sides.leafSide], sides.under);
            if (this.double) {
                this.fillSlot(this.slots[sides.stays], sides.from[sides.stays]);
            }
            const frontNode = this.pageNode(turn.front);
            const backNode = this.pageNode(turn.back);
            showSides(this.leafFront, this.leafBack, frontNode, backNode);
            this.leaf.classList.add('tv-stiff');
            this.leaf.classList.toggle('tv-hinge-left', turn.hinge === 'left');
            this.leaf.classList.toggle('tv-hinge-right', turn.hinge === 'right');
            this.leaf.style.left = sides.leafSide === 'right' ? this.fit.pageWidth + 'px' : '0px';
            this.leaf.style.width = this.fit.pageWidth + 'px';
            this.leaf.style.display = 'block';
            this.leafBack.style.visibility = backNode ? 'visible' : 'hidden';
        } else {
            this.startCurl(turn, sides, !!fromTop);
        }
        this.bookBox.classList.add('tv-turning');
        this.centerCover(this.double ? (sides.forward ? sides.dest : sides.from) : {});
        this.turn = turn;
        this.setTurnProgress(0);
    },

    setTurnProgress(p) {
        const turn = this.turn;
        if (turn.curl) {
            this.setCurlPoint(this.curlPointAt(p));
            turn.progress = p;
            return;
        }
        turn.progress = p;
        const sign = turn.hinge === 'left' ? -1 : 1;
        const angle = sign * 180 * (turn.reverse ? 1 - p : p);
        this.leaf.style.transform = 'rotateY(' + angle.toFixed(2) + 'deg)';
        const fold = Math.sin(Math.PI * Math.abs(angle) / 180);
        this.leafShade.style.opacity = (fold * (this.leaf.classList.contains('tv-stiff') ? 0.25 : 0.55)).toFixed(3);
        if (!this.double) {
            this.leaf.style.opacity = String(1 - Math.max(0, (Math.abs(angle) - 90) / 90));
        }
    },

    // Runs the turning page to progress `target` (1 completes the move, 0 takes it back);
    // frames are requested only while the page moves. A page let go of after a drag goes
    // straight from where the pointer left its corner.
    animateTurn(target, duration) {
        const turn = this.turn;
        const start = turn.progress;
        const started = performance.now();
        const total = Math.max(80, duration * Math.abs(target - start));
        const from = turn.curl && turn.dragged ? turn.curl.point : null;
        const to = from ? this.curlPointAt(target) : null;
        this.leaf.style.willChange = 'transform';
        const step = (now) => {
            if (this.turn !== turn) {
                return;
            }
            const t = Math.min(1, (now - started) / total);
            const eased = t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
            if (from) {
                this.setCurlPoint({ x: from.x + (to.x - from.x) * eased, y: from.y + (to.y - from.y) * eased });
            } else {
                this.setTurnProgress(start + (target - start) * eased);
            }
            if (t < 1) {
                turn.frame = requestAnimationFrame(step);
            } else {
                this.finishTurn(target === 1);
            }
        };
        turn.frame = requestAnimationFrame(step);
    },

    finishTurn(completed) {
        const turn = this.turn;
        if (!turn) {
            return;
        }
        cancelAnimationFrame(turn.frame);
        this.turn = null;
        this.endCurl(turn);
        this.leaf.style.willChange = '';
        this.leaf.style.opacity = '';
        if (completed) {
            this.view = turn.to;
        }
        this.render();
        // The words come back when the browser has time (after the curls of the next turns are
        // made ready): laying them out at once would hold up the turn's last frame, and a
        // reader turning on at once does not need them.
        cancelIdleWork(this.pendingWords);
        this.pendingWords = idleWork(() => {
            this.pendingWords = 0;
            this.bookBox.classList.remove('tv-turning');
        });
    },

    next() {
        this.goToView(this.view + 1);
    },

    previous() {
        this.goToView(this.view - 1);
    }
};
