// The page editor's keys: the arrow keys nudge the selected element.
import * as G from './geometry.js';
import * as M from './page_model.js';

function isArrow(key) {
    return key === 'ArrowLeft' || key === 'ArrowRight' || key === 'ArrowUp' || key === 'ArrowDown';
}

export const keyMethods = {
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
    },

    // A run of arrow-key moves is one change: reported when the last arrow key is let go.
    onKeyUp(e) {
        if (!this.nudge || !isArrow(e.key)) {
            return;
        }
        this.nudge.keys.delete(e.key);
        if (this.nudge.keys.size === 0) {
            this.finishNudge();
        }
    },

    finishNudge() {
        const n = this.nudge;
        this.nudge = null;
        if (n && this.items.indexOf(n.item) > 0) {
            this.commit(n.item, this.boxOf(n.item));
        }
    }
};
