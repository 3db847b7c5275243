// Sharp zoom: the part of a page in view drawn from the page's document (pdf.js) where its picture
// has fewer pixels than the screen shows of it. It follows the view state: nothing is drawn while a
// page turns.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { fetchOptional, loadScript } from '../page/files.js';
import { idleWork } from '../page/idle.js';

const ZOOM_DESCRIPTION = 'res/zoom/zoom.json'; // the documents the pages were converted from
const PDF_LIBRARY = 'res/zoom/pdf.min.js';        // draws them (pdf.js)
const PDF_WORKER = 'res/zoom/pdf.worker.min.js';
const SHARP_LARGEST = 32 * 1024 * 1024;           // no drawing of the view holds more pixels
const RANGE_CHUNK = 64 * 1024;                    // the least pdf.js asks for at once of a document read in part
// A reader who never zooms should pay little more than the library for the zoom: over http the
// documents are read in part, only what a page needs, and only a small document is read ahead.
// Opening a document reads every page's description (pdf.js looks for the last page through the
// page tree), and those lie spread over the file between the pages' contents: opening a document
// of a few hundred pages of text reads about all of it, one of 600 dpi scans a chunk a page.
const AHEAD_BYTES = 512 * 1024;                   // the largest document opened and read ahead
// Read in part, that walk asks for one chunk after another: up to this size one read of the whole
// document is sooner, beyond it (scans) reading in part saves far more than it costs.
const WHOLE_READ_BYTES = 4 * 1024 * 1024;
const SLOW_LINK_MBPS = 1;                         // a link the browser tells is slower reads nothing ahead

// Starts drawing part (screen coordinates) of page, shown at shown with ratio device pixels to a CSS
// pixel, onto a canvas of its own placed over the picture: gives the drawing task, holding the canvas.
function drawnPart(page, shown, part, ratio) {
    // The page at the size it is shown, stretched as its picture is; only the part in view.
    const whole = page.getViewport({ scale: 1 });
    const scale = shown.width * ratio / whole.width;
    const canvas = el('canvas');
    canvas.width = Math.ceil((part.right - part.left) * ratio);
    canvas.height = Math.ceil((part.bottom - part.top) * ratio);
    Object.assign(canvas.style, {
        left: ((part.left - shown.left) / shown.width * 100) + '%',
        top: ((part.top - shown.top) / shown.height * 100) + '%',
        width: (canvas.width / ratio / shown.width * 100) + '%',
        height: (canvas.height / ratio / shown.height * 100) + '%'
    });
    const task = page.render({
        canvasContext: canvas.getContext('2d'),
        viewport: page.getViewport({ scale: scale }),
        transform: [1, 0, 0, shown.height * ratio / (whole.height * scale),
            -(part.left - shown.left) * ratio, -(part.top - shown.top) * ratio]
    });
    task.canvas = canvas;
    return task;
}

// Whether the book can be drawn from its documents when zoomed in: it zooms in and shows a page
// from a page movie (a page converted from a document).
export function drawsDocuments(book) {
    return book.zoom.max > 1 && book.pages.some(function (page) {
        return page.elements.length > 0 && /\.swf$/i.test(page.elements[0].src || '');
    });
}

// What to open before the first zoom in, the pages shown being those given (indexes), as
// [{ document, pages }] (a path in the zoom description zoom and page numbers in that document): the
// documents the shown pages are drawn from with those pages, else the first document the book
// names, without pages, since the reader is about to turn to its pages.
export function documentsAhead(zoom, shown) {
    const described = zoom && zoom.pages ? zoom.pages : {};
    const entries = shown.map(function (p) { return described[String(p + 1)]; }).filter(Boolean);
    const ahead = new Map();
    entries.forEach(function (entry) {
        if (!ahead.has(entry.document)) {
            ahead.set(entry.document, { document: entry.document, pages: [] });
        }
        ahead.get(entry.document).pages.push(entry.page);
    });
    const first = Object.values(described)[0];
    return ahead.size || !first ? Array.from(ahead.values()) : [{ document: first.document, pages: [] }];
}

// Whether the link lets the zoom read ahead: not where the reader asked to save data or the
// browser tells of a slow link (connection is navigator.connection, missing in some browsers).
export function linkReadsAhead(connection) {
    if (!connection) {
        return true;
    }
    return !connection.saveData && (!connection.effectiveType || connection.effectiveType === '4g') &&
        !(connection.downlink > 0 && connection.downlink < SLOW_LINK_MBPS);
}

// Draws page (of pdf.js) once on a canvas of one pixel: pdf.js keeps what it read of the page (its
// drawing operations, fonts and pictures), so that drawing it later only draws.
async function readAhead(page) {
    const canvas = el('canvas');
    canvas.width = canvas.height = 1;
    const whole = page.getViewport({ scale: 1 });
    await page.render({
        canvasContext: canvas.getContext('2d'),
        viewport: page.getViewport({ scale: 1 / Math.max(whole.width, whole.height) })
    }).promise;
    canvas.width = canvas.height = 0;
}

export class SharpZoom {
    constructor(state, pages, url) {
        this.state = state;
        this.pages = pages;
        this.url = url;
        this.stage = null;
        this.zoomPages = null;
        this.sharpPending = false;
        this.pdfDocuments = new Map();
        this.library = null;
        this.sizes = new Map();
        this.prepared = null;
    }

    // The stage whose visible part is drawn.
    setStage(stage) {
        this.stage = stage;
    }

    // Each shown page converted from a document whose picture has fewer pixels than the screen
    // shows of it (zoomed in, or on a large dense screen) gets, over its picture, the part of the
    // page in view drawn from the document (ZOOM_DESCRIPTION names it) at one picture pixel per
    // screen pixel. Once no page needs it, the drawing goes.
    sharpen() {
        // From disk the browser lets the library neither read the document nor start its worker.
        if (location.protocol === 'file:' || !this.state.currentPages().some((p) => this.lacksPixels(p))) {
            this.dropSharp();
            return;
        }
        // Once per frame however often panning asks.
        if (!this.sharpPending) {
            this.sharpPending = true;
            this.zoomDescription().then((zoom) => requestAnimationFrame(() => {
                this.sharpPending = false;
                if (zoom && zoom.pages && !this.state.turning) {
                    const shown = this.state.currentPages();
                    this.pages.nodes.forEach((node, p) => {
                        if (shown.indexOf(p) < 0) {
                            this.dropSharp(node);
                        }
                    });
                    shown.forEach((p) => this.drawSharp(zoom.pages[String(p + 1)], p));
                }
            }));
        }
    }

    // The zoom description (ZOOM_DESCRIPTION), read once; null when the book has none.
    zoomDescription() {
        if (!this.zoomPages) {
            this.zoomPages = fetchOptional(this.url(ZOOM_DESCRIPTION)).then(function (bytes) {
                return bytes ? JSON.parse(B.decodeText(bytes)) : null;
            }).catch(function (e) {
                console.warn(ZOOM_DESCRIPTION + ': ' + e.message);
                return null;
            });
        }
        return this.zoomPages;
    }

    // Reads the zoom description, loads the library, opens the documents ahead (documentsAhead)
    // and reads the pages shown from them in the background, so that the first zoom in costs no
    // more than a later one: the library and a document take far longer to load and open, and a
    // page to read, than a page read takes to draw. What a reader who never zooms would pay for
    // is left out (linkReadsAhead, readsAhead); the first zoom then reads it. Each step
    // waits until the browser is idle, no page turns and the pages around have their pictures, so
    // that neither the turns nor their pictures wait for it. Gives a promise of its end.
    prepare() {
        if (!this.prepared) {
            this.prepared = (async () => {
                // The preview reads the book from the disk through a scheme of its own: no link.
                const link = /^https?:$/.test(location.protocol) ? window.navigator && window.navigator.connection : null;
                if (location.protocol === 'file:' || !drawsDocuments(this.state.book) || !linkReadsAhead(link)) {
                    return;
                }
                await this.quiet();
                const zoom = await this.zoomDescription();
                for (const ahead of documentsAhead(zoom, this.state.currentPages())) {
                    await this.quiet();
                    try {
                        const readsAhead = await this.readsAhead(ahead.document);
                        await this.pdfLibrary();
                        if (!readsAhead) {
                            continue;
                        }
                        const pdf = await this.pdfDocument(ahead.document);
                        for (const number of ahead.pages) {
                            await this.quiet();
                            await readAhead(await pdf.getPage(number));
                        }
                    } catch {
                        // A document or page that cannot be read is told of when a page needs it.
                    }
                }
            })();
        }
        return this.prepared;
    }

    // Resolves once the browser is idle (idleWork), no page turns and the live pages are built
    // with their pictures loaded.
    quiet() {
        const busy = () => this.state.turning || this.pages.pendingBuild ||
            Array.from(this.pages.nodes.values()).some(function (node) {
                return Array.from(node.querySelectorAll('img[src]')).some(function (img) { return !img.complete; });
            });
        return new Promise(function (resolve) {
            const look = function () {
                if (busy()) {
                    idleWork(look);
                } else {
                    resolve();
                }
            };
            idleWork(look);
        });
    }

    // Whether to read the document at path ahead: when it is small (AHEAD_BYTES). The preview
    // serves the book from the disk through a scheme of its own: there it is read ahead, as it
    // costs no link.
    async readsAhead(path) {
        const address = new URL(this.url(path), location.href).href;
        if (!/^https?:/.test(address)) {
            return true;
        }
        const bytes = await this.documentBytes(address);
        return bytes > 0 && bytes <= AHEAD_BYTES;
    }

    // The size of the document at address, which a request for its headers tells, once; 0 where
    // it is not told.
    documentBytes(address) {
        if (!this.sizes.has(address)) {
            this.sizes.set(address, fetch(address, { method: 'HEAD', cache: 'no-cache' })
                .then((response) => (response.ok ? Number(response.headers.get('Content-Length')) || 0 : 0), () => 0));
        }
        return this.sizes.get(address);
    }

    // pdf.js, loaded once.
    pdfLibrary() {
        if (!this.library) {
            this.library = (window.pdfjsLib ? Promise.resolve() : loadScript(this.url(PDF_LIBRARY)).then(() => {
                window.pdfjsLib.GlobalWorkerOptions.workerSrc = new URL(this.url(PDF_WORKER), location.href).href;
            })).then(() => window.pdfjsLib);
        }
        return this.library;
    }

    // The document at path (relative to the book), opened once; the library is loaded with it.
    // Over http pdf.js reads a large document (WHOLE_READ_BYTES) only in the parts a page needs
    // where the server answers range requests, and nothing it was not asked for (else it reads it
    // whole); the preview's scheme answers none, and its files are read whole here as pdf.js reads
    // only http in part.
    pdfDocument(path) {
        if (!this.pdfDocuments.has(path)) {
            this.pdfDocuments.set(path, (async () => {
                const pdfjs = await this.pdfLibrary();
                const address = new URL(this.url(path), location.href).href;
                if (/^https?:/.test(address)) {
                    const bytes = await this.documentBytes(address);
                    return pdfjs.getDocument({
                        url: address, disableRange: bytes > 0 && bytes <= WHOLE_READ_BYTES, disableAutoFetch: true, disableStream: true,
                        rangeChunkSize: RANGE_CHUNK, isEvalSupported: false
                    }).promise;
                }
                const data = await fetchOptional(address);
                if (!data) {
                    throw new Error(path + ' cannot be read');
                }
                return pdfjs.getDocument({ data: data, isEvalSupported: false }).promise;
            })());
        }
        return this.pdfDocuments.get(path);
    }

    // The page's own picture: element 0, the lowest of the page.
    pagePicture(pageIndex) {
        const node = this.pages.nodes.get(pageIndex);
        return node && Array.from(node.children).find(function (c) { return c.matches('img.tv-img') && c.style.zIndex === '1'; });
    }

    // Whether a shown page converted from a document (its picture a page movie's) has fewer
    // picture pixels than the screen shows of it; asked again once a picture still loading is there.
    lacksPixels(pageIndex) {
        const first = this.state.book.pages[pageIndex] && this.state.book.pages[pageIndex].elements[0];
        const picture = first && /\.swf$/i.test(first.src || '') && this.pagePicture(pageIndex);
        if (!picture) {
            return false;
        }
        if (!picture.complete || !picture.naturalWidth) {
            picture.addEventListener('load', () => this.sharpen(), { once: true });
            return false;
        }
        return picture.naturalWidth < picture.getBoundingClientRect().width * (window.devicePixelRatio || 1);
    }

    // Draws the part in view of a shown page from its document, when its picture has fewer pixels
    // than the screen shows; the part drawn before stays until the new one is there.
    async drawSharp(entry, pageIndex) {
        const node = this.pages.nodes.get(pageIndex);
        const picture = this.pagePicture(pageIndex);
        if (!entry || !picture) {
            return;
        }
        const ratio = window.devicePixelRatio || 1;
        const shown = picture.getBoundingClientRect();
        const view = this.stage.getBoundingClientRect();
        const part = {
            left: Math.max(view.left, shown.left), right: Math.min(view.right, shown.right),
            top: Math.max(view.top, shown.top), bottom: Math.min(view.bottom, shown.bottom)
        };
        if (!shown.width || part.right <= part.left || part.bottom <= part.top ||
            (part.right - part.left) * (part.bottom - part.top) * ratio * ratio > SHARP_LARGEST) {
            return;
        }
        if (!this.lacksPixels(pageIndex)) {
            this.dropSharp(node);
            return;
        }
        const key = [shown.left, shown.top, shown.width, shown.height, part.left, part.top, part.right, part.bottom, ratio]
            .map(Math.round).join(',');
        if (node.dataset.sharp === key) {
            return;
        }
        node.dataset.sharp = key;
        let page = null;
        try {
            page = await (await this.pdfDocument(entry.document)).getPage(entry.page);
        } catch (e) {
            console.warn(entry.document + ': ' + e.message);
            return;
        }
        if (node.dataset.sharp !== key || !node.isConnected) {
            return;
        }
        if (node.sharpTask) {
            node.sharpTask.cancel();
        }
        const task = drawnPart(page, shown, part, ratio);
        node.sharpTask = task;
        try {
            await task.promise;
        } catch {
            return; // given up for a newer view
        }
        if (node.dataset.sharp !== key || !node.isConnected) {
            return;
        }
        let layer = node.querySelector('.tv-sharp');
        if (!layer) {
            layer = el('div', 'tv-el tv-sharp', { 'aria-hidden': 'true' });
            ['left', 'top', 'width', 'height', 'transform', 'zIndex'].forEach(function (key) { layer.style[key] = picture.style[key]; });
            picture.after(layer);
        }
        layer.querySelectorAll('canvas').forEach(function (old) { old.width = old.height = 0; });
        layer.replaceChildren(task.canvas);
    }

    // Lets go of the drawn parts of one page node, or of every page.
    dropSharp(only) {
        (only ? [only] : Array.from(this.pages.nodes.values())).forEach(function (node) {
            if (node.sharpTask) {
                node.sharpTask.cancel();
                node.sharpTask = null;
            }
            delete node.dataset.sharp;
            node.querySelectorAll('.tv-sharp').forEach(function (layer) {
                layer.querySelectorAll('canvas').forEach(function (canvas) { canvas.width = canvas.height = 0; });
                layer.remove();
            });
        });
    }
}
