// The book laid out in the stage: one page or two, its size and place, the open view at rest, and
// what follows a move: the pages around built or dropped, the curls made ready, the page read out
// and written into the address, and the bus told ("viewchanged").
import * as B from '../swfaddress.js';

const NARROW = 600;          // below this width the bar keeps one row: the rest goes in a menu

// The room left around the book in a stage `width` wide.
export function viewMargins(width) {
    return width < 600 ? { left: 4, right: 4, top: 8, bottom: 8 } : { left: 20, right: 20, top: 16, bottom: 16 };
}

export class Layout {
    // parts: { bookBox, curlStages, sharpZoom } show the open view.
    constructor(bus, state, texts, pages, parts) {
        this.bus = bus;
        this.state = state;
        this.texts = texts;
        this.pages = pages;
        this.bookBox = parts.bookBox;
        this.curlStages = parts.curlStages;
        this.sharpZoom = parts.sharpZoom;
        this.host = null;
        this.stage = null;
        this.live = null;
    }

    // The elements laid out: host (the viewer), stage (where the book is) and live (where the
    // open pages are read out). New elements hold no layout yet: the next one fits the book anew.
    setElements(host, stage, live) {
        this.state.fit = null;
        this.host = host;
        this.stage = stage;
        this.live = live;
    }

    layout() {
        this.bus.dispatch('layout', { narrow: this.host.clientWidth < NARROW });
        const state = this.state;
        const rect = this.stage.getBoundingClientRect();
        const book = state.book;
        const fit = B.fitBook(rect.width, rect.height, book.pageWidth, book.pageHeight, viewMargins(this.stage.clientWidth), !!book.singlePage);
        const pages = state.fit ? state.currentPages() : [];
        const changed = !state.fit || fit.double !== state.double;
        state.fit = fit;
        state.double = fit.double;
        this.host.classList.toggle('tv-double', fit.double);
        this.bookBox.place(fit);
        if (changed && pages.length) {
            state.view = B.spreadOfPage(state.spreads(), pages[0]);
        }
        this.render();
    }

    // Shows the open view at rest: its pages in their slots, no turning page.
    render() {
        const state = this.state;
        if (state.turning) {
            return;
        }
        const spreads = state.spreads();
        const spread = spreads[state.view] || [];
        const sides = B.sidesOf(spread, state.book.ltr, state.double, state.view === 0);
        this.curlStages.hide();
        if (state.double) {
            this.bookBox.fillSlot('left', sides.left);
            this.bookBox.fillSlot('right', sides.right);
        } else {
            this.bookBox.fillSlot('left', sides.single);
            this.bookBox.fillSlot('right', null);
        }
        this.bookBox.centerCover(sides);
        this.pages.trim();
        // The pictures of the views next to the open one are decoded ahead, so that a turn
        // does not show blank paper for the first frames while they are decoded.
        this.pages.decode([].concat(spreads[state.view - 1] || [], spreads[state.view + 1] || []));
        this.afterMove();
        this.sharpZoom.sharpen();
        this.curlStages.stageAhead();
    }

    afterMove() {
        const state = this.state;
        const pages = state.currentPages();
        const label = state.pageLabel();
        this.live.textContent = this.texts.page + ' ' + label + ' ' + this.texts.pageOf + ' ' + state.book.pages.length;
        const first = pages.length ? pages[0] + 1 : 0;
        const address = B.addressOfPage(first);
        if (first && location.hash !== address) {
            history.replaceState(null, '', address);
        }
        this.bus.dispatch('viewchanged', { label: label, atStart: state.atStart(), atEnd: state.atEnd() });
        this.pages.activateMedia();
    }
}
