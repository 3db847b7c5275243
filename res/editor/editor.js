/*
 * Tovex page editor: the page-editor movie's page (PageEditor.swf in the program).
 *
 * Shows one page of the book and lets the user select, move, resize, rotate and nudge its
 * elements. The host drives it through window.flashHost (callbacks below) and hears back
 * through flashHost.call: "f_onElemSelected", "f_onElemChanged", "f_onElemDClick" and, after
 * the host started drawing a new element with "onMouseDown", "onMouseUp".
 * Element 0 is the page's own picture: drawn, never selected, moved or removed. The Delete
 * key and the context menu belong to the host.
 * Without a host (the page opened by itself) calls back are only logged to the console.
 */
(function () {
    'use strict';
    const G = window.TovexEditorGeometry;
    const M = window.TovexEditorModel;
    const D = window.TovexEditorDraw;
    const B = window.TovexBook;
    const V = window.TovexViewer.draw;

    const HANDLE_HIDE_BELOW = 24; // view pixels: smaller boxes show only their corner handles
    const CLICK_AGE_MS = 1000;    // how late the host's call for a click already over may come

    // The host when there is none: callbacks kept, calls logged, paths used as they are.
    function standaloneHost() {
        return {
            callbacks: {},
            addCallback: function (name, fn) { this.callbacks[name] = fn; },
            call: function () { console.log('flashHost.call', Array.prototype.slice.call(arguments)); },
            ready: function () {},
            resolve: function (path) { return path; }
        };
    }

    function el(tag, className) {
        const node = document.createElement(tag);
        node.className = className;
        return node;
    }

    function isArrow(key) {
        return key === 'ArrowLeft' || key === 'ArrowRight' || key === 'ArrowUp' || key === 'ArrowDown';
    }

    class Editor {
        constructor(root, host) {
            this.root = root;
            this.host = host;
            this.items = [];          // { element, node } in list order
            this.pageWidth = 0;
            this.pageHeight = 0;
            this.fit = null;
            this.selected = null;     // the selected item (follows it when the list changes)
            this.hovered = null;
            this.gesture = null;      // a move, resize or rotation in progress
            this.drawing = null;      // the host's rubber band for a new element
            this.nudge = null;        // arrow-key moves not yet reported
            // The last press: where and when it began and ended, and whether a drawing took it.
            this.pointer = { down: false, x: 0, y: 0, downX: 0, downY: 0, downTime: 0, upX: 0, upY: 0, upTime: 0, claimed: true };
            this.frameRequest = 0;
            this.build();
            this.bind();
        }

        // ---------------------------------------------------------------- building

        build() {
            V.ensureStyle();
            const root = this.root;
            root.classList.add('pe-root');
            root.tabIndex = 0;
            this.page = el('div', 'pe-page');
            this.page.hidden = true;
            this.overlay = el('div', 'pe-overlay');
            this.hoverBox = el('div', 'pe-hover');
            this.frame = el('div', 'pe-frame');
            this.frame.appendChild(el('div', 'pe-stem'));
            const knob = el('div', 'pe-handle pe-rotate');
            knob.dataset.handle = 'rotate';
            this.frame.appendChild(knob);
            this.handles = {};
            G.HANDLES.forEach((h) => {
                const node = el('div', 'pe-handle pe-' + h.name);
                node.dataset.handle = h.name;
                node.style.left = (h.fx * 100) + '%';
                node.style.top = (h.fy * 100) + '%';
                this.handles[h.name] = node;
                this.frame.appendChild(node);
            });
            this.band = el('div', 'pe-band');
            this.tip = el('div', 'pe-tip');
            this.overlay.append(this.hoverBox, this.frame, this.band, this.tip);
            root.append(this.page, this.overlay);
        }

        bind() {
            const root = this.root;
            root.addEventListener('pointerdown', (e) => this.onPointerDown(e));
            root.addEventListener('pointermove', (e) => this.onPointerMove(e));
            root.addEventListener('pointerup', (e) => this.onPointerUp(e));
            root.addEventListener('pointercancel', () => this.cancelGesture());
            root.addEventListener('pointerleave', () => this.setHovered(null));
            root.addEventListener('dblclick', (e) => this.onDoubleClick(e));
            root.addEventListener('keydown', (e) => this.onKeyDown(e));
            root.addEventListener('keyup', (e) => this.onKeyUp(e));
            root.addEventListener('blur', () => this.finishNudge());
            root.addEventListener('dragstart', (e) => e.preventDefault());
            new ResizeObserver(() => this.layout()).observe(root);
        }

        env() {
            return { resolve: (path) => this.resolve(path), pageWidth: this.pageWidth, pageHeight: this.pageHeight };
        }

        resolve(path) {
            return this.host.resolve(String(path).replace(/\\/g, '/'));
        }

        // ---------------------------------------------------------------- host calls

        // Shows a page: its XML in publish form, the program folder (kept only: every file a
        // page names lies in the movie's folder, the only one the host serves) and the book's
        // page size, to which the page is scaled to fit the window.
        loadPDFPage(pageXml, programFolder, pageWidth, pageHeight) {
            this.dispose();
            this.programFolder = String(programFolder || '');
            this.pageWidth = Number(pageWidth) || 0;
            this.pageHeight = Number(pageHeight) || 0;
            const read = M.readPage(String(pageXml));
            const elements = read.elements;
            if (!this.pageWidth || !this.pageHeight) {
                // Without the book's page size the page picture gives it.
                this.pageWidth = this.pageWidth || (elements[0] && elements[0].width) || 600;
                this.pageHeight = this.pageHeight || (elements[0] && elements[0].height) || 800;
            }
            this.page.style.backgroundColor = B.cssColor(read.attrs.bgcolor, '#ffffff');
            const env = this.env();
            const nodes = document.createDocumentFragment();
            this.items = elements.map((element, i) => {
                const node = D.drawElement(element, i, env);
                nodes.appendChild(node);
                return { element: element, node: node };
            });
            this.page.appendChild(nodes);
            this.page.hidden = false;
            this.layout();
        }

        dispose() {
            this.cancelGesture();
            this.drawing = null;
            this.nudge = null;
            this.items.forEach(function (item) { item.node.remove(); });
            this.items = [];
            this.selected = null;
            this.hovered = null;
            this.page.textContent = '';
            this.page.hidden = true;
            this.band.style.display = 'none';
            this.updateOverlay();
        }

        addElement(xml) {
            const element = M.readElementXml(String(xml));
            const node = D.drawElement(element, this.items.length, this.env());
            this.items.push({ element: element, node: node });
            this.page.appendChild(node);
        }

        elemChanged(index, xml) {
            const item = this.items[index];
            if (!item) {
                return;
            }
            if (this.gesture && this.gesture.item === item) {
                this.cancelGesture();
            }
            if (this.nudge && this.nudge.item === item) {
                this.nudge = null;
            }
            const element = M.readElementXml(String(xml));
            const node = D.drawElement(element, index, this.env());
            item.node.replaceWith(node);
            item.node = node;
            item.element = element;
            this.updateOverlay();
        }

        moveElem(from, to) {
            if (!M.moveItem(this.items, from, to)) {
                return;
            }
            this.restack();
            this.updateOverlay();
        }

        selectElem(index) {
            this.finishNudge();
            this.cancelGesture();
            this.selected = M.isUserIndex(index, this.items.length) ? this.items[index] : null;
            this.updateOverlay();
        }

        removeElem(index) {
            const item = M.removeItem(this.items, index);
            if (!item) {
                return;
            }
            this.cancelGesture();
            const nudged = this.nudge;
            this.nudge = null;
            item.node.remove();
            // The host has no current element after a removal: neither has the editor.
            this.selected = null;
            if (this.hovered === item) {
                this.hovered = null;
            }
            this.restack();
            this.updateOverlay();
            // Arrow-key moves of another element are reported under its place after the removal,
            // which is the place the host knows it by.
            if (nudged && nudged.item !== item) {
                this.commit(nudged.item, this.boxOf(nudged.item));
            }
        }

        // The host starts drawing a new element at (x, y), pixels of its control. Its call
        // may reach the page before the press that caused it, while the button is down, or
        // after a quick click is already over (then the press at (x, y) is not yet claimed).
        onMouseDown(x, y) {
            this.revertGesture();
            this.setHovered(null);
            const p = this.pointer;
            const rect = this.root.getBoundingClientRect();
            this.drawing = { x: x, y: y, waiting: !p.down };
            if (p.down) {
                p.claimed = true;
            } else if (!p.claimed && p.upTime >= p.downTime && performance.now() - p.upTime < CLICK_AGE_MS &&
                       Math.abs(p.downX - rect.left - x) <= 3 && Math.abs(p.downY - rect.top - y) <= 3) {
                p.claimed = true;
                this.drawing.waiting = false;
                this.finishDrawing(p.upX - rect.left, p.upY - rect.top);
                return;
            }
            this.root.classList.add('pe-drawing');
            if (p.down) {
                this.showBand(p.x - rect.left, p.y - rect.top);
            }
        }

        // ---------------------------------------------------------------- layout

        layout() {
            const rect = this.root.getBoundingClientRect();
            if (!this.pageWidth || !this.pageHeight) {
                return;
            }
            this.fit = G.fitPage(rect.width, rect.height, this.pageWidth, this.pageHeight);
            const f = this.fit;
            Object.assign(this.page.style, {
                left: Math.round(f.x) + 'px', top: Math.round(f.y) + 'px',
                width: Math.round(f.width) + 'px', height: Math.round(f.height) + 'px'
            });
            this.page.style.setProperty('--tv-scale', String(f.scale));
            this.updateOverlay();
        }

        boxOf(item) {
            return M.boxOf(item.element, this.items.indexOf(item), this.pageWidth, this.pageHeight);
        }

        // Places a frame (selection or hover) over a box: its own top-left corner on the
        // box's, turned with it. An unturned frame sits on whole pixels so its lines are sharp.
        placeFrame(node, box) {
            const f = this.fit;
            const p = G.toView(f, box.left, box.top);
            let w = box.width * f.scale;
            let h = box.height * f.scale;
            let x = p.x;
            let y = p.y;
            if (!box.rotation) {
                x = Math.round(x);
                y = Math.round(y);
                w = Math.round(p.x + w) - x;
                h = Math.round(p.y + h) - y;
            }
            node.style.width = w + 'px';
            node.style.height = h + 'px';
            node.style.transform = 'translate(' + x + 'px,' + y + 'px) rotate(' + (box.rotation || 0) + 'deg)';
            return { width: w, height: h };
        }

        updateOverlay() {
            const sel = this.fit && this.selected && this.items.indexOf(this.selected) > 0 ? this.selected : null;
            if (!sel) {
                this.selected = null;
            }
            this.frame.style.display = sel ? 'block' : 'none';
            if (sel) {
                const box = this.boxOf(sel);
                const size = this.placeFrame(this.frame, box);
                const small = size.width < HANDLE_HIDE_BELOW || size.height < HANDLE_HIDE_BELOW;
                this.frame.classList.toggle('pe-small', small);
                G.HANDLES.forEach((h) => {
                    this.handles[h.name].style.cursor = G.handleCursor(h.name, box.rotation);
                });
            }
            const hov = this.fit && this.hovered && this.hovered !== sel && this.items.indexOf(this.hovered) > 0 ? this.hovered : null;
            this.hoverBox.style.display = hov ? 'block' : 'none';
            if (hov) {
                this.placeFrame(this.hoverBox, this.boxOf(hov));
            }
        }

        setHovered(item) {
            if (this.hovered !== item) {
                this.hovered = item;
                this.updateOverlay();
            }
        }

        // The stacking follows the list: DOM order and z-index both.
        restack() {
            const env = this.env();
            this.items.forEach((item, i) => {
                this.page.appendChild(item.node);
                D.placeNode(item.node, item.element, i, env);
            });
        }

        redraw(item) {
            item.node.style.willChange = '';
            D.placeNode(item.node, item.element, this.items.indexOf(item), this.env());
        }

        // ---------------------------------------------------------------- reports

        call() {
            this.host.call.apply(this.host, arguments);
        }

        select(item) {
            if (this.selected === item) {
                return;
            }
            this.finishNudge();
            this.selected = item;
            this.updateOverlay();
        }

        reportSelection() {
            const index = this.selected ? this.items.indexOf(this.selected) : 0;
            this.call('f_onElemSelected', index > 0 ? index : 0);
        }

        // The element's box rounded to what the host stores, kept, and reported once.
        commit(item, box) {
            const index = this.items.indexOf(item);
            if (index < 1) {
                return;
            }
            const r = M.reportOf(item.element, box);
            M.setBox(item.element, { left: r.left, top: r.top, width: r.width, height: r.height, rotation: r.rotation });
            item.element.scaleX = r.scaleX;
            item.element.scaleY = r.scaleY;
            this.redraw(item);
            this.updateOverlay();
            this.call('f_onElemChanged', index, r.left, r.top, r.width, r.height, r.scaleX, r.scaleY, r.rotation);
        }

        // ---------------------------------------------------------------- pointer

        viewPoint(e) {
            const rect = this.root.getBoundingClientRect();
            return { x: e.clientX - rect.left, y: e.clientY - rect.top };
        }

        itemAt(v) {
            if (!this.fit) {
                return null;
            }
            const p = G.toPage(this.fit, v.x, v.y);
            const boxes = this.items.map((item, i) => M.boxOf(item.element, i, this.pageWidth, this.pageHeight));
            const index = M.elementAt(boxes, p.x, p.y, M.HIT_SLACK / this.fit.scale);
            return index > 0 ? this.items[index] : null;
        }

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
            } catch (err) {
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
        }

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
        }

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
        }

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
        }

        // Tells the host of a selection made by the press that began the gesture.
        flushSelection(gesture) {
            const g = gesture || this.gesture;
            if (g && !g.reported) {
                g.reported = true;
                this.reportSelection();
            }
        }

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
        }

        // As cancelGesture, and a selection the press made that the host has not heard of is
        // undone as well (the press was the start of a new element, not a selection).
        revertGesture() {
            const g = this.gesture;
            this.cancelGesture();
            if (g && !g.reported) {
                this.selected = g.previous;
                this.updateOverlay();
            }
        }

        onDoubleClick(e) {
            if (this.drawing) {
                return;
            }
            const item = this.itemAt(this.viewPoint(e));
            if (item) {
                this.call('f_onElemDClick', this.items.indexOf(item));
            }
        }

        // ---------------------------------------------------------------- drawing a new element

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
        }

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

        // ---------------------------------------------------------------- keys

        onKeyDown(e) {
            if (!isArrow(e.key) || e.ctrlKey || e.altKey || e.metaKey) {
                if (e.key === 'Escape' && this.gesture) {
                    this.cancelGesture();
                }
                return;
            }
            e.preventDefault();
            if (!this.selected || this.gesture || this.drawing) {
                return;
            }
            const item = this.selected;
            if (!this.nudge || this.nudge.item !== item) {
                this.finishNudge();
                this.nudge = { item: item, keys: new Set() };
            }
            this.nudge.keys.add(e.key);
            const box = G.nudgeBox(this.boxOf(item), e.key, e.shiftKey);
            M.setBox(item.element, box);
            this.redraw(item);
            this.updateOverlay();
        }

        // A run of arrow-key moves is one change: reported when the last arrow key is let go.
        onKeyUp(e) {
            if (!this.nudge || !isArrow(e.key)) {
                return;
            }
            this.nudge.keys.delete(e.key);
            if (this.nudge.keys.size === 0) {
                this.finishNudge();
            }
        }

        finishNudge() {
            const n = this.nudge;
            this.nudge = null;
            if (n && this.items.indexOf(n.item) > 0) {
                this.commit(n.item, this.boxOf(n.item));
            }
        }

        // ---------------------------------------------------------------- tip

        showTip(text, at) {
            if (!text) {
                this.hideTip();
                return;
            }
            this.tip.textContent = text;
            this.tip.style.display = 'block';
            this.tip.style.transform = 'translate(' + Math.round(at.x + 14) + 'px,' + Math.round(at.y + 18) + 'px)';
        }

        hideTip() {
            this.tip.style.display = 'none';
        }
    }

    // Starts the editor in root and registers the host's callbacks.
    function start(root) {
        const host = window.flashHost || standaloneHost();
        const editor = new Editor(root, host);
        const callbacks = {
            loadPDFPage: (xml, folder, w, h) => editor.loadPDFPage(xml, folder, w, h),
            dispose: () => editor.dispose(),
            addTextElem: (xml) => editor.addElement(xml),
            addImgElem: (xml) => editor.addElement(xml),
            addSndElem: (xml) => editor.addElement(xml),
            addVidElem: (xml) => editor.addElement(xml),
            addAreaElem: (xml) => editor.addElement(xml),
            elemChanged: (i, xml) => editor.elemChanged(Number(i), xml),
            moveElem: (from, to) => editor.moveElem(Number(from), Number(to)),
            selectElem: (i) => editor.selectElem(Number(i)),
            removeElem: (i) => editor.removeElem(Number(i)),
            onMouseDown: (x, y) => editor.onMouseDown(Number(x), Number(y))
        };
        Object.keys(callbacks).forEach(function (name) { host.addCallback(name, callbacks[name]); });
        window.tovexEditor = editor;
        host.ready();
        return editor;
    }

    window.TovexEditor = { start: start, Editor: Editor };
}());
