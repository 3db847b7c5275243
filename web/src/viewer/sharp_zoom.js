// Sharp zoom: the part of a page in view drawn from the page's document (pdf.js) where its picture
// has fewer pixels than the screen shows of it. It follows the view state: nothing is drawn while a
// page turns.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { fetchOptional, loadScript } from '../page/files.js';

const ZOOM_DESCRIPTION = 'res/zoom/zoom.json'; // the documents the pages were converted from
const PDF_LIBRARY = 'res/zoom/pdf.min.js';        // draws them (pdf.js), loaded on the first zoom in
const PDF_WORKER = 'res/zoom/pdf.worker.min.js';
const SHARP_LARGEST = 32 * 1024 * 1024;           // no drawing of the view holds more pixels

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

export class SharpZoom {
    constructor(state, pages, url) {
        this.state = state;
        this.pages = pages;
        this.url = url;
        this.stage = null;
        this.zoomPages = null;
        this.sharpPending = false;
        this.pdfDocuments = new Map();
    }

    // The stage whose visible part is drawn.
    setStage(stage) {
        this.stage = stage;
    }

    // Each shown page converted from a document whose picture has fewer pixels than the screen
    // shows of it (zoomed in, or on a large dense screen) gets, over its picture, the part of the
    // page in view drawn from the document (ZOOM_DESCRIPTION names it) at one picture pixel per
    // screen pixel. Nothing of it loads before a page needs it; once none does, it goes.
    sharpen() {
        // From disk the browser lets the library neither read the document nor start its worker.
        if (location.protocol === 'file:' || !this.state.currentPages().some((p) => this.lacksPixels(p))) {
            this.dropSharp();
            return;
        }
        if (!this.zoomPages) {
            this.zoomPages = fetchOptional(this.url(ZOOM_DESCRIPTION)).then(function (bytes) {
                return bytes ? JSON.parse(B.decodeText(bytes)) : null;
            }).catch(function (e) {
                console.warn(ZOOM_DESCRIPTION + ': ' + e.message);
                return null;
            });
        }
        // Once per frame however often panning asks.
        if (!this.sharpPending) {
            this.sharpPending = true;
            this.zoomPages.then((zoom) => requestAnimationFrame(() => {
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

    // The document at path (relative to the book), read once; the library is loaded with it.
    pdfDocument(path) {
        if (!this.pdfDocuments.has(path)) {
            this.pdfDocuments.set(path, (async () => {
                if (!window.pdfjsLib) {
                    await loadScript(this.url(PDF_LIBRARY));
                    window.pdfjsLib.GlobalWorkerOptions.workerSrc = new URL(this.url(PDF_WORKER), location.href).href;
                }
                const data = await fetchOptional(this.url(path));
                if (!data) {
                    throw new Error(path + ' cannot be read');
                }
                return window.pdfjsLib.getDocument({ data: data, isEvalSupported: false }).promise;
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
