// The viewer's bar and title line: the buttons of toolbardata.xml, the page number, search box,
// zoom bar and language, the menu of a narrow bar, and where the focus goes when its control goes.
// What the reader asks of it goes on the bus ("command", "gotopage", "zoomto", "languagechange");
// it follows the view, the zoom, the slide show and the music from the bus.
import * as B from '../swfaddress.js';
import { canHoldFocus, el, icon, ICONS } from '../page/dom.js';

// What stays in the bar when it is narrow: turning, the page number and the menu button.
const BAR_KEEPS = ['tv-btn-previous', 'tv-btn-next', 'tv-pagenum', 'tv-btn-more'];

// The controls that take the focus when a button of the bar goes away under it: the other
// half of its pair, or the button that still moves the other way.
const FOCUS_HEIRS = {
    play: ['stop'], stop: ['play'], fullscreen: ['exitfullscreen'], exitfullscreen: ['fullscreen'],
    music: ['mute'], mute: ['music'],
    firstpage: ['next', 'lastpage'], previous: ['next', 'lastpage'],
    lastpage: ['previous', 'firstpage'], next: ['previous', 'firstpage']
};

// The buttons the book has no use for: no contents, bookmarks, music or download to open, or left
// out of the mobile description.
export function buttonsOffByData(book, toc) {
    const visible = book.visible || {};
    return {
        toc: !toc || !toc.length || visible.toc === false,
        bookmarks: !book.bookmarks.length || visible.bookmarks === false,
        music: !book.music, mute: !book.music,
        download: !book.download,
        search: visible.search === false,
        play: visible.play === false, stop: visible.play === false,
        thumbnail: !book.thumbPath && !book.pages.some(function (p) { return p.thumb; })
    };
}

// The group of the bar a button of toolbardata.xml goes in.
export function groupOfButton(name) {
    if (['firstpage', 'previous', 'play', 'stop', 'next', 'lastpage'].indexOf(name) >= 0) {
        return 'middle';
    }
    return name === 'zoomin' || name === 'zoomout' || /fullscreen/.test(name) ? 'right' : 'left';
}

export class Bar {
    // parts: { panels, media }: the panel a control opened takes the focus back to it; the music
    // button shows whether the music plays.
    constructor(bus, book, texts, url, parts) {
        this.bus = bus;
        this.book = book;
        this.texts = texts;
        this.url = url;
        this.toolbar = parts.toolbar;
        this.toc = parts.toc;
        this.panels = parts.panels;
        this.media = parts.media;
        this.language = '';
        this.playing = false;
        this.buttons = {};
        this.menu = null;
        this.lastFocus = null;
        bus.on('viewchanged', (e) => this.showView(e));
        bus.on('zoomchanged', (e) => {
            if (this.zoomSlider) {
                this.zoomSlider.value = String(e.zoom);
            }
        });
        bus.on('playingchanged', (e) => {
            this.playing = e.playing;
            this.updateButtons();
        });
        bus.on('musicchanged', () => this.updateButtons());
        bus.on('fullscreenchanged', () => this.updateButtons());
        bus.on('layout', (e) => this.arrangeBar(e.narrow));
    }

    // The open pages in the page number, and the buttons that cannot go further disabled.
    showView(view) {
        if (this.pageInput) {
            this.pageInput.value = view.label;
        }
        ['firstpage', 'previous'].forEach((n) => { if (this.buttons[n]) { this.buttons[n].disabled = view.atStart; } });
        ['lastpage', 'next'].forEach((n) => { if (this.buttons[n]) { this.buttons[n].disabled = view.atEnd; } });
        this.keepFocus();
    }

    // Follows the control last focused inside host (the viewer), kept while it goes away under
    // the focus and forgotten when the reader takes the focus elsewhere. Bound once.
    bindFocus(host) {
        host.addEventListener('focusin', (e) => { this.lastFocus = e.target; });
        host.addEventListener('focusout', (e) => {
            // Looked at afterwards: a control taken out of the document loses the focus
            // before it goes.
            const target = e.target;
            if (!e.relatedTarget) {
                setTimeout(() => {
                    if (this.lastFocus === target && canHoldFocus(target) && document.activeElement !== target) {
                        this.lastFocus = null;
                    }
                }, 0);
            }
        });
    }

    get menuOpen() {
        return !!this.menu && !this.menu.hidden;
    }

    // Closes the menu when the pointer goes down outside it and its button.
    closeMenuUnless(target) {
        if (this.menuOpen && !this.menu.contains(target) && !this.moreButton.contains(target)) {
            this.setMenuOpen(false, false);
        }
    }

    // The bar and the title line anew, in host (in the reader's language); the focus goes to
    // stage when nothing else takes it.
    build(host, stage, language) {
        this.host = host;
        this.stage = stage;
        this.language = language;
        this.zoomSlider = null;
        this.pageInput = null;
        this.buildBar();
    }

    // The title line above the book, and the logo in the corner toolbardata.xml names: at an end of
    // the title line, or of a line of its own between the book and the bar.
    buildTop() {
        const tb = this.toolbar;
        const top = el('header', 'tv-top');
        const logo = this.buildLogo();
        if (logo) {
            const corner = B.logoCorner(tb.logo.position);
            logo.classList.toggle('tv-logo-right', corner.right);
            if (corner.bottom) {
                const foot = el('footer', 'tv-foot');
                foot.appendChild(logo);
                this.host.insertBefore(foot, this.barNode);
            } else {
                top.appendChild(logo);
            }
        }
        const titleText = this.book.title || tb.title.text;
        if (tb.title.visible && titleText) {
            const safe = B.safeUrl(tb.title.url);
            const title = el(safe ? 'a' : 'span', 'tv-title', safe ? { href: safe, target: '_blank', rel: 'noopener' } : null);
            title.textContent = titleText;
            Object.assign(title.style, {
                color: tb.title.color, fontSize: tb.title.size + 'px', fontFamily: tb.title.font + ', sans-serif',
                fontWeight: tb.title.bold ? 'bold' : 'normal', fontStyle: tb.title.italic ? 'italic' : 'normal',
                textDecoration: tb.title.underline ? 'underline' : 'none'
            });
            top.appendChild(title);
            if (!document.title || /###/.test(document.title)) {
                document.title = titleText;
            }
        }
        this.host.appendChild(top);
    }

    // The logo of toolbardata.xml, within its link when it has one; null when the book shows none.
    buildLogo() {
        const tb = this.toolbar;
        if (!tb.logo.visible || !tb.logo.file) {
            return null;
        }
        const logo = el('img', 'tv-logo', { alt: '', src: this.url(tb.logo.file) });
        logo.style.maxWidth = tb.logo.width + 'px';
        logo.style.maxHeight = tb.logo.height + 'px';
        const safe = B.safeUrl(tb.logo.url);
        if (!safe) {
            return logo;
        }
        const a = el('a', '', { href: safe, target: '_blank', rel: 'noopener' });
        a.appendChild(logo);
        return a;
    }

    buildBar() {
        const tb = this.toolbar;
        const bar = el('nav', 'tv-bar', { role: 'toolbar', 'aria-label': this.texts.book });
        const offByData = buttonsOffByData(this.book, this.toc);
        const groups = { left: el('div', 'tv-group'), middle: el('div', 'tv-group tv-nav'), right: el('div', 'tv-group') };
        this.barButtons(groups, offByData);
        if (tb.pagenum.visible) {
            this.barPageNumber(groups);
        }
        this.barInputs(groups, offByData);
        this.barMenu(groups);
        this.narrowBar = false;
        bar.append(groups.left, groups.middle, groups.right, this.menu);
        this.host.appendChild(bar);
        this.barNode = bar;
        this.updateButtons();
    }

    // The buttons of toolbardata.xml that the book has a use for, in the groups they belong to.
    barButtons(groups, offByData) {
        const tb = this.toolbar;
        this.buttons = {};
        tb.buttons.forEach((b) => {
            if (!ICONS[b.name] || offByData[b.name]) {
                return;
            }
            const button = el('button', 'tv-btn tv-btn-' + b.name, { type: 'button', title: this.texts[b.name], 'aria-label': this.texts[b.name] });
            button.appendChild(icon(b.name));
            button.hidden = !b.visible;
            button.dataset.wanted = b.visible ? '1' : '0';
            button.addEventListener('click', () => {
                const inMenu = this.menu.contains(button);
                // A panel opened from the menu gives the focus back to the menu's button.
                this.bus.dispatch('command', { name: b.name, opener: inMenu ? this.moreButton : button });
                if (inMenu) {
                    this.setMenuOpen(false, this.menu.contains(document.activeElement) || document.activeElement === document.body);
                }
            });
            this.buttons[b.name] = button;
            groups[groupOfButton(b.name)].appendChild(button);
        });
        // Play and stop, full screen and its exit, music and mute are pairs: one shows at a time.
        if (this.buttons.play && this.buttons.stop && (this.buttons.play.dataset.wanted === '1' || this.buttons.stop.dataset.wanted === '1')) {
            this.buttons.play.dataset.wanted = this.buttons.stop.dataset.wanted = '1';
        }
        if (this.buttons.fullscreen && this.buttons.exitfullscreen && this.buttons.fullscreen.dataset.wanted === '1') {
            this.buttons.exitfullscreen.dataset.wanted = '1';
        }
    }

    barPageNumber(groups) {
        const book = this.book;
        const tb = this.toolbar;
        const box = el('span', 'tv-pagenum');
        this.pageInput = el('input', 'tv-pageinput', { type: 'text', inputmode: 'numeric', 'aria-label': this.texts.page, size: '4' });
        this.pageTotal = el('span', 'tv-pagetotal');
        this.pageTotal.textContent = ' / ' + book.pages.length;
        box.style.color = tb.pagenum.color;
        box.append(this.pageInput, this.pageTotal);
        this.pageInput.addEventListener('change', () => {
            const n = parseInt(this.pageInput.value, 10);
            if (n > 0) {
                this.bus.dispatch('gotopage', { page: n - 1 });
            }
        });
        const anchor = this.buttons.next || null;
        groups.middle.insertBefore(box, anchor);
    }

    // The zoom bar, the search box and the choice of language, where the book has them.
    barInputs(groups, offByData) {
        const book = this.book;
        const tb = this.toolbar;
        if (tb.zoombar.visible && book.zoom.bar) {
            this.zoomSlider = el('input', 'tv-zoombar', { type: 'range', min: String(Math.min(1, book.zoom.min)), max: String(book.zoom.max), step: '0.1', value: '1', 'aria-label': this.texts.zoomin });
            this.zoomSlider.addEventListener('input', () => this.bus.dispatch('zoomto', { zoom: Number(this.zoomSlider.value) }));
            groups.right.appendChild(this.zoomSlider);
        }
        if (tb.searchbox.visible && !offByData.search) {
            const form = el('form', 'tv-searchbox', { role: 'search' });
            const input = el('input', '', { type: 'search', placeholder: this.texts.searchPlaceholder, 'aria-label': this.texts.search });
            form.appendChild(input);
            form.addEventListener('submit', (e) => {
                e.preventDefault();
                this.panels.open('search', input.value);
            });
            groups.right.insertBefore(form, groups.right.firstChild);
        }
        if (tb.language.visible && book.langs.length > 1) {
            const select = el('select', 'tv-lang', { 'aria-label': this.texts.language });
            book.langs.forEach((code) => {
                const option = el('option', '', { value: code });
                option.textContent = code.toUpperCase();
                option.selected = code === this.language;
                select.appendChild(option);
            });
            select.addEventListener('change', () => {
                sessionStorage.setItem('tovex-lang', select.value);
                this.bus.dispatch('languagechange', { language: select.value });
            });
            groups.left.appendChild(select);
        }
    }

    // The menu of a narrow bar: the controls used less often, behind one button.
    barMenu(groups) {
        this.moreButton = el('button', 'tv-btn tv-btn-more', { type: 'button', title: this.texts.more, 'aria-label': this.texts.more,
            'aria-haspopup': 'true', 'aria-expanded': 'false', hidden: '' });
        this.moreButton.appendChild(icon('more'));
        this.moreButton.addEventListener('click', () => this.setMenuOpen(this.menu.hidden));
        groups.right.appendChild(this.moreButton);
        this.menu = el('div', 'tv-menu', { role: 'group', 'aria-label': this.texts.more, hidden: '' });
        this.barItems = [];
        [groups.left, groups.middle, groups.right].forEach((group) => {
            Array.from(group.children).forEach((node) => this.barItems.push({ node: node, group: group }));
        });
    }

    // Puts the controls used less often into the menu (narrow) or back into the bar (wide),
    // in their order.
    arrangeBar(narrow) {
        if (this.narrowBar === narrow) {
            return;
        }
        this.narrowBar = narrow;
        this.host.classList.toggle('tv-narrow', narrow);
        this.setMenuOpen(false, false);
        this.barItems.forEach((item) => {
            const keeps = BAR_KEEPS.some((c) => item.node.classList.contains(c));
            (narrow && !keeps ? this.menu : item.group).appendChild(item.node);
        });
        this.moreButton.hidden = !narrow || !Array.from(this.menu.children).some((n) => n.dataset.wanted !== '0');
    }

    // Opens or closes the menu of the narrow bar; a closing menu gives the focus back to its
    // button when `focusButton`.
    setMenuOpen(open, focusButton) {
        if (!this.menu || this.menu.hidden === !open) {
            return;
        }
        this.menu.hidden = !open;
        this.moreButton.setAttribute('aria-expanded', open ? 'true' : 'false');
        if (open) {
            const first = Array.from(this.menu.querySelectorAll('button,input,select')).find(canHoldFocus);
            if (first) {
                first.focus();
            }
        } else if (focusButton) {
            this.moreButton.focus();
        }
    }

    updateButtons() {
        const b = this.buttons;
        const full = !!document.fullscreenElement;
        const pairs = [['play', 'stop', this.playing], ['fullscreen', 'exitfullscreen', full], ['music', 'mute', false]];
        pairs.forEach(function (pair) {
            const on = b[pair[0]];
            const off = b[pair[1]];
            if (on && off && on.dataset.wanted === '1' && off.dataset.wanted === '1') {
                on.hidden = pair[2];
                off.hidden = !pair[2];
            }
        });
        if (b.music) {
            b.music.setAttribute('aria-pressed', this.media.musicPlaying ? 'true' : 'false');
        }
        this.keepFocus();
    }

    // The control that had the focus may have gone (hidden, disabled, or on a page turned
    // away): the focus then goes to a sensible control nearby instead of the document.
    keepFocus() {
        const last = this.lastFocus;
        const now = document.activeElement;
        if (!last || (now && now !== document.body && now !== last)) {
            return;
        }
        let heir = canHoldFocus(last) ? last : null;
        if (!heir) {
            const name = Object.keys(this.buttons || {}).find((n) => this.buttons[n] === last);
            heir = (FOCUS_HEIRS[name] || []).map((n) => this.buttons[n]).find(canHoldFocus) || null;
        }
        if (!heir && this.menu && this.menu.contains(last) && canHoldFocus(this.moreButton)) {
            heir = this.moreButton;
        }
        if (!heir && last.closest('.tv-panel') && canHoldFocus(this.panels.opener)) {
            heir = this.panels.opener;
        }
        heir = heir || this.stage;
        if (heir !== now) {
            heir.focus({ preventScroll: true });
        }
    }
}
