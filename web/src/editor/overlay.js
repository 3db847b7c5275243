// The page editor's view of the page: the page fitted into the window, each element's frame with
// its handles over it, hovering, selecting, and what the host hears of them.
import * as G from './geometry.js';
import * as M from './page_model.js';
import * as D from './draw.js';

const HANDLE_HIDE_BELOW = 24; // view pixels: smaller boxes show only their corner handles

export const overlayMethods = {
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
    },

    boxOf(item) {
        return M.boxOf(item.element, this.items.indexOf(item), this.pageWidth, this.pageHeight);
    },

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
    },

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
    },

    setHovered(item) {
        if (this.hovered !== item) {
            this.hovered = item;
            this.updateOverlay();
        }
    },

    // The stacking follows the list: DOM order and z-index both.
    restack() {
        const env = this.env();
        this.items.forEach((item, i) => {
            this.page.appendChild(item.node);
            D.placeNode(item.node, item.element, i, env);
        });
    },

    redraw(item) {
        item.node.style.willChange = '';
        D.placeNode(item.node, item.element, this.items.indexOf(item), this.env());
    },

    call() {
        this.host.call.apply(this.host, arguments);
    },

    select(item) {
        if (this.selected === item) {
            return;
        }
        this.finishNudge();
        this.selected = item;
        this.updateOverlay();
    },

    reportSelection() {
        const index = this.selected ? this.items.indexOf(this.selected) : 0;
        this.call('f_onElemSelected', index > 0 ? index : 0);
    },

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
    },

    showTip(text, at) {
        if (!text) {
            this.hideTip();
            return;
        }
        this.tip.textContent = text;
        this.tip.style.display = 'block';
        this.tip.style.transform = 'translate(' + Math.round(at.x + 14) + 'px,' + Math.round(at.y + 18) + 'px)';
    },

    hideTip() {
        this.tip.style.display = 'none';
    }
};
