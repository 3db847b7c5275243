// Zooming in and out of the book and panning it.

export const zoomMethods = {
    setZoom(level) {
        const z = Math.min(this.book.zoom.max, Math.max(Math.min(1, this.book.zoom.min), level));
        if (this.turn) {
            this.finishTurn(true);
        }
        this.zoom = z;
        if (z === 1) {
            this.pan = { x: 0, y: 0 };
        }
        this.applyZoom();
        if (this.zoomSlider) {
            this.zoomSlider.value = String(z);
        }
        this.host.classList.toggle('tv-zoomed', z > 1);
        // Sharper pictures for the visible pages while zoomed in.
        if (z > 1) {
            this.currentPages().forEach((p) => {
                const node = this.pageNodes.get(p);
                if (node) {
                    node.querySelectorAll('img[data-hires]').forEach(function (img) { img.src = img.dataset.hires; });
                }
            });
        }
    },

    applyZoom() {
        this.zoomLayer.style.transform = this.zoom === 1 ? '' : 'translate(' + this.pan.x + 'px,' + this.pan.y + 'px) scale(' + this.zoom + ')';
        this.sharpen();
    }
};
