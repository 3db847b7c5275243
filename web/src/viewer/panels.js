// The side panels: table of contents, bookmarks, thumbnails and search. A page chosen in one is
// asked for on the bus ("gotopage").
import * as B from '../swfaddress.js';
import { canHoldFocus, el, icon } from '../page/dom.js';

export class Panels {
    constructor(bus, state, texts, url, parts) {
        this.bus = bus;
        this.state = state;
        this.book = state.book;
        this.texts = texts;
        this.url = url;
        this.toc = parts.toc;
        this.pages = parts.pages;
        this.textLayer = parts.textLayer;
        this.panel = null;
        this.stage = null;
        this.opener = null;
    }

    // The panel anew, in host; the focus goes back to stage when nothing else takes it.
    build(host, stage) {
        this.panel = el('aside', 'tv-panel', { role: 'dialog', 'aria-modal': 'false', hidden: '' });
        host.appendChild(this.panel);
        this.stage = stage;
    }

    get isOpen() {
        return !!this.panel && !this.panel.hidden;
    }

    open(kind, query, opener) {
        const panel = this.panel;
        if (!panel.hidden && panel.dataset.kind === kind && !query) {
            this.close();
            return;
        }
        panel.textContent = '';
        panel.dataset.kind = kind;
        panel.setAttribute('aria-label', this.texts[kind]);
        const head = el('div', 'tv-panel-head');
        const title = el('h2');
        title.textContent = this.texts[kind];
        const close = el('button', 'tv-btn', { type: 'button', 'aria-label': this.texts.close, title: this.texts.close });
        close.appendChild(icon('close'));
        close.addEventListener('click', () => this.close());
        head.append(title, close);
        const body = el('div', 'tv-panel-body');
        panel.append(head, body);
        this.opener = opener || null;
        if (kind === 'toc') {
            body.appendChild(this.tocList(this.toc || []));
        } else if (kind === 'bookmarks') {
            const list = el('ul', 'tv-list');
            this.book.bookmarks.forEach((b) => {
                list.appendChild(this.pageItem(b.title || this.texts.page + ' ' + b.page, b.page, b.color));
            });
            body.appendChild(list);
        } else if (kind === 'thumbnail') {
            body.appendChild(this.thumbGrid());
        } else if (kind === 'search') {
            this.searchForm(body, query || '');
        }
        panel.hidden = false;
        const focusable = body.querySelector('[aria-current]') || body.querySelector('input,a,button,[tabindex="0"]') || close;
        focusable.focus();
    }

    close() {
        this.panel.hidden = true;
        this.panel.textContent = '';
        (canHoldFocus(this.opener) ? this.opener : this.stage).focus();
    }

    pageItem(text, page, color) {
        const li = el('li');
        const a = el('a', 'tv-item', { href: B.addressOfPage(page) });
        a.textContent = text;
        if (color) {
            a.style.borderLeftColor = color;
        }
        if (page > 0) {
            const num = el('span', 'tv-item-page');
            num.textContent = String(page);
            a.appendChild(num);
        }
        a.addEventListener('click', (e) => {
            e.preventDefault();
            if (page > 0) {
                this.bus.dispatch('gotopage', { page: page - 1 });
                if (this.stage.clientWidth < 700) {
                    this.close();
                }
            }
        });
        li.appendChild(a);
        return li;
    }

    tocList(entries) {
        const list = el('ul', 'tv-list', { role: 'tree' });
        entries.forEach((entry) => {
            const li = this.pageItem(entry.title, entry.page);
            if (entry.children.length) {
                li.appendChild(this.tocList(entry.children));
            }
            list.appendChild(li);
        });
        return list;
    }

    thumbGrid() {
        const grid = el('div', 'tv-thumbs');
        const current = new Set(this.state.currentPages());
        this.book.pages.forEach((page, i) => {
            const a = el('a', 'tv-thumb', { href: B.addressOfPage(i + 1), 'aria-label': this.texts.page + ' ' + (i + 1) });
            const img = el('img', '', { loading: 'lazy', alt: '', src: this.url(B.thumbOf(this.book, i)) });
            // Of the page's shape before it loads, so that the grid does not move under the
            // thumbnail of the open page.
            img.style.aspectRatio = this.book.pageWidth + '/' + this.book.pageHeight;
            const num = el('span');
            num.textContent = String(i + 1);
            a.append(img, num);
            if (current.has(i)) {
                a.setAttribute('aria-current', 'page');
            }
            a.addEventListener('click', (e) => {
                e.preventDefault();
                this.bus.dispatch('gotopage', { page: i });
            });
            grid.appendChild(a);
        });
        return grid;
    }

    async searchForm(body, query) {
        const form = el('form', 'tv-searchform', { role: 'search' });
        const input = el('input', '', { type: 'search', 'aria-label': this.texts.search, placeholder: this.texts.searchPlaceholder });
        input.value = query;
        const results = el('ul', 'tv-list', { 'aria-live': 'polite' });
        form.appendChild(input);
        body.append(form, results);
        const run = async () => {
            const hits = await this.textLayer.search(input.value);
            results.textContent = '';
            this.pages.markHits();
            hits.forEach((hit) => results.appendChild(this.pageItem(hit.snippet, hit.page)));
            if (!hits.length && input.value.trim()) {
                const li = el('li', 'tv-note');
                li.textContent = this.texts.noResults;
                results.appendChild(li);
            }
        };
        form.addEventListener('submit', (e) => {
            e.preventDefault();
            run();
        });
        if (query) {
            await run();
        }
    }
}
