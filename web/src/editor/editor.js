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
import * as B from '../swfaddress.js';
import { ensureStyle } from '../page/style.js';
import * as G from './geometry.js';
import * as M from './page_model.js';
import { addCalls } from './element_kinds.js';
import * as D from './draw.js';
import { gestureMethods } from './gestures.js';
import { keyMethods } from './keys.js';
import { overlayMethods } from './overlay.js';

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

export class Editor {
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

    build() {
        ensureStyle();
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

}

Object.assign(Editor.prototype, gestureMethods, keyMethods, overlayMethods);

// Starts the editor in root and registers the host's callbacks.
export function start(root) {
    const host = window.flashHost || standaloneHost();
    const editor = new Editor(root, host);
    const callbacks = {
        loadPDFPage: (xml, folder, w, h) => editor.loadPDFPage(xml, folder, w, h),
        dispose: () => editor.dispose(),
        ...Object.fromEntries(addCalls().map((call) => [call, (xml) => editor.addElement(xml)])),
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
