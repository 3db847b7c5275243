// The pages of the book as nodes: built when they come near the open view, with their elements,
// pictures, text layer and links, and dropped again when they go far.
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { areaNode, pictureOfMovie, placeElement, placeholderNode, stackElement, textNode } from '../page/draw.js';
import { cancelIdleWork, idleWork } from '../page/idle.js';

const KEEP_AROUND = 2;       // views kept built on each side of the open one

// The pages of the views within KEEP_AROUND of view `view`.
export function pagesKept(spreads, view) {
    const keep = new Set();
    for (let s = view - KEEP_AROUND; s <= view + KEEP_AROUND; s++) {
        (spreads[s] || []).forEach(function (p) { keep.add(p); });
    }
    return keep;
}

// Whether a page shown at pageWidth CSS pixels, at device pixel ratio `ratio` and zoom `zoom`,
// takes the sharper of a page's pictures.
export function wantsHiRes(pageWidth, ratio, zoom) {
    return pageWidth * ratio * zoom > 800;
}

export class Pages {
    // parts: { links, media, textLayer } draw what the pages hold; firstView holds back the pages
    // around until the first view is painted.
    constructor(bus, state, texts, url, parts) {
        this.state = state;
        this.book = state.book;
        this.texts = texts;
        this.url = url;
        this.links = parts.links;
        this.media = parts.media;
        this.textLayer = parts.textLayer;
        this.firstView = parts.firstView;
        this.nodes = new Map();
        this.pictureCache = new Map();
        this.pendingBuild = 0;
        bus.on('pagetextsloaded', () => this.nodes.forEach((node, index) => this.textLayer.addTextLayer(node, index)));
    }

    // Lets go of every page node (the viewer is built anew).
    clear() {
        this.media.silence(this.nodes);
        this.nodes.clear();
    }

    // The node of a page, built when first needed and kept while it is near.
    pageNode(index) {
        if (index === null || index === undefined || index < 0 || index >= this.book.pages.length) {
            return null;
        }
        let node = this.nodes.get(index);
        if (node) {
            return node;
        }
        const page = this.book.pages[index];
        node = el('div', 'tv-page', { role: 'group', 'aria-label': this.texts.page + ' ' + (index + 1) });
        node.style.backgroundColor = page.bgColor;
        const thumb = B.thumbOf(this.book, index);
        if (thumb) {
            node.style.backgroundImage = 'url("' + encodeURI(this.url(thumb)) + '")';
        }
        page.elements.forEach((element, i) => {
            const child = this.elementNode(element, i, index);
            if (child) {
                node.appendChild(child);
            }
        });
        this.textLayer.addTextLayer(node, index);
        // The document's own links lie over everything on the page, as they did in the document.
        (page.links || []).forEach((area) => {
            const child = el('div', 'tv-el tv-doclink');
            this.place(child, area, -1);
            this.links.makeLink(child, area.link, index);
            node.appendChild(child);
        });
        this.nodes.set(index, node);
        return node;
    }

    place(node, element, position) {
        placeElement(node, element, this.book.pageWidth, this.book.pageHeight, position);
    }

    elementNode(element, position, pageIndex) {
        let node;
        switch (element.kind) {
        case 'img':
        case 'gif':
            if (element.videoService) {
                node = placeholderNode(this.texts.video);
                if (B.isWebAddress(element.src) && element.link.type === 'none') {
                    element = Object.assign({}, element, { link: { type: 'url', url: element.src, target: '_blank' } });
                }
            } else {
                node = el('img', 'tv-el tv-img', { alt: '', draggable: 'false', decoding: 'async' });
                this.setPicture(node, element, position === 0, pageIndex);
            }
            break;
        case 'txt':
            node = textNode(element);
            break;
        case 'area':
            node = areaNode(element);
            break;
        case 'snd':
            node = this.media.soundNode(element);
            break;
        case 'vid':
            node = this.media.videoNode(element);
            break;
        default:
            return null;
        }
        this.place(node, element, position);
        stackElement(node, position);
        if (!element.mouseEnabled && element.link.type === 'none') {
            node.style.pointerEvents = 'none';
        }
        this.links.makeLink(node, element.link, pageIndex);
        return node;
    }

    // Sets a picture element's file. A page movie shows the picture inside it, or the
    // picture of the same name beside it; failing both, a plain placeholder.
    async setPicture(img, element, isPagePicture, pageIndex) {
        const fit = this.state.fit;
        const src = element.hiRes && wantsHiRes(fit ? fit.pageWidth : 400, window.devicePixelRatio || 1, this.state.zoom) ? element.hiRes : element.src;
        if (!src) {
            return;
        }
        if (isPagePicture) {
            // The thumbnail only stands in until the page's own picture is there: kept behind
            // a page that does not fill its box, it would show around it.
            img.addEventListener('load', function () {
                const page = img.closest('.tv-page');
                if (page) {
                    page.style.backgroundImage = '';
                }
            }, { once: true });
        }
        if (!/\.swf$/i.test(src)) {
            img.src = this.url(src);
            if (element.hiRes) {
                img.dataset.hires = this.url(element.hiRes);
            }
            return;
        }
        const url = this.url(src);
        const loading = this.loadMoviePicture(url, pageIndex);
        const entry = this.pictureCache.get(url);
        const resolved = await loading;
        if (this.pictureCache.get(url) !== entry) {
            // Its page went far while the picture was taken out: the picture is let go of and
            // the page's node is gone.
            return;
        }
        if (resolved) {
            img.src = resolved;
        } else {
            const holder = placeholderNode(isPagePicture ? '' : this.texts.flash);
            holder.style.cssText = img.style.cssText;
            holder.title = this.texts.flash;
            if (img.parentNode) {
                img.replaceWith(holder);
            }
        }
    }

    // The picture shown for the page movie at url on page pageIndex (see pictureOfMovie), taken
    // out once while the page is near.
    loadMoviePicture(url, pageIndex) {
        let cached = this.pictureCache.get(url);
        if (!cached) {
            cached = { picture: undefined, page: pageIndex };
            cached.loading = pictureOfMovie(url).then((picture) => {
                cached.picture = picture;
                // Its page went far while it was taken out: nothing shows it (a page built again
                // meanwhile takes out a picture of its own).
                if (this.pictureCache.get(url) !== cached && picture && picture.startsWith('blob:')) {
                    URL.revokeObjectURL(picture);
                }
                return picture;
            });
            this.pictureCache.set(url, cached);
        }
        return cached.loading;
    }

    // The sharper pictures, where the pages have them, for the pages given (zoomed in).
    showHiRes(pages) {
        pages.forEach((p) => {
            const node = this.nodes.get(p);
            if (node) {
                node.querySelectorAll('img[data-hires]').forEach(function (img) { img.src = img.dataset.hires; });
            }
        });
    }

    // The pictures of the pages given are decoded ahead, so that a turn does not show blank
    // paper for the first frames while they are decoded.
    decode(pages) {
        pages.forEach((p) => {
            const node = this.nodes.get(p);
            if (node) {
                node.querySelectorAll('img[src]').forEach(function (img) { img.decode().catch(function () {}); });
            }
        });
    }

    // Starts and stops the media of the pages as the open view shows them.
    activateMedia() {
        this.media.activate(this.nodes, this.state.currentPages());
    }

    // Marks the hits of the last search on every page built.
    markHits() {
        this.nodes.forEach((node, index) => this.textLayer.markHits(node, index));
    }

    cancelBuild() {
        cancelIdleWork(this.pendingBuild);
        this.pendingBuild = 0;
    }

    // Drops page nodes far from the open view, with their pictures and the pictures taken out
    // of their movies, and starts building the next ones.
    trim() {
        const keep = pagesKept(this.state.spreads(), this.state.view);
        this.nodes.forEach((node, index) => {
            if (!keep.has(index)) {
                node.querySelectorAll('audio,video').forEach(function (m) { m.pause(); });
                // A picture let go of at once, not when the collector comes to its node. Its
                // source is emptied, not removed: Chromium keeps an image outside the document
                // whose source attribute was removed (with its page) alive for good.
                node.querySelectorAll('img').forEach(function (img) { img.src = ''; });
                node.style.backgroundImage = '';
                node.remove();
                this.nodes.delete(index);
            }
        });
        this.pictureCache.forEach((entry, url) => {
            if (!keep.has(entry.page)) {
                if (entry.picture && entry.picture.startsWith('blob:')) {
                    URL.revokeObjectURL(entry.picture);
                }
                this.pictureCache.delete(url);
            }
        });
        // The pages around are built when the browser has time, one at a time, so that a turn
        // that just ended does not wait for them; a turn that needs one first builds it itself.
        // Their pictures load after the first view's, which on a slow link would share it with them.
        cancelIdleWork(this.pendingBuild);
        this.pendingBuild = 0;
        if (!this.firstView.shown) {
            this.firstView.whenPainted().then(() => this.trim());
            return;
        }
        const build = Array.from(keep).filter((p) => !this.nodes.has(p));
        const next = () => {
            this.pendingBuild = 0;
            if (build.length) {
                this.pageNode(build.shift());
                this.pendingBuild = idleWork(next);
            }
        };
        this.pendingBuild = idleWork(next);
    }
}
