// The reader's input: turning by drag, swipe and click, panning, wheel and double-click zoom on the
// book; keys, the page address and full screen for the document. Keys become commands on the bus
// ("command"); a changed page address asks for its page ("gotopage").
import * as B from '../swfaddress.js';
import { turningPage } from './turn_sides.js';

// The commands of the book's keys (keys.js names them) as the bar names them.
const KEY_COMMANDS = { next: 'next', prev: 'previous', first: 'firstpage', last: 'lastpage', zoomIn: 'zoomin', zoomOut: 'zoomout', fullscreen: 'fullscreen' };

// Where a pointer at clientX lies across a book of box rect, 0 at its left edge and 1 at its right,
// and whether that is the middle of a page (kept for selecting text and double-click zoom).
export function acrossBook(rect, clientX, double) {
    const x = (clientX - rect.left) / rect.width;
    const edge = double ? 0.2 : 0.35;
    return { x: x, middle: x > edge && x < 1 - edge };
}

// Whether a drag by dx, dy (CSS pixels) turns a page: far enough, and more across than along.
export function dragTurns(dx, dy) {
    return Math.abs(dx) >= 10 && Math.abs(dx) >= Math.abs(dy);
}

// Whether a page let go of after a drag completes its turn: far enough, or flicked.
export function releaseCompletes(progress, heldMs) {
    return progress > 0.3 || heldMs < 300;
}

// The command of a key press on the document (keys.js's name in the book's keys), or null.
export function commandOfKey(keys, code) {
    const cmd = B.commandOfKey(keys, code);
    return cmd ? KEY_COMMANDS[cmd] : null;
}

export class Input {
    // parts: { zoom, turning, layout, bookBox, bar, panels, password } answer the input.
    constructor(bus, state, parts) {
        this.bus = bus;
        this.state = state;
        this.book = state.book;
        this.zoom = parts.zoom;
        this.turning = parts.turning;
        this.layout = parts.layout;
        this.bookBox = parts.bookBox;
        this.bar = parts.bar;
        this.panels = parts.panels;
        this.password = parts.password;
        this.drag = null;
        this.stage = null;
        this.resizeObserver = null;
    }

    // Turning by drag, swipe and click, panning while zoomed, wheel and double-click zoom.
    bindStage(stage) {
        this.stage = stage;
        this.drag = null;
        stage.addEventListener('pointerdown', (e) => this.press(e));
        stage.addEventListener('pointermove', (e) => this.move(e));
        const release = (e) => this.release(e);
        stage.addEventListener('pointerup', release);
        stage.addEventListener('pointercancel', release);
        stage.addEventListener('wheel', (e) => {
            if (this.book.zoom.wheel || e.ctrlKey) {
                e.preventDefault();
                this.zoom.step(e.deltaY < 0 ? 1 : -1);
            }
        }, { passive: false });
        stage.addEventListener('dblclick', () => {
            if (this.book.zoom.doubleClick) {
                this.zoom.toggle();
            }
        });
        if (this.resizeObserver) {
            this.resizeObserver.disconnect();
        }
        let pending = 0;
        this.resizeObserver = new ResizeObserver(() => {
            cancelAnimationFrame(pending);
            pending = requestAnimationFrame(() => {
                this.turning.finish(true);
                this.layout.layout();
            });
        });
        this.resizeObserver.observe(stage);
    }

    acrossBook(clientX) {
        return acrossBook(this.bookBox.rect(), clientX, this.state.double);
    }

    press(e) {
        const state = this.state;
        // Links, sounds and videos on the pages keep their own clicks.
        if (e.button !== 0 || this.turning.turn || e.target.closest('.tv-link, .tv-snd, .tv-vid, button, a, input')) {
            return;
        }
        // A mouse on the middle of a page's text selects it; the outer parts still turn.
        if (e.pointerType === 'mouse' && e.target.closest('.tv-text') && state.zoom === 1 && this.acrossBook(e.clientX).middle) {
            return;
        }
        this.drag = { x: e.clientX, y: e.clientY, started: false, panX: state.pan.x, panY: state.pan.y, t: performance.now() };
        this.stage.setPointerCapture(e.pointerId);
    }

    move(e) {
        const drag = this.drag;
        if (!drag) {
            return;
        }
        const dx = e.clientX - drag.x;
        const dy = e.clientY - drag.y;
        if (this.state.zoom > 1) {
            this.zoom.panTo(drag.panX + dx, drag.panY + dy);
            drag.started = true;
            return;
        }
        if (!drag.started) {
            if (!dragTurns(dx, dy)) {
                return;
            }
            if (!this.startDragTurn(drag, dx)) {
                this.drag = null;
                return;
            }
        }
        const turn = this.turning.turn;
        if (turn && turn.curl) {
            // The corner goes where the pointer goes: from a corner, it stays under it.
            const side = turn.curl.mirrored ? -1 : 1;
            this.turning.setCurlPoint({ x: drag.corner.x + side * dx, y: drag.corner.y + dy });
        } else if (turn) {
            const travel = this.state.fit.pageWidth * (this.state.double ? 2 : 1);
            const moved = Math.abs(dx) / travel;
            this.turning.setProgress(Math.min(1, Math.max(0, moved)));
        }
    }

    // Starts the turn a drag by dx asks for; false when that page may not turn.
    startDragTurn(drag, dx) {
        const state = this.state;
        const forward = (dx < 0) === this.book.ltr;
        const to = state.view + (forward ? 1 : -1);
        if (to < 0 || to >= state.spreads().length || !this.password.mayShow(state.spreads()[to][0])) {
            return false;
        }
        const turning = turningPage(state, forward, to);
        if (turning !== null && turning !== undefined && !this.book.pages[turning].turningEnabled) {
            return false;
        }
        const book = this.bookBox.rect();
        this.turning.begin(to, drag.y - book.top < book.height / 2);
        drag.started = true;
        drag.forward = forward;
        if (this.turning.turn.curl) {
            drag.corner = this.turning.curlPointAt(0);
        }
        return true;
    }

    release(e) {
        const d = this.drag;
        if (!d) {
            return;
        }
        this.drag = null;
        if (this.state.zoom > 1) {
            return;
        }
        const turn = this.turning.turn;
        if (d.started && turn) {
            turn.dragged = true;
            const done = releaseCompletes(turn.progress, performance.now() - d.t);
            // Let go of, the page settles by itself, at once where the reader asks for
            // reduced motion.
            if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
                this.turning.finish(done);
            } else {
                this.turning.animate(done ? 1 : 0, B.turnDuration(this.book.turnSpeed));
            }
            return;
        }
        if (!d.started && e.type === 'pointerup') {
            // A click on the outer part of a page turns it; the middle is left
            // for double-click zoom.
            const at = this.acrossBook(e.clientX);
            if (at.x < 0 || at.x > 1 || at.middle) {
                return;
            }
            if ((at.x > 0.5) === this.book.ltr) {
                this.turning.next();
            } else {
                this.turning.previous();
            }
        }
    }

    // Keys, the page address and full screen: bound once for the document.
    bindGlobal() {
        document.addEventListener('keydown', (e) => {
            if (e.key === 'Escape' && this.bar.menuOpen) {
                this.bar.setMenuOpen(false, true);
                return;
            }
            if (e.key === 'Escape' && this.panels.isOpen && !e.defaultPrevented) {
                this.panels.close();
                return;
            }
            if (e.ctrlKey || e.altKey || e.metaKey || (e.target && /^(INPUT|SELECT|TEXTAREA)$/.test(e.target.tagName))) {
                return;
            }
            const command = commandOfKey(this.book.keys, B.keyCodeOf(e));
            if (command) {
                e.preventDefault();
                this.bus.dispatch('command', { name: command });
            }
        });
        document.addEventListener('pointerdown', (e) => this.bar.closeMenuUnless(e.target));
        window.addEventListener('hashchange', () => {
            const page = B.pageFromAddress(location.hash, '');
            if (page > 0 && this.state.currentPages().indexOf(page - 1) < 0) {
                this.bus.dispatch('gotopage', { page: page - 1 });
            }
        });
        document.addEventListener('fullscreenchange', () => this.bus.dispatch('fullscreenchanged'));
    }
}
