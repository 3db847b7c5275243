// Spreads, sides, fitting the book into the view, zoom steps and thumbnails.

// Splits n pages into views. Single mode: one page a view. Double mode: the front
// cover alone, then pairs, and the back cover alone when the count is even.
export function buildSpreads(pageCount, double) {
    const spreads = [];
    if (!double) {
        for (let i = 0; i < pageCount; i++) {
            spreads.push([i]);
        }
        return spreads;
    }
    if (pageCount > 0) {
        spreads.push([0]);
    }
    for (let i = 1; i < pageCount; i += 2) {
        spreads.push(i + 1 < pageCount ? [i, i + 1] : [i]);
    }
    return spreads;
}

export function spreadOfPage(spreads, pageIndex) {
    for (let s = 0; s < spreads.length; s++) {
        if (spreads[s].indexOf(pageIndex) >= 0) {
            return s;
        }
    }
    return pageIndex < 0 || !spreads.length ? 0 : spreads.length - 1;
}

// Which page stands on which side of a view. In a right-to-left book the lower page
// number is on the right and the book opens the other way; a lone first page is
// the front cover, a lone last page the back cover.
export function sidesOf(spread, ltr, double, isFirst) {
    if (!double) {
        return { left: null, right: null, single: spread[0] };
    }
    const lower = spread[0];
    if (spread.length === 1) {
        // The front cover lies on the side the book opens to, a back cover on the other.
        const onRight = isFirst === ltr;
        return onRight ? { left: null, right: lower } : { left: lower, right: null };
    }
    const higher = spread[1];
    return ltr ? { left: lower, right: higher } : { left: higher, right: lower };
}

// Page size and placement of the book in a view of the given size. Double mode is
// chosen when two pages fit with at least the size a single page would get at 70 %.
export function fitBook(viewWidth, viewHeight, pageWidth, pageHeight, margins, forceSingle) {
    const m = margins || { left: 0, right: 0, top: 0, bottom: 0 };
    const w = Math.max(1, viewWidth - m.left - m.right);
    const h = Math.max(1, viewHeight - m.top - m.bottom);
    const pw = pageWidth > 0 ? pageWidth : 600;
    const ph = pageHeight > 0 ? pageHeight : 800;
    const single = Math.min(w / pw, h / ph);
    const twin = Math.min(w / (2 * pw), h / ph);
    const double = !forceSingle && viewWidth >= viewHeight * 0.9 && twin >= single * 0.7;
    const scale = double ? twin : single;
    const bookWidth = pw * scale * (double ? 2 : 1);
    const bookHeight = ph * scale;
    return {
        double: double,
        scale: scale,
        pageWidth: pw * scale,
        pageHeight: bookHeight,
        left: m.left + (w - bookWidth) / 2,
        top: m.top + (h - bookHeight) / 2,
        width: bookWidth,
        height: bookHeight
    };
}

// Zoom steps: the next level up or down within the book's limits.
export function nextZoom(current, direction, zoom) {
    const factor = 1 + 0.5 / Math.max(1, zoom.steps || 1);
    const next = direction > 0 ? current * factor : current / factor;
    const min = Math.min(1, zoom.min);
    const clamped = Math.min(zoom.max, Math.max(min, next));
    return Math.abs(clamped - 1) < 0.05 ? 1 : clamped;
}

// The thumbnail of a page: its own entry, else the book's pattern with the 0-based number.
export function thumbOf(book, pageIndex) {
    const page = book.pages[pageIndex];
    if (page && page.thumb) {
        return page.thumb;
    }
    return book.thumbPath ? book.thumbPath.replace(/\{\{num\}\}/g, String(pageIndex)) : '';
}
