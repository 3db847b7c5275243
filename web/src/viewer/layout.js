// The book laid out in the view: one page or two, its size and place, the open view at rest, and
// what follows a move (page number, address, buttons, media).
import * as B from '../swfaddress.js';

const NARROW = 600;          // below this width the bar keeps one row: the rest goes in a menu

export const layoutMethods = {
    layout() {
        this.arrangeBar(this.host.clientWidth < NARROW);
        const rect = this.stage.getBoundingClientRect();
        const book = this.book;
        const forceSingle = !!book.singlePage;
        const fit = B.fitBook(rect.width, rect.height, book.pageWidth, book.pageHeight, this.viewMargins(), forceSingle);
        const pages = this.fit ? this.currentPages() : [];
        const changed = !this.fit || fit.double !== this.double;
        this.fit = fit;
        this.double = fit.double;
        this.host.classList.toggle('tv-double', fit.double);
        this.bookBox.style.width = fit.width + 'px';
        this.bookBox.style.height = fit.height + 'px';
        this.bookBox.style.left = fit.left + 'px';
        this.bookBox.style.top = fit.top + 'px';
        this.bookBox.style.setProperty('--tv-scale', String(fit.scale));
        this.bookBox.style.setProperty('--tv-page-w', fit.pageWidth + 'px');
        if (changed && pages.length) {
            this.view = B.spreadOfPage(this.spreads(), pages[0]);
        }
        this.render();
    },

    viewMargins() {
        const narrow = this.stage.clientWidth < 600;
        return narrow ? { left: 4, right: 4, top: 8, bottom: 8 } : { left: 20, right: 20, top: 16, bottom: 16 };
    },

    // Shows the open view at rest: its pages in their slots, no leaf.
    render() {
        if (this.turn) {
            return;
        }
        const spreads = this.spreads();
        const spread = spreads[this.view] || [];
        const sides = B.sidesOf(spread, this.book.ltr, this.double, this.view === 0);
        this.leaf.style.display = 'none';
        this.leafFront.textContent = '';
        this.leafBack.textContent = '';
        this.curl.stages.forEach(function (stage) { stage.root.style.opacity = ''; });
        if (this.double) {
            this.fillSlot(this.slots.left, sides.left);
            this.fillSlot(this.slots.right, sides.right);
        } else {
            this.fillSlot(this.slots.left, sides.single);
            this.fillSlot(this.slots.right, null);
        }
        this.centerCover(sides);
        this.trimPages();
        this.decodeNeighbours();
        this.afterMove();
        this.sharpen();
        this.stageCurls();
    },

    // The pictures of the views next to the open one are decoded ahead, so that a turn does
    // not show blank paper for the first frames while its pages' pictures are decoded.
    decodeNeighbours() {
        const spreads = this.spreads();
        [this.view - 1, this.view + 1].forEach((s) => (spreads[s] || []).forEach((p) => {
            const node = this.pageNodes.get(p);
            if (node) {
                node.querySelectorAll('img[src]').forEach(function (img) { img.decode().catch(function () {}); });
            }
        }));
    },

    fillSlot(slot, pageIndex) {
        const node = this.pageNode(pageIndex);
        if (node) {
            if (slot.firstChild !== node || slot.childNodes.length !== 1) {
                slot.replaceChildren(node);
            }
            slot.classList.toggle('tv-stiff', this.book.pages[pageIndex].stiff);
        } else {
            slot.replaceChildren();
        }
        slot.classList.toggle('tv-empty', !node);
    },

    // A closed book (cover alone) is moved by half a page so that it stands centred.
    centerCover(sides) {
        let shift = 0;
        if (this.double && this.book.centerCovers && this.fit) {
            if (sides.left === null && sides.right !== null) {
                shift = -this.fit.pageWidth / 2;
            } else if (sides.right === null && sides.left !== null) {
                shift = this.fit.pageWidth / 2;
            }
        }
        this.bookBox.style.transform = shift ? 'translateX(' + shift + 'px)' : '';
    },

    afterMove() {
        const pages = this.currentPages();
        const first = pages.length ? pages[0] + 1 : 0;
        const last = pages.length ? pages[pages.length - 1] + 1 : 0;
        const label = first === last ? String(first) : first + '-' + last;
        if (this.pageInput) {
            this.pageInput.value = label;
        }
        this.live.textContent = this.texts.page + ' ' + label + ' ' + this.texts.pageOf + ' ' + this.book.pages.length;
        const address = B.addressOfPage(first);
        if (first && location.hash !== address) {
            history.replaceState(null, '', address);
        }
        const atStart = this.view <= 0;
        const atEnd = this.view >= this.spreads().length - 1;
        ['firstpage', 'previous'].forEach((n) => { if (this.buttons[n]) { this.buttons[n].disabled = atStart; } });
        ['lastpage', 'next'].forEach((n) => { if (this.buttons[n]) { this.buttons[n].disabled = atEnd; } });
        this.keepFocus();
        this.activateMedia();
        if (this.playing) {
            this.scheduleSlide();
        }
    }
};
