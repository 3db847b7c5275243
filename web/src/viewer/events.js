// The reader's input: turning by drag, swipe and click, panning, wheel and double-click zoom on the
// book; keys, the page address and full screen for the document.
import * as B from '../swfaddress.js';
import { canHoldFocus } from '../page/dom.js';

export const eventMethods = {
    // Turning by drag, swipe and click, panning while zoomed, wheel and double-click zoom.
    bindStage() {
        const stage = this.stage;
        this.drag = null;
        stage.addEventListener('pointerdown', (e) => this.pressStage(e));
        stage.addEventListener('pointermove', (e) => this.dragStage(e));
        const release = (e) => this.releaseStage(e);
        stage.addEventListener('pointerup', release);
        stage.addEventListener('pointercancel', release);
        stage.addEventListener('wheel', (e) => {
            if (this.book.zoom.wheel || e.ctrlKey) {
                e.preventDefault();
                this.setZoom(B.nextZoom(this.zoom, e.deltaY < 0 ? 1 : -1, this.book.zoom));
            }
        }, { passive: false });
        stage.addEventListener('dblclick', () => {
            if (this.book.zoom.doubleClick) {
                this.setZoom(this.zoom > 1 ? 1 : B.nextZoom(1, 1, this.book.zoom));
            }
        });
        if (this.resizeObserver) {
            this.resizeObserver.disconnect();
        }
        let pending = 0;
        this.resizeObserver = new ResizeObserver(() => {
            cancelAnimationFrame(pending);
            pending = requestAnimationFrame(() => {
                if (this.turn) {
                    this.finishTurn(true);
                }
                this.layout();
            });
        });
        this.resizeObserver.observe(stage);
    },

    // Where a pointer at clientX lies across the book, 0 at its left edge and 1 at its right, and
    // whether that is the middle of a page (kept for selecting text and double-click zoom).
    acrossBook(clientX) {
        const rect = this.bookBox.getBoundingClientRect();
        const x = (clientX - rect.left) / rect.width;
        const edge = this.double ? 0.2 : 0.35;
        return { x: x, middle: x > edge && x < 1 - edge };
    },

    pressStage(e) {
        // Links, sounds and videos on the pages keep their own clicks.
        if (e.button !== 0 || this.turn || e.target.closest('.tv-link, .tv-snd, .tv-vid, button, a, input')) {
            return;
        }
        // A mouse on the middle of a page's text selects it; the outer parts still turn.
        if (e.pointerType === 'mouse' && e.target.closest('.tv-text') && this.zoom === 1 && this.acrossBook(e.clientX).middle) {
            return;
        }
        this.drag = { x: e.clientX, y: e.clientY, started: false, panX: this.pan.x, panY: this.pan.y, t: performance.now() };
        this.stage.setPointerCapture(e.pointerId);
    },

    dragStage(e) {
        const drag = this.drag;
        if (!drag) {
            return;
        }
        const dx = e.clientX - drag.x;
        const dy = e.clientY - drag.y;
        if (this.zoom > 1) {
            this.pan = { x: drag.panX + dx, y: drag.panY + dy };
            this.applyZoom();
            drag.started = true;
            return;
        }
        if (!drag.started) {
            if (Math.abs(dx) < 10 || Math.abs(dx) < Math.abs(dy)) {
                return;
            }
            if (!this.startDragTurn(drag, dx)) {
                this.drag = null;
                return;
            }
        }
        if (this.turn && this.turn.curl) {
            // The corner goes where the pointer goes: from a corner, it stays under it.
            const side = this.turn.curl.mirrored ? -1 : 1;
            this.setCurlPoint({ x: drag.corner.x + side * dx, y: drag.corner.y + dy });
        } else if (this.turn) {
            const travel = this.fit.pageWidth * (this.double ? 2 : 1);
            const moved = Math.abs(dx) / travel;
            this.setTurnProgress(Math.min(1, Math.max(0, moved)));
        }
    },

    // Starts the turn a drag by dx asks for; false when that page may not turn.
    startDragTurn(drag, dx) {
        const forward = (dx < 0) === this.book.ltr;
        const to = this.view + (forward ? 1 : -1);
        if (to < 0 || to >= this.spreads().length || !this.mayShow(this.spreads()[to][0])) {
            return false;
        }
        const turning = this.turningPage(forward, to);
        if (turning !== null && turning !== undefined && !this.book.pages[turning].turningEnabled) {
            return false;
        }
        const book = this.bookBox.getBoundingClientRect();
        this.beginTurn(to, drag.y - book.top < book.height / 2);
        drag.started = true;
        drag.forward = forward;
        if (this.turn.curl) {
            drag.corner = this.curlPointAt(0);
        }
        return true;
    },

    releaseStage(e) {
        const d = this.drag;
        if (!d) {
            return;
        }
        this.drag = null;
        if (this.zoom > 1) {
            return;
        }
        if (d.started && this.turn) {
            this.turn.dragged = true;
            const fast = performance.now() - d.t < 300;
            const done = this.turn.progress > 0.3 || fast;
            // Let go of, the page settles by itself, at once where the reader asks for
            // reduced motion.
            if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
                this.finishTurn(done);
            } else {
                this.animateTurn(done ? 1 : 0, B.turnDuration(this.book.turnSpeed));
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
                this.next();
            } else {
                this.previous();
            }
        }
    },

    // Keys, the page address and full screen: bound once for the document.
    bindGlobal() {
        // The control last focused inside the viewer, kept while it goes away under the
        // focus and forgotten when the reader takes the focus elsewhere.
        this.host.addEventListener('focusin', (e) => { this.lastFocus = e.target; });
        this.host.addEventListener('focusout', (e) => {
            // Looked at afterwards: a control taken out of the document loses the focus
            // before it goes.
            const target = e.target;
            if (!e.relatedTarget) {
                setTimeout(() => {
                    if (this.lastFocus === target && canHoldFocus(target) && document.activeElement !== target) {
                        this.lastFocus = null;
                    }
                }, 0);
            }
        });
        this.onKey = (e) => {
            if (e.key === 'Escape' && this.menu && !this.menu.hidden) {
                this.setMenuOpen(false, true);
                return;
            }
            if (e.key === 'Escape' && !this.panel.hidden && !e.defaultPrevented) {
                this.closePanel();
                return;
            }
            if (e.ctrlKey || e.altKey || e.metaKey || (e.target && /^(INPUT|SELECT|TEXTAREA)$/.test(e.target.tagName))) {
                return;
            }
            const cmd = B.commandOfKey(this.book.keys, B.keyCodeOf(e));
            const map = { next: 'next', prev: 'previous', first: 'firstpage', last: 'lastpage', zoomIn: 'zoomin', zoomOut: 'zoomout', fullscreen: 'fullscreen' };
            if (cmd) {
                e.preventDefault();
                this.command(map[cmd]);
            }
        };
        document.addEventListener('keydown', this.onKey);
        document.addEventListener('pointerdown', (e) => {
            if (this.menu && !this.menu.hidden && !this.menu.contains(e.target) && !this.moreButton.contains(e.target)) {
                this.setMenuOpen(false, false);
            }
        });
        this.onHash = () => {
            const page = B.pageFromAddress(location.hash, '');
            if (page > 0 && this.currentPages().indexOf(page - 1) < 0) {
                this.goToPage(page - 1);
            }
        };
        window.addEventListener('hashchange', this.onHash);
        document.addEventListener('fullscreenchange', () => this.updateButtons());
    }
};
