// Zooming in and out of the book and panning it. The zoom owns the zoom and pan of the view state;
// the bus hears of each change ("zoomchanged").
import * as B from '../swfaddress.js';

// A zoom level asked for, kept within the book's range (which always holds 1).
export function clampZoom(level, range) {
    return Math.min(range.max, Math.max(Math.min(1, range.min), level));
}

// The transform of the zoomed layer: none at 1.
export function zoomTransform(zoom, pan) {
    return zoom === 1 ? '' : 'translate(' + pan.x + 'px,' + pan.y + 'px) scale(' + zoom + ')';
}

export class Zoom {
    // parts: { turning, sharpZoom }: a turn ends before the zoom changes; the sharp drawing
    // follows it.
    constructor(bus, state, pages, parts) {
        this.bus = bus;
        this.state = state;
        this.range = state.book.zoom;
        this.pages = pages;
        this.turning = parts.turning;
        this.sharpZoom = parts.sharpZoom;
        this.host = null;
        this.layer = null;
    }

    // host: the viewer, marked while zoomed in; layer: what is scaled and moved.
    setElements(host, layer) {
        this.host = host;
        this.layer = layer;
    }

    setZoom(level) {
        const state = this.state;
        const z = clampZoom(level, this.range);
        this.turning.finish(true);
        state.zoom = z;
        if (z === 1) {
            state.pan = { x: 0, y: 0 };
        }
        this.apply();
        this.bus.dispatch('zoomchanged', { zoom: z });
        this.host.classList.toggle('tv-zoomed', z > 1);
        // Sharper pictures for the visible pages while zoomed in.
        if (z > 1) {
            this.pages.showHiRes(state.currentPages());
        }
    }

    // One step in (direction 1) or out (-1).
    step(direction) {
        this.setZoom(B.nextZoom(this.state.zoom, direction, this.range));
    }

    // Zoomed in by double-click: one step from 1, or back to 1.
    toggle() {
        this.setZoom(this.state.zoom > 1 ? 1 : B.nextZoom(1, 1, this.range));
    }

    panTo(x, y) {
        this.state.pan = { x: x, y: y };
        this.apply();
    }

    apply() {
        this.layer.style.transform = zoomTransform(this.state.zoom, this.state.pan);
        this.sharpZoom.sharpen();
    }
}
