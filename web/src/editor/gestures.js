// The page editor's mouse: selecting, moving, resizing and turning an element, and the rubber
// band the host asks for to draw a new one.
import * as G from './geometry.js';
import * as M from './page_model.js';

export const gestureMethods = {
    viewPoint(e) {
        const rect = this.root.getBoundingClientRect();
        return { x: e.clientX - rect.left, y: e.clientY - rect.top };
    },

    itemAt(v) {
        if (!this.fit) {
            return null;
        }
        const p = G.toPage(this.fit, v.x, v.y);
        const boxes = this.items.map((item, i) => M.boxOf(item.element, i, this.pageWidth, this.pageHeight));
        const index = M.elementAt(boxes, p.x, p.y, M.HIT_SLACK / this.fit.scale);
        return index > 0 ? this.items[index] : null;
    },

    onPointerDown(e) {
        if (e.button !== 0) {
            return;
        }
        const p = this.pointer;
        p.down = true;
        p.x = e.clientX;
        p.y = e.clientY;
        p.downX = e.clientX;
        p.downY = e.clientY;
        p.downTime = performance.now();
        p.claimed = false;
        this.root.focus({ preventScroll: true });
        try {
            this.root.setPointerCapture(e.pointerId);
        } catch {
            // A synthetic event has no pointer to capture.
        }
        const v = this.viewPoint(e);
        if (this.drawing) {
            p.claimed = true;
            this.drawing.waiting = false;
            this.showBand(v.x, v.y);
            return;
        }
        this.finishNudge();
        if (!this.fit) {
            return;
        }
        const handle = e.target.closest && e.target.closest('[data-handle]');
        const previous = this.selected;
        let item = null;
        let type = 'none';
        if (handle && this.selected) {
            item = this.selected;
            type = handle.dataset.handle === 'rotate' ? 'rotate' : 'resize';
        } else {
            item = this.itemAt(v);
            type = item ? 'move' : 'none';
            this.select(item);
        }
        const start = item ? this.boxOf(item) : null;
        const pp = G.toPage(this.fit, v.x, v.y);
        this.gesture = {
            type: type, item: item, start: start, box: start, previous: previous,
            handle: handle ? handle.dataset.handle : '', x: v.x, y: v.y, last: v, shift: e.shiftKey,
            startAngle: start ? G.angleFromCenter(start, pp.x, pp.y) : 0,
            changed: false, reported: previous === this.selected
        };
        this.setHovered(null);
        this.root.classList.toggle('pe-grabbing', type === 'move');
    },

    onPointerMove(e) {
        const p = this.pointer;
        p.x = e.clientX;
        p.y = e.clientY;
        const v = this.viewPoint(e);
        if (this.drawing) {
            if (!this.drawing.waiting) {
                this.showBand(v.x, v.y);
            }
            return;
        }
        if (!this.gesture) {
            if (e.buttons === 0) {
                const item = this.itemAt(v);
                this.setHovered(item);
                this.root.style.cursor = item ? 'move' : '';
            }
            return;
        }
        const g = this.gesture;
        g.last = v;
        g.shift = e.shiftKey;
        if (g.type === 'none') {
            return;
        }
        if (!g.changed && g.type === 'move' && G.isClick(g.x, g.y, v.x, v.y)) {
            return;
        }
        if (!g.changed) {
            g.changed = true;
            this.flushSelection();
        }
        if (!this.frameRequest) {
            this.frameRequest = requestAnimationFrame(() => {
                this.frameRequest = 0;
                this.applyGesture();
            });
        }
    },

    // The gesture's box for the pointer's latest place, drawn.
    applyGesture() {
        const g = this.gesture;
        if (!g || !g.item || !this.fit) {
            return;
        }
        const f = this.fit;
        const p = G.toPage(f, g.last.x, g.last.y);
        let box = g.start;
        let tip = '';
        if (g.type === 'move') {
            let dx = (g.last.x - g.x) / f.scale;
            let dy = (g.last.y - g.y) / f.scale;
            if (g.shift) {
                // Shift keeps the move along one axis.
                if (Math.abs(dx) >= Math.abs(dy)) {
                    dy = 0;
                } else {
                    dx = 0;
                }
            }
            box = G.moveBox(g.start, dx, dy);
            tip = Math.round(box.left) + ', ' + Math.round(box.top);
        } else if (g.type === 'resize') {
            box = G.resizeBox(g.start, g.handle, p.x, p.y, g.shift);
            tip = Math.round(box.width) + ' \u00d7 ' + Math.round(box.height);
        } else if (g.type === 'rotate') {
            box = G.rotateBox(g.start, g.startAngle, p.x, p.y, g.shift);
            tip = Math.round(box.rotation) + '\u00b0';
        }
        g.box = box;
        M.setBox(g.item.element, box);
        if (g.type === 'move') {
            // A moving element slides on its own layer by a transform, which costs no drawing;
            // its place is written when the move ends.
            const node = g.item.node;
            node.style.willChange = 'transform';
            node.style.transform = 'translate(' + (box.left - g.start.left) * f.scale + 'px,' + (box.top - g.start.top) * f.scale + 'px)' +
                (box.rotation ? ' rotate(' + box.rotation + 'deg)' : '');
        } else {
            this.redraw(g.item);
        }
        this.updateOverlay();
        this.showTip(tip, g.last);
    },

    onPointerUp(e) {
        if (e.button !== 0) {
            return;
        }
        const p = this.pointer;
        p.down = false;
        p.upX = e.clientX;
        p.upY = e.clientY;
        p.upTime = performance.now();
        const v = this.viewPoint(e);
        if (this.drawing) {
            if (!this.drawing.waiting) {
                this.finishDrawing(v.x, v.y);
            }
            return;
        }
        const g = this.gesture;
        if (!g) {
            return;
        }
        if (this.frameRequest) {
            cancelAnimationFrame(this.frameRequest);
            this.frameRequest = 0;
        }
        if (g.changed) {
            g.last = v;
            g.shift = e.shiftKey;
            this.applyGesture();
        }
        this.gesture = null;
        this.hideTip();
        this.root.classList.remove('pe-grabbing');
        this.flushSelection(g);
        if (g.changed && g.item) {
            this.commit(g.item, g.box);
        }
        this.setHovered(this.itemAt(v));
    },

    // Tells the host of a selection made by the press that began the gesture.
    flushSelection(gesture) {
        const g = gesture || this.gesture;
        if (g && !g.reported) {
            g.reported = true;
            this.reportSelection();
        }
    },

    // Ends a gesture without reporting it: the element goes back to where it was.
    cancelGesture() {
        const g = this.gesture;
        if (!g) {
            return;
        }
        this.gesture = null;
        if (this.frameRequest) {
            cancelAnimationFrame(this.frameRequest);
            this.frameRequest = 0;
        }
        if (g.item && g.start && g.changed && this.items.indexOf(g.item) >= 0) {
            M.setBox(g.item.element, g.start);
            this.redraw(g.item);
        }
        this.hideTip();
        this.root.classList.remove('pe-grabbing');
        this.updateOverlay();
    },

    // As cancelGesture, and a selection the press made that the host has not heard of is
    // undone as well (the press was the start of a new element, not a selection).
    revertGesture() {
        const g = this.gesture;
        this.cancelGesture();
        if (g && !g.reported) {
            this.selected = g.previous;
            this.updateOverlay();
        }
    },

    onDoubleClick(e) {
        if (this.drawing) {
            return;
        }
        const item = this.itemAt(this.viewPoint(e));
        if (item) {
            this.call('f_onElemDClick', this.items.indexOf(item));
        }
    },

    showBand(x, y) {
        const d = this.drawing;
        if (!this.fit) {
            return;
        }
        const f = this.fit;
        // The band stays on the page, as the rectangle it gives does.
        const cx = Math.min(Math.max(x, f.x), f.x + f.width);
        const cy = Math.min(Math.max(y, f.y), f.y + f.height);
        const sx = Math.min(Math.max(d.x, f.x), f.x + f.width);
        const sy = Math.min(Math.max(d.y, f.y), f.y + f.height);
        Object.assign(this.band.style, {
            display: 'block',
            transform: 'translate(' + Math.round(Math.min(sx, cx)) + 'px,' + Math.round(Math.min(sy, cy)) + 'px)',
            width: Math.round(Math.abs(cx - sx)) + 'px',
            height: Math.round(Math.abs(cy - sy)) + 'px'
        });
        const r = G.bandRect(f, d.x, d.y, x, y);
        this.showTip(r.width || r.height ? r.width + ' \u00d7 ' + r.height : '', { x: x, y: y });
    },

    finishDrawing(x, y) {
        const d = this.drawing;
        this.drawing = null;
        this.band.style.display = 'none';
        this.hideTip();
        this.root.classList.remove('pe-drawing');
        const f = this.fit || G.fitPage(1, 1, 1, 1);
        const r = G.bandRect(f, d.x, d.y, x, y);
        this.call('onMouseUp', r.left, r.top, r.width, r.height);
    }
};
