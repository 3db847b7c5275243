/*
 * Tovex book viewer, page half: the book on the page.
 *
 * Builds the viewer inside a host element from the book description of the data half
 * (swfaddress.js): pages with their elements, page turning (curl or card, driven only while a
 * page moves), the navigation bar of toolbardata.xml, panels for the table of contents,
 * thumbnails, bookmarks and search, zoom, music, slide show, keys, full screen, print and the
 * page address in the URL. The class holds the loading and building; each job's methods come
 * from a module of their own.
 * Only a window of pages around the open one lives in the document; pages further away
 * are dropped and built again when they come near.
 */
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { fetchOptional, setBundleBase } from '../page/files.js';
import { ensureStyle } from '../page/style.js';
import { TEXTS } from './texts.js';
import { barMethods } from './bar.js';
import { commandMethods } from './commands.js';
import { curlMethods } from './curl.js';
import { curlStageMethods } from './curl_stage.js';
import { eventMethods } from './events.js';
import { layoutMethods } from './layout.js';
import { linkMethods } from './links.js';
import { mediaMethods } from './media.js';
import { pageMethods } from './pages.js';
import { panelMethods } from './panels.js';
import { passwordMethods } from './password.js';
import { sharpZoomMethods } from './sharp_zoom.js';
import { textLayerMethods } from './text_layer.js';
import { turnMethods } from './turning.js';
import { zoomMethods } from './zoom.js';

export class Viewer {
    // host: the element to fill; options.base: the folder holding the book's files
    // (ending with "/"); options.mobile: read the mobile description instead of mag.xml;
    // options.resolve(path): the address of a path the book names (a file of the book, relative
    // to its files folder, or a web address), by default base + path for a relative path.
    constructor(host, options) {
        this.host = host;
        this.base = options.base || '';
        setBundleBase(this.base);
        this.options = options;
        this.resolve = options.resolve || ((path) => B.joinPath(this.base, path));
        this.texts = Object.assign({}, TEXTS);
        this.pageNodes = new Map();
        this.pictureCache = new Map();
        this.view = 0;
        this.zoom = 1;
        this.pan = { x: 0, y: 0 };
        this.turn = null;
        this.playing = false;
        this.slideTimer = 0;
        this.unlocked = false;
        this.searchTexts = null;
        this.pageWords = null;      // page number -> its words with their boxes
        this.searchQuery = '';      // the last search, whose hits the pages mark
    }


    async open() {
        this.host.classList.add('tv-root');
        this.host.setAttribute('aria-busy', 'true');
        this.host.textContent = '';
        const status = el('p', 'tv-status', { role: 'status' });
        status.textContent = this.texts.loading;
        this.host.appendChild(status);
        // Read the page address before anything is built: building shows a page and writes
        // that page's address into the URL.
        const fromAddress = B.pageFromAddress(location.hash, location.search);
        try {
            await this.load(fromAddress);
        } catch (e) {
            this.host.removeAttribute('aria-busy');
            status.setAttribute('role', 'alert');
            status.className = 'tv-status tv-error';
            status.textContent = location.protocol === 'file:' ? this.texts.fromDisk : this.texts.failed + e.message;
            throw e;
        }
        status.remove();
        this.host.removeAttribute('aria-busy');
        this.build();
        this.showPage((fromAddress || this.book.startPage) - 1);
        this.loadPageTextsOncePainted();
        this.startMusic();
        if (this.book.slideStart) {
            this.setPlaying(true);
        }
    }

    async load(fromAddress) {
        const files = this.options.mobile ? await B.loadMobileFiles(this.base, fetchOptional)
            : await B.loadBookFiles(this.base, fetchOptional);
        files.warnings.forEach(function (w) { console.warn(w); });
        this.book = files.book;
        this.preloadPage((fromAddress || this.book.startPage) - 1);
        this.toolbar = files.toolbar;
        this.toc = files.toc;
        this.language = this.chooseLanguage();
        await this.loadTexts(this.language);
    }

    // The picture of the page that opens starts loading at once, beside the viewer's texts,
    // instead of after them; a page movie's is taken out of it. A picture whose file depends on
    // the shown size (a sharper one on dense screens) waits for the layout; a protected page for
    // its password.
    preloadPage(pageIndex) {
        const book = this.book;
        const index = Math.max(0, Math.min(book.pages.length - 1, pageIndex));
        const first = book.pages.length ? book.pages[index].elements[0] : null;
        const locked = book.password && index + 1 >= Math.max(1, book.passwordFrom);
        if (!first || locked || (first.kind !== 'img' && first.kind !== 'gif') || !first.src || first.hiRes || first.videoService) {
            return;
        }
        if (/\.swf$/i.test(first.src)) {
            this.loadMoviePicture(this.url(first.src), index);
        } else {
            document.head.appendChild(el('link', '', { rel: 'preload', as: 'image', href: this.url(first.src) }));
        }
    }

    chooseLanguage() {
        const stored = sessionStorage.getItem('tovex-lang');
        const langs = this.book.langs;
        if (stored && langs.indexOf(stored) >= 0) {
            return stored;
        }
        const wanted = (navigator.language || 'en').slice(0, 2).toLowerCase();
        return langs.indexOf(wanted) >= 0 ? wanted : langs[0];
    }

    async loadTexts(code) {
        this.texts = Object.assign({}, TEXTS);
        const bytes = await fetchOptional(B.joinPath(this.base, this.book.langPath) + code + '/viewer.json');
        if (bytes) {
            try {
                Object.assign(this.texts, JSON.parse(B.decodeText(bytes)));
            } catch (e) {
                console.warn('viewer texts of ' + code + ': ' + e.message);
            }
        }
        document.documentElement.lang = code;
    }

    url(path) {
        return this.resolve(path);
    }


    build() {
        const book = this.book;
        this.spreadsDouble = B.buildSpreads(book.pages.length, true);
        this.spreadsSingle = B.buildSpreads(book.pages.length, false);
        this.host.textContent = '';
        this.pageNodes.forEach(function (node) { node.querySelectorAll('audio,video').forEach(function (m) { m.pause(); }); });
        this.pageNodes.clear();
        this.fit = null;
        this.host.classList.toggle('tv-rtl', !book.ltr);
        this.host.style.backgroundColor = book.bgColor;
        this.backdrop = el('div', 'tv-backdrop');
        const css = B.boxCss(book.background);
        if (css) {
            this.backdrop.style.background = book.background.kind === 'image' ? B.boxCss(Object.assign({}, book.background, { url: this.url(book.background.url) })) : css;
            this.backdrop.style.opacity = String(book.background.alpha);
        }
        this.host.appendChild(this.backdrop);

        this.stage = el('main', 'tv-stage', { role: 'region', 'aria-label': this.texts.book, tabindex: '0', 'aria-roledescription': 'book' });
        this.zoomLayer = el('div', 'tv-zoom');
        this.bookBox = el('div', 'tv-book');
        this.slots = { left: el('div', 'tv-slot tv-left'), right: el('div', 'tv-slot tv-right') };
        this.leaf = el('div', 'tv-leaf', { 'aria-hidden': 'true' });
        this.leafFront = el('div', 'tv-face tv-front');
        this.leafBack = el('div', 'tv-face tv-back');
        this.leafShade = el('div', 'tv-shade');
        this.leaf.append(this.leafFront, this.leafBack, this.leafShade);
        // The flat turn is cut to the book, as the curl is: seen in perspective, a card
        // standing up would reach above and below it.
        const leafBox = el('div', 'tv-leafbox');
        leafBox.appendChild(this.leaf);
        this.buildCurl();
        this.bookBox.append(this.slots.left, this.slots.right, leafBox, this.curl.layer);
        this.zoomLayer.appendChild(this.bookBox);
        this.stage.appendChild(this.zoomLayer);
        this.live = el('div', 'tv-live', { 'aria-live': 'polite' });
        this.host.append(this.stage, this.live);
        this.buildBar();
        this.panel = el('aside', 'tv-panel', { role: 'dialog', 'aria-modal': 'false', hidden: '' });
        this.host.appendChild(this.panel);
        this.toast = el('div', 'tv-toast', { role: 'status' });
        this.host.appendChild(this.toast);
        // The title and logo stand above the book but come after it in the tab order: the
        // book is the first stop.
        this.buildTop();
        this.bindStage();
        if (!this.globalBound) {
            this.bindGlobal();
            this.globalBound = true;
        }
        this.layout();
    }
}

Object.assign(Viewer.prototype, barMethods, commandMethods, curlMethods, curlStageMethods, eventMethods, layoutMethods, linkMethods,
    mediaMethods, pageMethods, panelMethods, passwordMethods, sharpZoomMethods, textLayerMethods, turnMethods, zoomMethods);

// Opens the book in `host` (default: the element with id "tovex-book").
export function start(options) {
    const opts = options || {};
    const host = opts.host || document.getElementById('tovex-book');
    ensureStyle();
    const viewer = new Viewer(host, opts);
    window.tovexViewer = viewer;
    viewer.open().catch(function (e) {
        console.error(e);
    });
    return viewer;
}
