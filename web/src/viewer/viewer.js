/*
 * Tovex book viewer, page half: the book on the page.
 *
 * Builds the viewer inside a host element from the book description of the data half
 * (swfaddress.js): pages with their elements, page turning (curl or card, driven only while a
 * page moves), the navigation bar of toolbardata.xml, panels for the table of contents,
 * thumbnails, bookmarks and search, zoom, music, slide show, keys, full screen, print and the
 * page address in the URL. The Viewer loads the book and wires the components that do each job;
 * each owns its state, calls only the components below it (handed to it when it is made) and
 * tells those above through one event bus. Only a window of pages around the open one lives in
 * the document; pages further away are dropped and built again when they come near.
 */
import * as B from '../swfaddress.js';
import { el } from '../page/dom.js';
import { fetchOptional, setBundleBase } from '../page/files.js';
import { ensureStyle } from '../page/style.js';
import { Bar } from './bar.js';
import { BookBox } from './book_box.js';
import { Commands } from './commands.js';
import { Curl } from './curl.js';
import { CurlStages } from './curl_stage.js';
import { EventBus } from './event_bus.js';
import { FirstView } from './first_view.js';
import { Input } from './input.js';
import { Layout } from './layout.js';
import { Links } from './links.js';
import { Media } from './media.js';
import { Pages } from './pages.js';
import { Panels } from './panels.js';
import { Password } from './password.js';
import { SharpZoom } from './sharp_zoom.js';
import { SlideShow } from './slideshow.js';
import { TextLayer } from './text_layer.js';
import { TEXTS } from './texts.js';
import { Turning } from './turning.js';
import { ViewState } from './view_state.js';
import { Zoom } from './zoom.js';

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
        this.url = (path) => this.resolve(path);
        this.texts = Object.assign({}, TEXTS);     // one object, its texts replaced in place
        this.bus = new EventBus();
        this.components = null;
        this.rest = null;           // the rest of the book's files while the first pages are shown
    }

    // What the browser tests look at: the turn under way, the page nodes alive, the building
    // and curl staging waiting for the browser to be idle and the sharp zoom's preparing.
    get turn() {
        return this.components ? this.components.turning.turn : null;
    }

    get pageNodes() {
        return this.components ? this.components.pages.nodes : new Map();
    }

    get pendingBuild() {
        return this.components ? this.components.pages.pendingBuild : 0;
    }

    get pendingStage() {
        return this.components ? this.components.curlStages.pendingStage : 0;
    }

    // The end of the sharp zoom's background opening of its library and documents (null before
    // it starts).
    get sharpZoomPrepared() {
        return this.components ? this.components.sharpZoom.prepared : null;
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
        const failed = (e) => {
            this.host.removeAttribute('aria-busy');
            status.setAttribute('role', 'alert');
            status.className = 'tv-status tv-error';
            status.textContent = location.protocol === 'file:' ? this.texts.fromDisk : this.texts.failed + e.message;
            this.host.textContent = '';
            this.host.appendChild(status);
            throw e;
        };
        try {
            await this.load(fromAddress);
        } catch (e) {
            failed(e);
        }
        status.remove();
        this.host.removeAttribute('aria-busy');
        const c = this.components;
        this.build();
        c.turning.showPage((fromAddress || this.book.startPage) - 1);
        if (this.rest) {
            try {
                await this.takeRest();
            } catch (e) {
                failed(e);
            }
        }
        c.textLayer.loadOncePainted(this.stage, c.firstView);
        // The library and documents of the sharp zoom take long to load; they follow what the
        // reader waits for: the first view and the page texts.
        const prepareZoom = () => {
            this.bus.off('pagetextsloaded', prepareZoom);
            c.firstView.whenPainted().then(() => c.sharpZoom.prepare());
        };
        this.bus.on('pagetextsloaded', prepareZoom);
        c.media.startMusic(this.book.music);
        if (this.book.slideStart) {
            c.slideShow.setPlaying(true);
        }
    }

    // The components, each given those below it that it calls; the bus carries the rest.
    makeComponents() {
        const bus = this.bus;
        const texts = this.texts;
        const url = this.url;
        const state = new ViewState(this.book);
        const c = { state: state, firstView: new FirstView() };
        c.links = new Links(bus, texts);
        c.media = new Media(bus, texts, url);
        c.password = new Password(bus, this.book, texts);
        c.textLayer = new TextLayer(bus, this.book, url);
        c.pages = new Pages(bus, state, texts, url, { links: c.links, media: c.media, textLayer: c.textLayer, firstView: c.firstView });
        c.bookBox = new BookBox(state, c.pages);
        c.sharpZoom = new SharpZoom(state, c.pages, url);
        c.curlStages = new CurlStages(state, c.pages, c.bookBox, c.firstView);
        c.curl = new Curl(state, c.pages, c.bookBox, c.curlStages);
        c.layout = new Layout(bus, state, texts, c.pages, { bookBox: c.bookBox, curlStages: c.curlStages, sharpZoom: c.sharpZoom });
        c.turning = new Turning(state, c.pages, {
            layout: c.layout, bookBox: c.bookBox, curl: c.curl, curlStages: c.curlStages, password: c.password
        });
        c.zoom = new Zoom(bus, state, c.pages, { turning: c.turning, sharpZoom: c.sharpZoom });
        c.panels = new Panels(bus, state, texts, url, { toc: this.toc, pages: c.pages, textLayer: c.textLayer });
        c.bar = new Bar(bus, this.book, texts, url, { toolbar: this.toolbar, toc: this.toc, panels: c.panels, media: c.media });
        c.slideShow = new SlideShow(bus, state, c.turning);
        c.commands = new Commands(bus, state, texts, url, {
            turning: c.turning, zoom: c.zoom, slideShow: c.slideShow, media: c.media, panels: c.panels, pages: c.pages
        });
        c.input = new Input(bus, state, {
            zoom: c.zoom, turning: c.turning, layout: c.layout, bookBox: c.bookBox, bar: c.bar, panels: c.panels, password: c.password
        });
        bus.on('gotopage', (e) => c.turning.goToPage(e.page));
        bus.on('zoomto', (e) => c.zoom.setZoom(e.zoom));
        bus.on('languagechange', (e) => this.changeLanguage(e.language));
        this.components = c;
        return c;
    }

    async changeLanguage(code) {
        await this.loadTexts(code);
        this.language = code;
        const page = this.components.state.currentPages()[0] || 0;
        this.build();
        this.components.turning.showPage(page);
    }

    async load(fromAddress) {
        const files = await this.loadFiles(fromAddress);
        files.warnings.forEach(function (w) { console.warn(w); });
        this.book = files.book;
        this.toolbar = files.toolbar;
        this.toc = files.toc;
        this.makeComponents();
        this.preloadPage((fromAddress || this.book.startPage) - 1);
        this.language = this.chooseLanguage();
        await this.loadTexts(this.language);
    }

    // The book's files; or, when the description of the first pages, the one that opens among
    // them, is in well before the rest (a long book on a slow link), the files as read so far:
    // this.rest then gives all of them.
    loadFiles(fromAddress) {
        if (this.options.mobile) {
            return B.loadMobileFiles(this.base, fetchOptional);
        }
        return new Promise((resolve, reject) => {
            const whole = B.loadBookFiles(this.base, fetchOptional, (first) => {
                if ((fromAddress || first.book.startPage) <= first.book.pages.length) {
                    this.rest = whole;
                    resolve(first);
                }
            });
            whole.then(resolve, reject);
        });
    }

    // The rest of the book joins the first pages shown: the components hold the book, which
    // takes the whole description in place, and are built again around the pages they show.
    async takeRest() {
        const files = await this.rest;
        this.rest = null;
        files.warnings.forEach(function (w) { console.warn(w); });
        Object.assign(this.book, files.book);
        const page = this.components.state.currentPages()[0] || 0;
        this.build(true);
        this.components.turning.showPage(page);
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
            this.components.pages.loadMoviePicture(this.url(first.src), index);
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
        const texts = Object.assign({}, TEXTS);
        const bytes = await fetchOptional(B.joinPath(this.base, this.book.langPath) + code + '/viewer.json');
        if (bytes) {
            try {
                Object.assign(texts, JSON.parse(B.decodeText(bytes)));
            } catch (e) {
                console.warn('viewer texts of ' + code + ': ' + e.message);
            }
        }
        Object.keys(this.texts).forEach((key) => { delete this.texts[key]; });
        Object.assign(this.texts, texts);
        document.documentElement.lang = code;
    }


    // keepPages: the page nodes built stay (their pictures are shown already).
    build(keepPages) {
        const book = this.book;
        const c = this.components;
        this.host.textContent = '';
        if (!keepPages) {
            c.pages.clear();
        }
        this.host.classList.toggle('tv-rtl', !book.ltr);
        this.host.style.backgroundColor = book.bgColor;
        const backdrop = el('div', 'tv-backdrop');
        const css = B.boxCss(book.background);
        if (css) {
            backdrop.style.background = book.background.kind === 'image' ? B.boxCss(Object.assign({}, book.background, { url: this.url(book.background.url) })) : css;
            backdrop.style.opacity = String(book.background.alpha);
        }
        this.host.appendChild(backdrop);

        const stage = el('main', 'tv-stage', { role: 'region', 'aria-label': this.texts.book, tabindex: '0', 'aria-roledescription': 'book' });
        const zoomLayer = el('div', 'tv-zoom');
        zoomLayer.appendChild(c.bookBox.build([c.turning.build(), c.curlStages.build()]));
        stage.appendChild(zoomLayer);
        const live = el('div', 'tv-live', { 'aria-live': 'polite' });
        this.host.append(stage, live);
        this.stage = stage;
        c.firstView.setHost(this.host);
        c.layout.setElements(this.host, stage, live);
        c.zoom.setElements(this.host, zoomLayer);
        c.sharpZoom.setStage(stage);
        c.password.setHost(this.host);
        c.bar.build(this.host, stage, this.language);
        c.panels.build(this.host, stage);
        c.commands.build(this.host);
        // The title and logo stand above the book but come after it in the tab order: the
        // book is the first stop.
        c.bar.buildTop();
        c.input.bindStage(stage);
        if (!this.globalBound) {
            c.input.bindGlobal();
            c.bar.bindFocus(this.host);
            this.globalBound = true;
        }
        c.layout.layout();
    }
}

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
