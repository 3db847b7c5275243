// What the reader sees of the book: the open view (a spread of one or two pages), how the book is
// laid out in the stage, the zoom and pan, and whether a page is turning. The components read it;
// only the one that owns each part writes it: the layout the fit and whether it shows one page or
// two (and, when that changes, the view's number, so that the same page stays open), the turning
// the view and whether a page is turning, the zoom the zoom and pan.
import * as B from '../swfaddress.js';

export class ViewState {
    constructor(book) {
        this.book = book;
        this.counted = -1;      // the page count the spreads were made for
        this.view = 0;
        this.double = false;
        this.fit = null;
        this.zoom = 1;
        this.pan = { x: 0, y: 0 };
        this.turning = false;
    }

    // The views of the book; they follow its pages, which grow when the book opens on its first
    // pages before the rest of its description is in.
    spreads() {
        if (this.counted !== this.book.pages.length) {
            this.counted = this.book.pages.length;
            this.spreadsDouble = B.buildSpreads(this.counted, true);
            this.spreadsSingle = B.buildSpreads(this.counted, false);
        }
        return this.double ? this.spreadsDouble : this.spreadsSingle;
    }

    currentPages() {
        return this.spreads()[this.view] || [];
    }

    // The page index clamped to the book, and the view showing it.
    viewOfPage(pageIndex) {
        return B.spreadOfPage(this.spreads(), Math.max(0, Math.min(this.book.pages.length - 1, pageIndex)));
    }

    atStart() {
        return this.view <= 0;
    }

    atEnd() {
        return this.view >= this.spreads().length - 1;
    }

    // The open pages as the reader reads them: "3" or "2-3" ("0" for none).
    pageLabel() {
        const pages = this.currentPages();
        const first = pages.length ? pages[0] + 1 : 0;
        const last = pages.length ? pages[pages.length - 1] + 1 : 0;
        return first === last ? String(first) : first + '-' + last;
    }
}
