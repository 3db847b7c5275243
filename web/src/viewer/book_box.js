// The book in the stage: its box, sized and placed by the layout, with a slot for each side of the
// open view at rest and, above them, the layers of a turning page (the card and the curl).
import { el } from '../page/dom.js';

// How far a closed book (cover alone) moves so that it stands centred: half a page towards the
// empty side, in a double view whose book centres its covers.
export function coverShift(sides, double, centerCovers, pageWidth) {
    if (!double || !centerCovers || !pageWidth) {
        return 0;
    }
    if (sides.left === null && sides.right !== null) {
        return -pageWidth / 2;
    }
    if (sides.right === null && sides.left !== null) {
        return pageWidth / 2;
    }
    return 0;
}

export class BookBox {
    constructor(state, pages) {
        this.state = state;
        this.pages = pages;
        this.element = null;
        this.slots = null;
    }

    // The box anew, with the layers given above its slots.
    build(layers) {
        this.element = el('div', 'tv-book');
        this.slots = { left: el('div', 'tv-slot tv-left'), right: el('div', 'tv-slot tv-right') };
        this.element.append(this.slots.left, this.slots.right, ...layers);
        return this.element;
    }

    // Sizes and places the box as the fit has it.
    place(fit) {
        const style = this.element.style;
        style.width = fit.width + 'px';
        style.height = fit.height + 'px';
        style.left = fit.left + 'px';
        style.top = fit.top + 'px';
        style.setProperty('--tv-scale', String(fit.scale));
        style.setProperty('--tv-page-w', fit.pageWidth + 'px');
    }

    rect() {
        return this.element.getBoundingClientRect();
    }

    // Shows page pageIndex (null or undefined for none) in the slot of side ('left' or 'right').
    fillSlot(side, pageIndex) {
        const slot = this.slots[side];
        const node = this.pages.pageNode(pageIndex);
        if (node) {
            if (slot.firstChild !== node || slot.childNodes.length !== 1) {
                slot.replaceChildren(node);
            }
            slot.classList.toggle('tv-stiff', this.state.book.pages[pageIndex].stiff);
        } else {
            slot.replaceChildren();
        }
        slot.classList.toggle('tv-empty', !node);
    }

    // What the slot of side shows (a page node), or null.
    shown(side) {
        return this.slots[side].firstChild;
    }

    // A picture of the open pages still loading, if any.
    loadingPicture() {
        return Array.from(this.element.querySelectorAll('.tv-slot img')).find((img) => !img.complete);
    }

    centerCover(sides) {
        const fit = this.state.fit;
        const shift = coverShift(sides, this.state.double, this.state.book.centerCovers, fit ? fit.pageWidth : 0);
        this.element.style.transform = shift ? 'translateX(' + shift + 'px)' : '';
    }

    // Marks the box while a page turns (the pages' words are hidden then).
    setTurning(on) {
        this.element.classList.toggle('tv-turning', on);
    }
}
