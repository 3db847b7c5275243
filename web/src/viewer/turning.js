// Moving through the book: going to a page or view, and the turning page of a move, flat as a
// card for a stiff page or curling (curl.js), run by drag or by itself. The turning owns the open
// view of the view state and the turn under way.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { cancelIdleWork, idleWork } from '../page/idle.js';
import { showSides, turningPage, turnSides } from './turn_sides.js';

// The ease of a turn run by itself, at share t of its time.
export function easeTurn(t) {
    return t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
}

// How long a turn from progress `from` to `to` lasts, when a whole one takes duration ms.
export function turnTime(duration, from, to) {
    return Math.max(80, duration * Math.abs(to - from));
}

export class Turning {
    // parts: { layout, bookBox, curl, curlStages, password } show and guard the move.
    constructor(state, pages, parts) {
        this.state = state;
        this.book = state.book;
        this.pages = pages;
        this.layout = parts.layout;
        this.bookBox = parts.bookBox;
        this.curl = parts.curl;
        this.curlStages = parts.curlStages;
        this.password = parts.password;
        this.turn = null;
        this.pendingWords = 0;
    }

    // The flat turning card anew (hidden); its box cuts it to the book, as the curl is cut: seen
    // in perspective, a card standing up would reach above and below it.
    build() {
        this.leaf = el('div', 'tv-leaf', { 'aria-hidden': 'true' });
        this.leafFront = el('div', 'tv-face tv-front');
        this.leafBack = el('div', 'tv-face tv-back');
        this.leafShade = el('div', 'tv-shade');
        this.leaf.append(this.leafFront, this.leafBack, this.leafShade);
        this.leaf.style.display = 'none';
        const leafBox = el('div', 'tv-leafbox');
        leafBox.appendChild(this.leaf);
        return leafBox;
    }

    showPage(pageIndex) {
        const index = Math.max(0, Math.min(this.book.pages.length - 1, pageIndex));
        if (!this.password.mayShow(index)) {
            return;
        }
        this.state.view = this.state.viewOfPage(index);
        this.layout.render();
    }

    goToPage(pageIndex) {
        this.goToView(this.state.viewOfPage(pageIndex));
    }

    goToView(target) {
        const state = this.state;
        const spreads = state.spreads();
        const to = Math.max(0, Math.min(spreads.length - 1, target));
        if (this.turn) {
            this.finish(true);
        }
        if (to === state.view) {
            return;
        }
        if (!this.password.mayShow(spreads[to][0])) {
            return;
        }
        const turning = turningPage(state, to > state.view, to);
        const duration = B.turnDuration(this.book.turnSpeed);
        if (turning !== null && !this.book.pages[turning].turningEnabled || state.zoom !== 1 || !duration ||
            matchMedia('(prefers-reduced-motion: reduce)').matches) {
            state.view = to;
            this.layout.render();
            return;
        }
        this.begin(to);
        this.animate(1, duration);
    }

    next() {
        this.goToView(this.state.view + 1);
    }

    previous() {
        this.goToView(this.state.view - 1);
    }

    // Sets up the turning page for a move to view `to`; progress 0 shows the old view. A page
    // curls, taken by its bottom corner or, with fromTop, its top one; a stiff page turns flat.
    begin(to, fromTop) {
        const state = this.state;
        const sides = turnSides(state, to);
        const turn = {
            to: to, forward: sides.forward, progress: 0, curl: null,
            front: sides.front, back: sides.back, hinge: sides.hinge, reverse: sides.reverse
        };
        // Nothing is built or made ready while a page turns; the end of the turn starts it again.
        this.pages.cancelBuild();
        this.curlStages.cancel();
        cancelIdleWork(this.pendingWords);
        this.pendingWords = 0;
        if (sides.stiff) {
            this.bookBox.fillSlot(sides.leafSide, sides.under);
            if (state.double) {
                this.bookBox.fillSlot(sides.stays, sides.from[sides.stays]);
            }
            this.showCard(turn, sides);
        } else {
            this.curl.start(turn, sides, !!fromTop);
        }
        this.bookBox.setTurning(true);
        this.bookBox.centerCover(state.double ? (sides.forward ? sides.dest : sides.from) : {});
        this.turn = turn;
        state.turning = true;
        this.setProgress(0);
    }

    // The flat card of a stiff page, on the side it lies on.
    showCard(turn, sides) {
        const frontNode = this.pages.pageNode(turn.front);
        const backNode = this.pages.pageNode(turn.back);
        const pageWidth = this.state.fit.pageWidth;
        showSides(this.leafFront, this.leafBack, frontNode, backNode);
        this.leaf.classList.add('tv-stiff');
        this.leaf.classList.toggle('tv-hinge-left', turn.hinge === 'left');
        this.leaf.classList.toggle('tv-hinge-right', turn.hinge === 'right');
        this.leaf.style.left = sides.leafSide === 'right' ? pageWidth + 'px' : '0px';
        this.leaf.style.width = pageWidth + 'px';
        this.leaf.style.display = 'block';
        this.leafBack.style.visibility = backNode ? 'visible' : 'hidden';
    }

    setProgress(p) {
        const turn = this.turn;
        if (turn.curl) {
            this.curl.setPoint(turn, this.curl.pointAt(turn, p));
            turn.progress = p;
            return;
        }
        turn.progress = p;
        const sign = turn.hinge === 'left' ? -1 : 1;
        const angle = sign * 180 * (turn.reverse ? 1 - p : p);
        this.leaf.style.transform = 'rotateY(' + angle.toFixed(2) + 'deg)';
        const fold = Math.sin(Math.PI * Math.abs(angle) / 180);
        this.leafShade.style.opacity = (fold * (this.leaf.classList.contains('tv-stiff') ? 0.25 : 0.55)).toFixed(3);
        if (!this.state.double) {
            this.leaf.style.opacity = String(1 - Math.max(0, (Math.abs(angle) - 90) / 90));
        }
    }

    // Moves a curling page's corner to point (a drag holds it).
    setCurlPoint(point) {
        this.curl.setPoint(this.turn, point);
    }

    // Where the curling page's corner is at progress p of the turn.
    curlPointAt(p) {
        return this.curl.pointAt(this.turn, p);
    }

    // Runs the turning page to progress `target` (1 completes the move, 0 takes it back);
    // frames are requested only while the page moves. A page let go of after a drag goes
    // straight from where the pointer left its corner.
    animate(target, duration) {
        const turn = this.turn;
        const start = turn.progress;
        const started = performance.now();
        const total = turnTime(duration, start, target);
        const from = turn.curl && turn.dragged ? turn.curl.point : null;
        const to = from ? this.curl.pointAt(turn, target) : null;
        this.leaf.style.willChange = 'transform';
        const step = (now) => {
            if (this.turn !== turn) {
                return;
            }
            const t = Math.min(1, (now - started) / total);
            const eased = easeTurn(t);
            if (from) {
                this.curl.setPoint(turn, { x: from.x + (to.x - from.x) * eased, y: from.y + (to.y - from.y) * eased });
            } else {
                this.setProgress(start + (target - start) * eased);
            }
            if (t < 1) {
                turn.frame = requestAnimationFrame(step);
            } else {
                this.finish(target === 1);
            }
        };
        turn.frame = requestAnimationFrame(step);
    }

    finish(completed) {
        const turn = this.turn;
        if (!turn) {
            return;
        }
        cancelAnimationFrame(turn.frame);
        this.turn = null;
        this.state.turning = false;
        this.curl.end(turn);
        this.leaf.style.willChange = '';
        this.leaf.style.opacity = '';
        this.leaf.style.display = 'none';
        this.leafFront.textContent = '';
        this.leafBack.textContent = '';
        if (completed) {
            this.state.view = turn.to;
        }
        this.layout.render();
        // The words come back when the browser has time (after the curls of the next turns are
        // made ready): laying them out at once would hold up the turn's last frame, and a
        // reader turning on at once does not need them.
        cancelIdleWork(this.pendingWords);
        this.pendingWords = idleWork(() => {
            this.pendingWords = 0;
            this.bookBox.setTurning(false);
        });
    }
}
